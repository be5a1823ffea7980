// Firework bursts: fifty trailing sparks fly out from a random point along
// straight lines, fade over the burst's life and are removed with all their
// storage. A burst is launched whenever more than 800 ms have passed.
#pragma once

#include <cstdint>
#include <vector>

#include "TrailParticle.h"
#include "Vec3.h"

struct BurstParams {
    int32_t sparkCount = 0;
    int32_t trailCapacity = 0;
    Vec3 colour;
    float sparkHalfSize = 0.0f;
    float lifetime = 0.0f;
    float ageRate = 0.0f;
    Vec3 centre;
    float startAlpha = 0.0f;
};

struct Spark {
    TrailParticle particle;
    Vec3 velocity;  // offset from the centre per age unit, each component -1..1
};

struct FireworkBurst {
    Vec3 centre;
    int32_t sparkCount = 0;
    float startAlpha = 0.0f;
    float age = 0.0f;
    float lifetime = 0.0f;
    float ageRate = 0.0f;
    std::vector<Spark> sparks;
    bool alive = false;

    void Init(BurstParams params);
    void Update(float frameDelta);
    void Draw(const BillboardAxes& axes) const;
    bool IsAlive() const;
    void Release();
};

// Bursts by value in launch order, oldest first.
using BurstList = std::vector<FireworkBurst>;

// Appends one burst when tickCount - lastBurstTick (mod 2^32) > 800, and
// then sets lastBurstTick to tickCount: the millisecond tick count of the
// frame, which the caller reads.
void LaunchBurst(BurstList& bursts, uint32_t& lastBurstTick, uint32_t tickCount);
// Releases and removes every burst that is no longer alive, in one pass.
void RemoveDeadBursts(BurstList& bursts);
void UpdateBursts(BurstList& bursts, float frameDelta);
void DrawBursts(const BurstList& bursts, const BillboardAxes& axes);
// Frees every burst's sparks; the emptied records stay in the list.
void ReleaseBursts(BurstList& bursts);
