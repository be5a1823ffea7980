// The card driven by a fixed frame time instead of the wall clock: the same
// view, textures, scene and frame as the program, with a tick count that
// advances with the frames, so every run draws exactly the same pictures.
#pragma once

#include <cstdint>
#include <string>

// The tick count the scene sees before the first frame; any fixed value
// will do, since the fireworks only look at differences.
constexpr uint32_t DrivenStartTick = 1000;

struct DrivenCard {
    int32_t framesPerSecond = 60;
    int64_t framesDone = 0;

    // Needs a current context. Sets the view, loads the pictures from
    // dataFolder, builds the scene and sets the burst clock as the
    // program's start-up does. False (with the problems) when the pictures
    // cannot be used; nothing else has been started then.
    bool Start(const std::string& dataFolder, std::string& problems);

    // The frame time the next frame advances by: 1/60 for the first frame,
    // as the program uses before it has measured one; 1/fps after it.
    float NextFrameDelta() const;
    // Tick count during frame framesDone + 1: the start tick plus the
    // frames already done at 1/fps each, rounded to the millisecond.
    uint32_t NextFrameTick() const;

    // One frame as the program draws it: clear, update, draw, and wait for
    // the pixels (glFinish stands in for the buffer swap).
    void RunFrame();
    // Only the update of one frame, with the clock advanced (no drawing).
    void UpdateOnly();

    // ReleaseScene and the texture deletes of the program's teardown.
    void Stop();
};
