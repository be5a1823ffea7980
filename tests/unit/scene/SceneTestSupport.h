// Shared pieces of the scene tests: one offscreen GL context for the whole
// executable, the card's fixed view, the scene under test with the tick
// count and textures it is driven with, and a way back to a fresh Scene.
#pragma once

#include <GL/gl.h>

#include <cstring>

#include "Billboard.h"
#include "OffscreenGL.h"
#include "Random.h"
#include "RandomState.h"
#include "Scene.h"

// The scene the tests drive, the tick count its next update sees, the
// textures it draws with and the billboard axes of the card's view.
inline Scene TestScene;
inline uint32_t TestTick = 0;
inline TextureSet TestTextures;
inline BillboardAxes TestAxes;

// Created on first use and kept for the whole run. It is never destroyed:
// tearing EGL down at exit unloads the driver, and the leak checker would
// then see the driver's own bookkeeping as lost blocks of an unknown module.
inline OffscreenGL& TestContext()
{
    static OffscreenGL* context = new OffscreenGL(64, 64);
    return *context;
}

// The view the shell sets up: translation by (0, 0, -5), then a horizontal
// scale of 0.8. Leaves it current and takes the billboard axes from it.
inline void UseCardView()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -5.0f);
    glScalef(0.8f, 1.0f, 1.0f);
    float savedViewMatrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, savedViewMatrix);
    TestAxes = AxesOf(savedViewMatrix);
}

// Gives back everything the scene holds and returns it and the tick count
// to their start; the random sequence goes on where it was.
inline void ResetScene()
{
    TestScene = Scene{};
    TestTick = 0;
}

// The billboard axes taken from whatever model-view matrix is current.
inline void TakeAxesFromCurrentMatrix()
{
    float matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    TestAxes = AxesOf(matrix);
}

// The values of the fresh random sequence that the tests state, and the
// stated formulas that turn a value k (taken modulo 1001) into a float:
// RandomInRange(lo, hi) gives lo + (k x 0.001) x (hi - lo), a cube component
// k x 0.002 - 1, each formed in double from the float step and rounded once.
//   draw:        1      2     3      4      5      6
//   value:      41  18467  6334  26500  19169  15724
//   modulo 1001: 41   449   328    474    150    709
inline float InRangeFromK(int k, float lo, float hi)
{
    return static_cast<float>(static_cast<double>(lo) + (k * static_cast<double>(0.001f)) *
                                                           (static_cast<double>(hi) - static_cast<double>(lo)));
}

inline float CubeFromK(int k)
{
    return static_cast<float>(k * static_cast<double>(0.002f) - 1.0);
}

// The draws made since RestartRandomSequence(), counted on the generator
// itself, which ends where it was (-1 when more than limit).
inline int DrawsSinceRestart(int limit = 100000)
{
    const uint32_t now = CurrentRandomState();
    RestartRandomSequence();
    for (int n = 0; n <= limit; ++n) {
        if (CurrentRandomState() == now)
            return n;
        RandInt();
    }
    return -1;
}

inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
