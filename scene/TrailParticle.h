// A point that remembers the last few positions it has left and draws itself
// as a row of fading billboards, oldest first, then its head. Stars keep one
// earlier position, firework sparks thirty.
#pragma once

#include <cstdint>
#include <memory>

#include "Billboard.h"
#include "Vec3.h"

struct TrailParticle {
    Vec3 position;
    // Owned and move-only: when a spark list relocates its elements the
    // storage travels with the particle and can be given back only once.
    std::unique_ptr<Vec3[]> history;
    int32_t historyCapacity = 0;
    int32_t historyCount = 0;
    Vec3 colour;
    float alpha = 0.0f;
    float halfSize = 0.0f;

    // Acquires storage for capacity (>= 1) entries, places the particle at
    // start with an empty history. Colour, alpha and size are left alone.
    void Init(int32_t capacity, Vec3 start);
    void SetColour(Vec3 newColour);
    void SetAlpha(float newAlpha);
    void SetHalfSize(float newHalfSize);
    // Records the position being left, then moves to target. Never allocates.
    void MoveTo(Vec3 target);
    // Stores position as history[0]; the oldest entry drops out when full.
    void PushHistory();
    void ClearHistory();
    // historyCount + 1 billboards with the current colour set per quad.
    void Draw(const BillboardAxes& axes) const;
    // Gives the storage back; harmless on a particle that holds none.
    void ReleaseHistory();
};
