// The Scene's four operations and the orders they fix: which part takes which
// random values, what is drawn over what, and with which texture and blending.
#include "Scene.h"

#include <GL/gl.h>

std::array<StarLayer, StarLayerCount> StarLayersFromTable()
{
    std::array<StarLayer, StarLayerCount> layers{};
    for (int32_t i = 0; i < StarLayerCount; ++i) {
        layers[size_t(i)].row = StarLayerRows[i];
    }
    return layers;
}

void InitScene(Scene& scene)
{
    for (StarLayer& layer : scene.layers) {
        InitLayer(layer);
    }
    for (TumblingSprite& sprite : scene.sprites) {
        PlaceSprite(sprite);
    }
}

void UpdateScene(Scene& scene, float frameDelta, uint32_t tickCount)
{
    scene.SceneTime = scene.SceneTime + 4.0f * frameDelta;
    const float fallStep = 0.5f * frameDelta;

    for (StarLayer& layer : scene.layers) {
        UpdateLayer(layer, fallStep, scene.SceneTime);
    }

    LaunchBurst(scene.bursts, scene.LastBurstTick, tickCount);
    RemoveDeadBursts(scene.bursts);
    UpdateBursts(scene.bursts, frameDelta);

    for (TumblingSprite& sprite : scene.sprites) {
        UpdateSprite(sprite, fallStep);
    }
}

void DrawScene(const Scene& scene, const TextureSet& textures, const BillboardAxes& axes)
{
    // Sprites first with ordinary alpha blending, then everything that glows
    // is added on top, so no sprite ever hides a star or a spark.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTexture(textures.sprite);
    const float spinAngle = scene.SceneTime * 30.0f;
    for (const TumblingSprite& sprite : scene.sprites) {
        DrawSprite(sprite, spinAngle);
    }

    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (const StarLayer& layer : scene.layers) {
        BindTexture(textures.*layer.row.texture);
        DrawLayer(layer, axes);
    }
    BindTexture(textures.star1);
    DrawBursts(scene.bursts, axes);
}

void ReleaseScene(Scene& scene)
{
    ReleaseBursts(scene.bursts);
    for (int32_t i = StarLayerCount - 1; i >= 0; --i) {
        ReleaseLayer(scene.layers[size_t(i)]);
    }
}
