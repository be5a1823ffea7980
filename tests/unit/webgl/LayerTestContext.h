// The one offscreen context of the GL layer's tests, kept for the whole
// process as the scene tests keep theirs: Mesa holds a buffer of feedback
// batches for good, and the leak checker can tell it is the driver's only
// while the driver is still loaded.
#pragma once

#include "OffscreenGL.h"

inline OffscreenGL& LayerTestContext()
{
    static OffscreenGL* context = new OffscreenGL(64, 64);
    return *context;
}
