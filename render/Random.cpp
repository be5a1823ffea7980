// The card's own generator: the sequence has to be exactly this one on every
// build, so it is not taken from the C library.
#include "Random.h"
#include "RandomState.h"

namespace {
uint32_t RandState = 1;
}

int32_t RandInt()
{
    RandState = RandState * 214013u + 2531011u;
    return static_cast<int32_t>((RandState >> 16) & 32767u);
}

float RandomInRange(float lo, float hi)
{
    const int32_t k = RandInt() % 1001;
    const float step = 0.001f;
    return static_cast<float>(static_cast<double>(lo) +
                              (static_cast<double>(k) * static_cast<double>(step)) *
                                  (static_cast<double>(hi) - static_cast<double>(lo)));
}

static float CubeComponent()
{
    const int32_t k = RandInt() % 1001;
    const float step = 0.002f;
    return static_cast<float>(static_cast<double>(k) * static_cast<double>(step) - 1.0);
}

Vec3 RandomCubeVector()
{
    // Separate statements: the draw order is x, then y, then z.
    const float x = CubeComponent();
    const float y = CubeComponent();
    const float z = CubeComponent();
    return Vec3(x, y, z);
}

uint32_t CurrentRandomState()
{
    return RandState;
}

void RestartRandomSequence()
{
    RandState = 1;
}
