// PNG reading and writing for the picture tool, through libpng's simplified
// interface, which converts every colour type and bit depth for us.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 8-bit RGBA, not premultiplied, rows top first as in the PNG.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Reads any PNG (palette, grey, grey+alpha, RGB, RGBA, 1 to 16 bits, with or
// without a transparency chunk) as 8-bit RGBA.
bool ReadPng(const char* path, RgbaImage& image, std::string* problem);

// Writes rows top first with 3 (RGB) or 4 (RGBA) channels, through a
// SafeOutput: nothing half-written is left and only a regular file is replaced.
bool WritePng(const char* path, uint32_t width, uint32_t height, int channels,
              const uint8_t* rows, std::string* problem);
