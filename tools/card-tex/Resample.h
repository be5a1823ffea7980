// Rescaling an RGBA picture to a new size with a tent (bilinear) filter that
// widens when shrinking, so it averages every source texel it covers.
#pragma once

#include "PngFile.h"

// Colour is weighted by alpha while filtering, so fully transparent texels
// lend no colour to the edges of what they surround.
RgbaImage Resample(const RgbaImage& source, uint32_t width, uint32_t height);
