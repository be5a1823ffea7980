// An animated GIF of a stretch of frames, written frame by frame. One
// palette serves every frame (a median cut over the colours of the whole
// stretch), so colours do not flicker from frame to frame; it is counted in
// a first pass over the frames and used in a second, so no frame is held.
// Pixels that stay the same are left transparent, which keeps the file small.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FrameImage.h"

struct GifFileType;

class GifPalette {
public:
    GifPalette();
    // The first pass: every frame of the animation once.
    void Count(const RgbImage& frame);
    // After the count: the palette, and the nearest entry of every colour.
    void Make();

    bool Empty() const { return colours_.empty(); }
    const std::vector<std::array<uint8_t, 3>>& Colours() const { return colours_; }
    uint8_t IndexOf(const uint8_t* rgb) const;

private:
    std::vector<uint64_t> count_;
    std::vector<std::array<uint64_t, 3>> sum_;
    std::vector<std::array<uint8_t, 3>> colours_;
    std::vector<uint8_t> nearest_;
};

class GifWriter {
public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Starts the file on descriptor (which the writer then owns and closes),
    // looping for ever. name is for the messages. False with a one-line reason.
    bool Open(int descriptor, const std::string& name, int32_t width, int32_t height, const GifPalette& palette,
              std::string& problem);
    // The next frame, shown for the given time; the delays are spread so
    // that the animation keeps the right pace in whole centiseconds.
    bool Add(const RgbImage& frame, double seconds, std::string& problem);
    // Ends the file. False with a one-line reason.
    bool Finish(std::string& problem);

private:
    GifFileType* gif_ = nullptr;
    const GifPalette* palette_ = nullptr;
    std::string name_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int64_t framesAdded_ = 0;
    double shownSeconds_ = 0.0;
    std::vector<uint8_t> shown_;
    std::vector<uint8_t> indices_;
};
