// Separable resampling: each source row is first resampled across to the
// output width, then output rows are summed down from the held rows, in
// double precision on premultiplied colour.
#include "Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace {

struct Tap {
    uint32_t index;
    double weight;
};

// For every output position, the source texels and their normalised
// weights, in ascending source order. Shrinking averages the source texels
// each output texel covers, weighted by how much of each it covers (a box
// filter: exact for whole ratios); enlarging interpolates between the two
// nearest (bilinear).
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

// One source row (from x0 on), premultiplied and resampled across.
void Across(const uint8_t* rgba, uint32_t x0, const std::vector<std::vector<Tap>>& taps,
            std::vector<double>& row)
{
    row.assign(taps.size() * 4, 0.0);
    for (size_t x = 0; x < taps.size(); ++x) {
        double* out = &row[x * 4];
        for (const Tap& tap : taps[x]) {
            const uint8_t* in = &rgba[(size_t(x0) + tap.index) * 4];
            const double a = in[3] / 255.0;
            for (int c = 0; c < 3; ++c)
                out[c] += tap.weight * (in[c] / 255.0 * a);
            out[3] += tap.weight * a;
        }
    }
}

} // namespace

bool ResampleInto(RowSource& source, const SourceWindow& window, uint32_t width, uint32_t height,
                  RgbaImage& target, uint32_t atX, uint32_t atY, std::string* problem)
{
    const auto across = Taps(window.width, width);
    const auto down = Taps(window.height, height);
    std::vector<uint8_t> input(size_t(source.Width()) * 4);

    uint32_t consumed = 0; // source rows read so far
    while (consumed < window.y) {
        if (!source.NextRow(input.data(), problem))
            return false;
        ++consumed;
    }
    std::deque<std::vector<double>> held; // resampled rows heldFirst, heldFirst + 1, ...
    uint32_t heldFirst = 0, nextRow = 0;  // indices within the window
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t first = down[y].front().index, last = down[y].back().index;
        while (!held.empty() && heldFirst < first) {
            held.pop_front();
            ++heldFirst;
        }
        while (nextRow <= last) {
            if (!source.NextRow(input.data(), problem))
                return false;
            if (nextRow >= first) {
                if (held.empty())
                    heldFirst = nextRow;
                held.emplace_back();
                Across(input.data(), window.x, across, held.back());
            }
            ++nextRow;
        }
        uint8_t* out = &target.rgba[(size_t(atY + y) * target.width + atX) * 4];
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            double texel[4] = {0, 0, 0, 0};
            for (const Tap& tap : down[y]) {
                const double* in = &held[tap.index - heldFirst][size_t(x) * 4];
                for (int c = 0; c < 4; ++c)
                    texel[c] += tap.weight * in[c];
            }
            const double a = std::min(1.0, std::max(0.0, texel[3]));
            for (int c = 0; c < 3; ++c) {
                const double straight = a > 0.0 ? texel[c] / a : 0.0;
                out[c] = uint8_t(std::floor(std::min(1.0, std::max(0.0, straight)) * 255.0 + 0.5));
            }
            out[3] = uint8_t(std::floor(a * 255.0 + 0.5));
        }
    }
    return true;
}
