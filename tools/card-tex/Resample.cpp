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

// For every output position, the source texels and their normalised weights.
std::vector<std::vector<Tap>> Taps(uint32_t from, uint32_t to)
{
    std::vector<std::vector<Tap>> taps(to);
    const double scale = double(from) / to;
    const double radius = std::max(1.0, scale);
    for (uint32_t o = 0; o < to; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        const long first = long(std::ceil(centre - radius));
        const long last = long(std::floor(centre + radius));
        double total = 0.0;
        for (long s = first; s <= last; ++s) {
            const double w = 1.0 - std::abs(s - centre) / radius;
            if (w <= 0.0)
                continue;
            const long clamped = std::min<long>(std::max<long>(s, 0), long(from) - 1);
            taps[o].push_back({uint32_t(clamped), w});
            total += w;
        }
        if (taps[o].empty()) {
            taps[o].push_back({uint32_t(std::min<long>(std::max<long>(long(centre + 0.5), 0), long(from) - 1)), 1.0});
            total = 1.0;
        }
        for (Tap& tap : taps[o])
            tap.weight /= total;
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
