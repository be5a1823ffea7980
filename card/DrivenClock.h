// The clock of a card driven by a fixed step instead of a platform's
// counter: frame n advances the card by 1/fps (the first by FirstFrameDelta,
// as a measured clock does) and hands it the start tick plus n/fps seconds
// in milliseconds. card-render, the benchmarks and the tests count frames
// this way, and a shell that steps its frames can count them the same.
#pragma once

#include <cstdint>

#include "FrameClock.h"

// The tick count the scene sees before the first frame; any fixed value
// will do, since the fireworks only look at differences.
constexpr uint32_t DrivenStartTick = 1000;

// The frame time of the frame after framesDone frames.
inline float DrivenFrameDelta(int64_t framesDone, int32_t framesPerSecond)
{
    if (framesDone == 0)
        return FirstFrameDelta;
    return static_cast<float>(1.0 / static_cast<double>(framesPerSecond));
}

// The tick count during the frame after framesDone frames:
// round(framesDone * 1000 / fps), halves upwards, in integers.
inline uint32_t DrivenFrameTick(int64_t framesDone, int32_t framesPerSecond)
{
    const int64_t fps = framesPerSecond;
    const int64_t elapsed = (framesDone * 2000 + fps) / (2 * fps);
    return DrivenStartTick + static_cast<uint32_t>(elapsed);
}
