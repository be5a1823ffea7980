// The camera-facing square that every star and spark is drawn with. Its edges
// follow the right and up axes of the view matrix saved at start-up, so the
// squares face the viewer whatever model-view matrix is current when drawing.
#pragma once

#include "Vec3.h"

// The right and up axes of the saved view: the first two rows of the
// upper-left 3x3 block of the model-view matrix read back at start-up
// (column-major, as GL returns it), used unnormalised so that the view's
// horizontal scale shows in the billboard's width.
struct BillboardAxes {
    Vec3 right;
    Vec3 up;
};

BillboardAxes AxesOf(const float (&savedViewMatrix)[16]);

// One textured GL_TRIANGLE_STRIP of four vertices centred on centre, each edge
// 2 * halfSize along the axes. Sets no colour, texture or blending: the
// caller does. Must be called outside glBegin/glEnd.
void DrawBillboard(const BillboardAxes& axes, Vec3 centre, float halfSize);
