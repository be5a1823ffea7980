// Separable resampling: rows first, then columns, in double precision on
// premultiplied colour.
#include "Resample.h"

#include <algorithm>
#include <cmath>

namespace {

struct Tap {
    uint32_t index;
    double weight;
};

// For every output position, the source texels and their normalised
// weights. Shrinking averages the source texels each output texel covers,
// weighted by how much of each it covers (a box filter: exact for whole
// ratios); enlarging interpolates between the two nearest (bilinear).
std::vector<std::vector<Tap>> Taps(uint32_t from, uint32_t to)
{
    std::vector<std::vector<Tap>> taps(to);
    const double scale = double(from) / to;
    for (uint32_t o = 0; o < to; ++o) {
        if (scale > 1.0) {
            const double begin = o * scale, end = (o + 1) * scale;
            for (uint32_t s = uint32_t(begin); s < from && s < end; ++s) {
                const double cover = std::min(end, s + 1.0) - std::max(begin, double(s));
                if (cover > 0.0)
                    taps[o].push_back({s, cover / scale});
            }
        } else {
            const double centre = std::max(0.0, (o + 0.5) * scale - 0.5);
            const uint32_t left = std::min(uint32_t(centre), from - 1);
            const uint32_t right = std::min(left + 1, from - 1);
            const double w = centre - left;
            taps[o].push_back({left, 1.0 - w});
            if (w > 0.0)
                taps[o].push_back({right, w});
        }
    }
    return taps;
}

} // namespace

RgbaImage Resample(const RgbaImage& source, uint32_t width, uint32_t height)
{
    // Premultiplied working copy.
    const size_t sourceTexels = size_t(source.width) * source.height;
    std::vector<double> work(sourceTexels * 4);
    for (size_t n = 0; n < sourceTexels; ++n) {
        const double a = source.rgba[n * 4 + 3] / 255.0;
        for (int c = 0; c < 3; ++c)
            work[n * 4 + c] = source.rgba[n * 4 + c] / 255.0 * a;
        work[n * 4 + 3] = a;
    }

    const auto across = Taps(source.width, width);
    std::vector<double> rows(size_t(width) * source.height * 4, 0.0);
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (const Tap& tap : across[x])
                for (int c = 0; c < 4; ++c)
                    rows[(size_t(y) * width + x) * 4 + c] +=
                        tap.weight * work[(size_t(y) * source.width + tap.index) * 4 + c];

    const auto down = Taps(source.height, height);
    RgbaImage result;
    result.width = width;
    result.height = height;
    result.rgba.assign(size_t(width) * height * 4, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            double texel[4] = {0, 0, 0, 0};
            for (const Tap& tap : down[y])
                for (int c = 0; c < 4; ++c)
                    texel[c] += tap.weight * rows[(size_t(tap.index) * width + x) * 4 + c];
            uint8_t* out = &result.rgba[(size_t(y) * width + x) * 4];
            const double a = std::min(1.0, std::max(0.0, texel[3]));
            for (int c = 0; c < 3; ++c) {
                const double straight = a > 0.0 ? texel[c] / a : 0.0;
                out[c] = uint8_t(std::floor(std::min(1.0, std::max(0.0, straight)) * 255.0 + 0.5));
            }
            out[3] = uint8_t(std::floor(a * 255.0 + 0.5));
        }
    }
    return result;
}
