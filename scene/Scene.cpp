// The Scene's four operations and the orders they fix: which part takes which
// random values, what is drawn over what, and with which texture and blending.
#include "Scene.h"

#include <GL/gl.h>

void InitScene(Scene& scene)
{
    InitLayer(scene.nearLayer);
    InitLayer(scene.middleLayer);
    InitLayer(scene.farLayer);
    for (TumblingSprite& sprite : scene.sprites) {
        PlaceSprite(sprite);
    }
}

void UpdateScene(Scene& scene, float frameDelta, uint32_t tickCount)
{
    scene.SceneTime = scene.SceneTime + 4.0f * frameDelta;
    const float fallStep = 0.5f * frameDelta;

    UpdateLayer(scene.nearLayer, fallStep, scene.SceneTime);
    UpdateLayer(scene.middleLayer, fallStep, scene.SceneTime);
    UpdateLayer(scene.farLayer, fallStep, scene.SceneTime);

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
    BindTexture(textures.star3);
    DrawLayer(scene.nearLayer, axes);
    BindTexture(textures.star2);
    DrawLayer(scene.middleLayer, axes);
    BindTexture(textures.star1);
    DrawLayer(scene.farLayer, axes);
    BindTexture(textures.star1);
    DrawBursts(scene.bursts, axes);
}

void ReleaseScene(Scene& scene)
{
    ReleaseBursts(scene.bursts);
    ReleaseLayer(scene.farLayer);
    ReleaseLayer(scene.middleLayer);
    ReleaseLayer(scene.nearLayer);
}
