// An animated GIF of a stretch of frames. One palette serves every frame (a
// median cut over the colours of the whole stretch), so colours do not
// flicker from frame to frame; pixels that stay the same are left
// transparent, which keeps the file small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FrameImage.h"

struct GifAnimation {
    std::vector<RgbImage> frames;
    std::vector<int32_t> delaysCentiseconds;

    // Appends a frame that shows for the given time; the delays are spread so
    // that the animation keeps the right pace in whole centiseconds.
    void Add(RgbImage frame, double seconds);
    // Writes the file, looping for ever. False with a one-line reason.
    bool Write(const std::string& path, std::string& problem) const;

    double shownSeconds = 0.0;
};
