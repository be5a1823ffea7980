// A drawn frame's colours as a video stores them: 8-bit BGRA (alpha
// ignored, full range) to planar 4:2:0 in BT.709 limited range, the luma of
// every pixel and the chroma of the mean of each 2 x 2 block. Integer
// arithmetic throughout, so the result is the same on every machine.
#pragma once

#include <cstddef>
#include <cstdint>

struct Yuv420Planes {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;  // Cb
    uint8_t* v = nullptr;  // Cr
    ptrdiff_t yStride = 0;
    ptrdiff_t uStride = 0;
    ptrdiff_t vStride = 0;
};

// width and height are even and positive. top is the picture's top row and
// stride the step from a row to the one below (negative for OpenGL's rows,
// which run bottom up); every row holds width * 4 bytes.
void ConvertBgraToYuv420(const uint8_t* top, ptrdiff_t stride, int32_t width, int32_t height,
                         const Yuv420Planes& out);
