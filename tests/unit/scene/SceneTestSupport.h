// Shared pieces of the scene tests: one offscreen GL context for the whole
// executable, the card's fixed view, and a way back to a fresh Scene.
#pragma once

#include <GL/gl.h>

#include <cstring>

#include "Billboard.h"
#include "DrivenTickCount.h"
#include "OffscreenGL.h"
#include "Scene.h"

// Created on first use and kept for the whole run. It is never destroyed:
// tearing EGL down at exit unloads the driver, and the leak checker would
// then see the driver's own bookkeeping as lost blocks of an unknown module.
inline OffscreenGL& TestContext()
{
    static OffscreenGL* context = new OffscreenGL(64, 64);
    return *context;
}

// The view the shell sets up: translation by (0, 0, -5), then a horizontal
// scale of 0.8. Leaves it current and saves it as the billboard axes.
inline void UseCardView()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -5.0f);
    glScalef(0.8f, 1.0f, 1.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, SavedViewMatrix);
}

// Gives back everything the current Scene holds and returns it and the
// driven clock to their start; the random sequence goes on where it was.
inline void ResetScene()
{
    TheScene = Scene{};
    SetDrivenTickCount(0);
}

inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
