// The one Scene: three star layers, fifty sprites, the firework bursts and the
// animation clock, with the order in which they are set up, moved, drawn and
// released. TheScene has static storage; Scene{} is its start state, and
// every history is owned, so a test starts again with
//     TheScene = Scene{};
//     InitScene();
#pragma once

#include "Fireworks.h"
#include "StarLayer.h"
#include "TumblingSprite.h"

struct Scene {
    StarLayer<100> nearLayer{2.5f, 2.0f, 0.0f, true, {}};
    StarLayer<50> middleLayer{4.5f, 3.5f, -5.0f, false, {}};
    StarLayer<25> farLayer{6.5f, 5.2f, -10.0f, false, {}};
    TumblingSprite sprites[50];
    BurstList bursts;
    float SceneTime = 0.0f;
    // Tick count of the latest firework launch; the shell sets it at start-up.
    uint32_t LastBurstTick = 0;
};

extern Scene TheScene;

// 1,350 draws: near, middle and far stars, then the sprites.
void InitScene();
void UpdateScene(float frameDelta);
// Needs a current context with 2D texturing and blending enabled.
void DrawScene();
// Frees every spark and star history (the window's teardown); the emptied
// burst records stay in the list.
void ReleaseScene();
