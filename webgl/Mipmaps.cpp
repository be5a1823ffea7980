// Mipmaps made as GLU makes them: a rounded 2x2 mean per texel, so that the
// browser's textures hold the same bytes as the desktop's.
#include "Mipmaps.h"

#include <algorithm>
#include <cstring>

// The loop finds the largest power not above the side. For 47 that is 32, and since 94 is less
// than 96 it stays 32; 48 reaches 96 and goes up. A side of 1 stays 1.
int NearestPowerOfTwo(int side)
{
    int power = 1;
    while (power <= side / 2)
        power *= 2;
    // Half way and beyond goes up, as GLU does (48 becomes 64).
    return int64_t(side) * 2 >= int64_t(power) * 3 ? power * 2 : power;
}

// Each target texel is the mean of the source area it covers, with partly covered texels weighted
// by their overlap. It works for growing and shrinking, and expects rows without padding.
MipmapLevel ScalePicture(const uint8_t* texels, int width, int height, int channels, int targetWidth,
                         int targetHeight)
{
    MipmapLevel out;
    out.width = targetWidth;
    out.height = targetHeight;
    out.texels.resize(size_t(targetWidth) * size_t(targetHeight) * size_t(channels));
    // Source texels per target texel along each side.
    const double stepX = double(width) / double(targetWidth);
    const double stepY = double(height) / double(targetHeight);
    std::vector<double> sums(static_cast<size_t>(channels));
    for (int ty = 0; ty < targetHeight; ++ty) {
        const double y0 = ty * stepY;
        const double y1 = y0 + stepY;
        for (int tx = 0; tx < targetWidth; ++tx) {
            const double x0 = tx * stepX;
            const double x1 = x0 + stepX;
            std::fill(sums.begin(), sums.end(), 0.0);
            for (int sy = int(y0); sy < height && sy < y1; ++sy) {
                // The share of this source row that lies within the target texel, between 0 and 1.
                const double coverY = std::min(y1, double(sy + 1)) - std::max(y0, double(sy));
                for (int sx = int(x0); sx < width && sx < x1; ++sx) {
                    // Going from 3 texels to 4, the step is 0.75 and target 1 covers 0.75 to 1.5:
                    // a quarter of source 0 and half of source 1. Values 30 and 60 give (7.5 + 30)
                    // / 0.75 = 50.
                    const double cover = coverY * (std::min(x1, double(sx + 1)) - std::max(x0, double(sx)));
                    const uint8_t* texel = texels + (size_t(sy) * size_t(width) + size_t(sx)) * size_t(channels);
                    for (int c = 0; c < channels; ++c)
                        sums[size_t(c)] += cover * texel[c];
                }
            }
            uint8_t* target = &out.texels[(size_t(ty) * size_t(targetWidth) + size_t(tx)) * size_t(channels)];
            // Dividing by the covered area turns the weighted sum into a mean. The fraction is
            // then cut off, and the cap keeps rounding noise from wrapping past 255.
            const double area = stepX * stepY;
            for (int c = 0; c < channels; ++c)
                target[c] = uint8_t(std::min(255.0, sums[size_t(c)] / area));
        }
    }
    return out;
}

// Expects sides that are powers of two and a level larger than 1x1, since it always reads at least
// one neighbour; BuildMipmapChain sees to both.
MipmapLevel HalvePicture(const MipmapLevel& level, int channels)
{
    MipmapLevel out;
    out.width = std::max(1, level.width / 2);
    out.height = std::max(1, level.height / 2);
    out.texels.resize(size_t(out.width) * size_t(out.height) * size_t(channels));
    const size_t row = size_t(level.width) * size_t(channels);
    const size_t nextX = size_t(channels);
    const size_t nextY = row;
    const bool alongX = level.width > 1;
    const bool alongY = level.height > 1;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // A side that is already 1 is not stepped along, so 4x1 becomes 2x1 with target 1
            // taken from source texels 2 and 3.
            const uint8_t* a = &level.texels[size_t(y) * (level.height > 1 ? 2 : 1) * row +
                                             size_t(x) * (level.width > 1 ? 2 : 1) * size_t(channels)];
            uint8_t* target = &out.texels[(size_t(y) * size_t(out.width) + size_t(x)) * size_t(channels)];
            // Four values 10, 11, 12 and 12 give (45 + 2) / 4 = 11; two values 10 and 11 give 21 /
            // 2 = 10.
            for (int c = 0; c < channels; ++c) {
                // Rounded mean of four; along a side that is already 1, the
                // mean of two rounded down, as GLU has them.
                if (alongX && alongY)
                    target[c] = uint8_t((unsigned(a[c]) + a[c + nextX] + a[c + nextY] + a[c + nextX + nextY] + 2) / 4);
                else
                    target[c] = uint8_t((unsigned(a[c]) + a[c + (alongX ? nextX : nextY)]) / 2);
            }
        }
    }
    return out;
}

// Returns the levels from the largest down to 1x1, without row padding, or an empty chain for bad
// sizes or channel counts. A 300x200 picture starts at 256x256 if maxSide allows it.
std::vector<MipmapLevel> BuildMipmapChain(const uint8_t* texels, int width, int height, int channels,
                                          int rowStride, int maxSide)
{
    std::vector<MipmapLevel> chain;
    if (width < 1 || height < 1 || channels < 1 || channels > 4)
        return chain;
    MipmapLevel base;
    base.width = width;
    base.height = height;
    base.texels.resize(size_t(width) * size_t(height) * size_t(channels));
    const size_t packedRow = size_t(width) * size_t(channels);
    for (int y = 0; y < height; ++y)
        std::memcpy(&base.texels[size_t(y) * packedRow], texels + size_t(y) * size_t(rowStride), packedRow);

    int targetWidth = NearestPowerOfTwo(width);
    int targetHeight = NearestPowerOfTwo(height);
    // Both sides are halved together to keep their ratio: with a limit of 2048, 4096x1024 becomes
    // 2048x512.
    while (targetWidth > maxSide || targetHeight > maxSide) {
        targetWidth = std::max(1, targetWidth / 2);
        targetHeight = std::max(1, targetHeight / 2);
    }
    if (targetWidth != width || targetHeight != height)
        base = ScalePicture(base.texels.data(), width, height, channels, targetWidth, targetHeight);
    chain.push_back(std::move(base));
    // Each level is made from the one before, so rounding carries down the chain.
    while (chain.back().width > 1 || chain.back().height > 1)
        chain.push_back(HalvePicture(chain.back(), channels));
    return chain;
}
