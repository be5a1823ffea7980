// The Scene: three star layers, fifty sprites, the firework bursts and the
// animation clock, with the order in which they are set up, moved, drawn and
// released. Scene{} is its start state and every history is owned, so a
// scene is started again with
//     scene = Scene{};
//     InitScene(scene);
// The card owns the one Scene the programs draw (card/Card.h).
#pragma once

#include <cstdint>

#include "Billboard.h"
#include "Fireworks.h"
#include "StarLayer.h"
#include "Texture.h"
#include "TumblingSprite.h"

struct Scene {
    StarLayer<100> nearLayer{2.5f, 2.0f, 0.0f, true, {}};
    StarLayer<50> middleLayer{4.5f, 3.5f, -5.0f, false, {}};
    StarLayer<25> farLayer{6.5f, 5.2f, -10.0f, false, {}};
    TumblingSprite sprites[50];
    BurstList bursts;
    float SceneTime = 0.0f;
    // Tick count of the latest firework launch; set when the card's burst
    // clock starts, renewed by every launch.
    uint32_t LastBurstTick = 0;
};

// 1,350 draws: near, middle and far stars, then the sprites.
void InitScene(Scene& scene);
// tickCount: the millisecond tick count of this frame (the fireworks' clock).
void UpdateScene(Scene& scene, float frameDelta, uint32_t tickCount);
// Needs a current context with 2D texturing and blending enabled.
void DrawScene(const Scene& scene, const TextureSet& textures, const BillboardAxes& axes);
// Frees every spark and star history; the emptied burst records stay in
// the list.
void ReleaseScene(Scene& scene);
