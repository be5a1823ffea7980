// The card driven by a fixed frame time instead of the wall clock: the
// card's own start, frame and stop, with a frame time and a tick count that
// advance with the frames, so every run draws exactly the same pictures.
#pragma once

#include <cstdint>
#include <string>

#include "Card.h"
#include "DrivenClock.h"

struct DrivenCard {
    int32_t framesPerSecond = 60;
    int64_t framesDone = 0;
    Card card;

    // Needs a current context. Starts the card from dataFolder and its
    // burst clock at DrivenStartTick. False (with the problems) when the
    // pictures cannot be used; nothing else has been started then.
    bool Start(const std::string& dataFolder, std::string& problems);

    // The frame time and the tick count of frame framesDone + 1, by the
    // driven clock (DrivenClock.h).
    float NextFrameDelta() const { return DrivenFrameDelta(framesDone, framesPerSecond); }
    uint32_t NextFrameTick() const { return DrivenFrameTick(framesDone, framesPerSecond); }

    // One frame as the program draws it: clear, update, draw, and wait for
    // the pixels (glFinish stands in for the buffer swap).
    void RunFrame();
    // The same frame without the wait: the drawing may still be going on
    // when this returns.
    void DrawFrame();
    // Only the update of one frame, with the clock advanced (no drawing).
    void UpdateOnly();

    // Stops the card and leaves a fresh scene for the next Start.
    void Stop();
};
