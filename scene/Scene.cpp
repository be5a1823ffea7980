// The Scene's four operations and the orders they fix: which part takes which
// random values, what is drawn over what, and with which texture and blending.
#include "Scene.h"

#include <GL/gl.h>

#include "Texture.h"

Scene TheScene;

void InitScene()
{
    InitLayer(TheScene.nearLayer);
    InitLayer(TheScene.middleLayer);
    InitLayer(TheScene.farLayer);
    for (TumblingSprite& sprite : TheScene.sprites) {
        PlaceSprite(sprite);
    }
}

void UpdateScene(float frameDelta)
{
    TheScene.SceneTime = TheScene.SceneTime + 4.0f * frameDelta;
    const float fallStep = 0.5f * frameDelta;

    UpdateLayer(TheScene.nearLayer, fallStep, TheScene.SceneTime);
    UpdateLayer(TheScene.middleLayer, fallStep, TheScene.SceneTime);
    UpdateLayer(TheScene.farLayer, fallStep, TheScene.SceneTime);

    LaunchBurst(TheScene.bursts, TheScene.LastBurstTick);
    RemoveDeadBursts(TheScene.bursts);
    UpdateBursts(TheScene.bursts, frameDelta);

    for (TumblingSprite& sprite : TheScene.sprites) {
        UpdateSprite(sprite, fallStep);
    }
}

void DrawScene()
{
    // Sprites first with ordinary alpha blending, then everything that glows
    // is added on top, so no sprite ever hides a star or a spark.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTexture(Textures.sprite);
    const float spinAngle = TheScene.SceneTime * 30.0f;
    for (const TumblingSprite& sprite : TheScene.sprites) {
        DrawSprite(sprite, spinAngle);
    }

    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    BindTexture(Textures.star3);
    DrawLayer(TheScene.nearLayer);
    BindTexture(Textures.star2);
    DrawLayer(TheScene.middleLayer);
    BindTexture(Textures.star1);
    DrawLayer(TheScene.farLayer);
    BindTexture(Textures.star1);
    DrawBursts(TheScene.bursts);
}

void ReleaseScene()
{
    ReleaseBursts(TheScene.bursts);
    ReleaseLayer(TheScene.farLayer);
    ReleaseLayer(TheScene.middleLayer);
    ReleaseLayer(TheScene.nearLayer);
}
