// The Scene: its table of star layers, fifty sprites, the firework bursts and the
// animation clock, with the order in which they are set up, moved, drawn and
// released. Scene{} is its start state and every history is owned, so a
// scene is started again with
//     scene = Scene{};
//     InitScene(scene);
// The card owns the one Scene the programs draw (card/Card.h).
#pragma once

#include <array>
#include <cstdint>

#include "Billboard.h"
#include "Fireworks.h"
#include "StarLayer.h"
#include "Texture.h"
#include "TumblingSprite.h"

// The star layers, one row each, nearest first: set up, moved and drawn in
// this order (each with its picture, the glow added), released in the
// reverse.
constexpr StarLayerRow StarLayerRows[] = {
    {100, 2.5f, 2.0f, 0.0f, true, &TextureSet::star3},    // nearLayer
    {50, 4.5f, 3.5f, -5.0f, false, &TextureSet::star2},   // middleLayer
    {25, 6.5f, 5.2f, -10.0f, false, &TextureSet::star1},  // farLayer
};
constexpr int32_t StarLayerCount = int32_t(sizeof StarLayerRows / sizeof StarLayerRows[0]);
// The layers' places in the table, by name.
enum StarLayerIndex : int32_t { NearLayer = 0, MiddleLayer = 1, FarLayer = 2 };

constexpr bool StarLayerRowsFit()
{
    for (const StarLayerRow& row : StarLayerRows)
        if (row.count < 0 || row.count > MostStarsInALayer)
            return false;
    return true;
}
static_assert(StarLayerRowsFit(), "a star layer holds at most MostStarsInALayer stars");

// A layer for each row, its stars not placed yet (InitScene places them).
std::array<StarLayer, StarLayerCount> StarLayersFromTable();

struct Scene {
    std::array<StarLayer, StarLayerCount> layers = StarLayersFromTable();
    TumblingSprite sprites[50];
    BurstList bursts;
    float SceneTime = 0.0f;
    // Tick count of the latest firework launch; set when the card's burst
    // clock starts, renewed by every launch.
    uint32_t LastBurstTick = 0;

    StarLayer& nearLayer() { return layers[NearLayer]; }
    StarLayer& middleLayer() { return layers[MiddleLayer]; }
    StarLayer& farLayer() { return layers[FarLayer]; }
    const StarLayer& nearLayer() const { return layers[NearLayer]; }
    const StarLayer& middleLayer() const { return layers[MiddleLayer]; }
    const StarLayer& farLayer() const { return layers[FarLayer]; }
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
