// Pictures of the frames: reading the colour buffer back, scaling down, and
// PNG files written byte for byte the same from run to run (no time stamp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Eight-bit RGB, rows top to bottom, as a picture file shows them.
struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 3

    const uint8_t* Pixel(int32_t x, int32_t y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// The current colour buffer (GL's bottom row first) turned upright.
RgbImage ReadColourBuffer(int32_t width, int32_t height);

// Area average onto a smaller (or equal) size; each target pixel takes the
// mean of the source pixels whose centres fall inside it.
RgbImage ScaleDown(const RgbImage& source, int32_t width, int32_t height);

// A JPEG of the image at quality 0-100, written next to path first and
// renamed into place; false with a one-line reason when it cannot be.
bool WriteJpeg(const std::string& path, const RgbImage& image, int quality, std::string& problem);

// False with a one-line reason when the file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image, std::string& problem);
// Reads an 8-bit RGB or RGBA PNG (alpha is dropped).
bool ReadPng(const std::string& path, RgbImage& image, std::string& problem);
