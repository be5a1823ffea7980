// An independent model of the card's random sequence, started from any
// generator state, so a test can predict exactly which values the scene code
// must take next and count how many draws it made.
#pragma once

#include <cstdint>

#include "Vec3.h"

struct RefRandom {
    uint32_t state;

    explicit RefRandom(uint32_t start) : state(start) {}

    int32_t Int()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 32767u);
    }
    float InRange(float lo, float hi)
    {
        const double k = static_cast<double>(Int() % 1001);
        return static_cast<float>(static_cast<double>(lo) +
                                  (k * static_cast<double>(0.001f)) * (static_cast<double>(hi) - static_cast<double>(lo)));
    }
    float CubeComponent()
    {
        const double k = static_cast<double>(Int() % 1001);
        return static_cast<float>(k * static_cast<double>(0.002f) - 1.0);
    }
    Vec3 Cube()
    {
        const float x = CubeComponent();
        const float y = CubeComponent();
        const float z = CubeComponent();
        return Vec3(x, y, z);
    }
    void Skip(int n)
    {
        for (int i = 0; i < n; ++i) {
            Int();
        }
    }
};

// Number of draws that lead from state from to state to (-1 if more than limit).
inline int DrawsBetween(uint32_t from, uint32_t to, int limit = 100000)
{
    RefRandom r(from);
    for (int n = 0; n <= limit; ++n) {
        if (r.state == to) {
            return n;
        }
        r.Int();
    }
    return -1;
}
