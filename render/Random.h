// The one pseudo-random sequence of the card. It is never seeded, so every
// run starts with the same arrangement; every draw advances the one shared
// state, so the order of draws in the scene code matters.
#pragma once

#include <cstdint>

#include "Vec3.h"

// Linear congruential generator; returns 0..32767. First result is 41.
int32_t RandInt();

// lo + (k * 0.001f) * (hi - lo) with k = RandInt() % 1001, formed in double
// and rounded once. One draw. The result is not clamped to [lo, hi].
float RandomInRange(float lo, float hi);

// (k * 0.002f - 1) for x, then y, then z, each rounded once. Three draws.
Vec3 RandomCubeVector();
