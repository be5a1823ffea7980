// The one offscreen context of the card tests, made on first use and never
// torn down (as the scene tests keep theirs), so that the leak checker sees
// the driver's buffers as its own. CardTestSide x CardTestSide pixels.
#pragma once

#include "OffscreenGL.h"

constexpr int CardTestSide = 64;

inline OffscreenGL& Context()
{
    static OffscreenGL* context = new OffscreenGL(CardTestSide, CardTestSide);
    return *context;
}
