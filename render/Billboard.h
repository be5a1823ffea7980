// The camera-facing square that every star and spark is drawn with. Its edges
// follow the right and up axes of the view matrix saved at start-up, so the
// squares face the viewer whatever model-view matrix is current when drawing.
#pragma once

#include "Vec3.h"

// The model-view matrix as read back once after the view is set up, in the
// column-major order GL returns it. The shell writes it at start-up.
extern float SavedViewMatrix[16];

// One textured GL_TRIANGLE_STRIP of four vertices centred on centre, each edge
// 2 * halfSize along the saved axes (unnormalised). Sets no colour, texture or
// blending: the caller does. Must be called outside glBegin/glEnd.
void DrawBillboard(Vec3 centre, float halfSize);
