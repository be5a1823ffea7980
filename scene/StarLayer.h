// The parallax layers of falling, trailing stars. A layer is one row of the
// Scene's table (its count, its box at one depth, whether it sways, its
// picture) and a fixed array of stars; a star that falls out of the bottom
// re-enters at the top with a fresh x, colour and size.
#pragma once

#include <cstdint>

#include "Texture.h"
#include "TrailParticle.h"
#include "Vec3.h"

struct FallingStar {
    TrailParticle particle;
    Vec3 basePosition;
    float wobble = 0.0f;  // sideways sway, added to basePosition.x when moving
};

// One layer as the Scene's table declares it: how many stars, the box they
// fall in (half its width and height, at one depth), whether they sway
// sideways, and the picture they are drawn with.
struct StarLayerRow {
    int32_t count = 0;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float depth = 0.0f;
    bool wobbles = false;
    GLuint TextureSet::*texture = nullptr;
};

// The most stars one row may ask for.
constexpr int32_t MostStarsInALayer = 100;

// A row and its stars: the first row.count of stars are the layer's, and a
// loop over the layer visits those.
struct StarLayer {
    StarLayerRow row;
    FallingStar stars[MostStarsInALayer];

    FallingStar* begin() { return stars; }
    FallingStar* end() { return stars + row.count; }
    const FallingStar* begin() const { return stars; }
    const FallingStar* end() const { return stars + row.count; }
};

void InitLayer(StarLayer& layer);
void UpdateLayer(StarLayer& layer, float fallStep, float sceneTime);
void DrawLayer(const StarLayer& layer, const BillboardAxes& axes);
void ReleaseLayer(StarLayer& layer);
// Six draws: y, x, blue, green, red, half-size.
void SpawnStar(const StarLayerRow& row, FallingStar& star);
// Five draws: x, blue, green, red, half-size; re-enters at the top edge.
void RespawnStar(const StarLayerRow& row, FallingStar& star);
