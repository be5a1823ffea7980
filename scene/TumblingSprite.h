// Fifty textured squares that fall through the near layer's box, each spinning
// about its own x, y or z axis. They own no storage.
#pragma once

#include <cstdint>

#include "Vec3.h"

struct TumblingSprite {
    Vec3 position;
    float halfSize = 0.0f;
    int32_t axis = 0;          // 0 = x, 1 = y, 2 = z
    float phase = 0.0f;        // degrees, -180..180
    float direction = 0.0f;    // +1 or -1
};

// Six draws: y, x, halfSize, axis, phase, direction.
void PlaceSprite(TumblingSprite& sprite);
// Falls by fallStep; below -2.0 (strictly) it re-enters at the top.
void UpdateSprite(TumblingSprite& sprite, float fallStep);
// Five draws: x, halfSize, axis, phase, direction; y becomes 2.0.
void RespawnSprite(TumblingSprite& sprite);
// One GL_QUADS turned by (spinAngle + phase) * direction degrees about the
// sprite's axis, inside its own push and pop of the model-view matrix.
void DrawSprite(const TumblingSprite& sprite, float spinAngle);
