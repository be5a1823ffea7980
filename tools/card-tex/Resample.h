// Rescaling an RGBA picture to a new size: area averaging when shrinking,
// bilinear interpolation when enlarging.
#pragma once

#include "PngFile.h"

// Colour is weighted by alpha while filtering, so fully transparent texels
// lend no colour to the edges of what they surround.
RgbaImage Resample(const RgbaImage& source, uint32_t width, uint32_t height);
