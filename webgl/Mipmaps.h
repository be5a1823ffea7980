// The mipmap chain that GLU's gluBuild2DMipmaps uploads, made on the CPU for
// a GL without GLU: a picture whose sides are not powers of two is first
// scaled to the nearest powers of two, then every level is the 2x2 (or,
// along a side that is already 1, the 2x1) mean of the one above it, down
// to 1x1. Unsigned bytes only; 1 to 4 channels. Sides that are powers of
// two give GLU's bytes exactly; so does scaling in general, except where a
// texel's edge falls exactly on a source texel's edge (a 48-texel side
// going to 64), where GLU's first and last columns differ from a box.
#pragma once

#include <cstdint>
#include <vector>

struct MipmapLevel {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> texels; // rows bottom first, no padding
};

// The power of two nearest to `side` (side >= 1); half way goes up.
int NearestPowerOfTwo(int side);

// Box filter of a whole picture to targetWidth x targetHeight: every target
// texel is the area-weighted mean of the source texels under it, rounded down.
MipmapLevel ScalePicture(const uint8_t* texels, int width, int height, int channels, int targetWidth,
                         int targetHeight);

// One level down: both sides halved (a side of 1 stays 1).
MipmapLevel HalvePicture(const MipmapLevel& level, int channels);

// Level 0 (scaled to powers of two no larger than maxSide) and every level
// below it. `texels` holds width x height texels of `channels` bytes each,
// rows `rowStride` bytes apart.
std::vector<MipmapLevel> BuildMipmapChain(const uint8_t* texels, int width, int height, int channels,
                                          int rowStride, int maxSide);
