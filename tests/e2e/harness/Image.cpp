// Picture checks on screenshots. Everything works on a clipped region, so a
// test can ask about "the window" without first making sure it is on screen.
#include "Image.h"

#include "PngFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

namespace e2e {

// Measures screenshots held as row-major RGB pixels: channel statistics, medians, colour counts,
// connected groups of matching pixels, box reduction and PNG transfer. The region checks first cut
// their rectangle to the image, so the pixel loops can index without bounds checks and a region
// off the image contributes no pixels. Counts and statistics share one templated walk that hands
// coordinates and colour to a callback, while the blob search keeps its own per-pixel state
// because it visits neighbours out of row order. Nothing is kept between calls.
int Rgb::Max() const { return std::max({int(r), int(g), int(b)}); }
int Rgb::Min() const { return std::min({int(r), int(g), int(b)}); }

double Rgb::Hue() const
{
    const int maxC = Max(), minC = Min();
    // A grey has no spread between its channels, and returning here keeps d below from being a
    // zero divisor.
    if (maxC == minC)
        return 0.0;
    const double d = maxC - minC;
    double h;
    // The largest channel picks the sector and the other two place the hue within it: (255, 128,
    // 0) has red largest, so 60 * 128 / 255 gives about 30 degrees. Ties go to red first, then
    // green.
    if (maxC == r)
        h = 60.0 * std::fmod((g - b) / d, 6.0);
    else if (maxC == g)
        h = 60.0 * ((b - r) / d + 2.0);
    else
        h = 60.0 * ((r - g) / d + 4.0);
    // With red largest and blue above green the angle is negative: (255, 0, 128) gives about -30,
    // which becomes about 330.
    return h < 0 ? h + 360.0 : h;
}

std::string Rgb::ToString() const
{
    return "(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ")";
}

std::string Rect::ToString() const
{
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(width) + "x" +
           std::to_string(height);
}

Rgb Blob::MeanColour() const
{
    // Rounds instead of truncating, so a mean of 127.5 becomes 128; the clamp keeps the narrowing
    // to eight bits from wrapping.
    auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return Rgb{clamp(meanR), clamp(meanG), clamp(meanB)};
}

Rect Clip(const Image& image, Rect region)
{
    // A region that starts left of the image loses the part outside: x = -10 with width 50 becomes
    // x0 = 0 and x1 = 40, so the width shrinks to 40.
    const int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
    const int x1 = std::min(region.x + region.width, image.width);
    const int y1 = std::min(region.y + region.height, image.height);
    // No overlap gives zero sizes, not negative ones: two negative sizes would multiply to a
    // positive Area() and slip past the emptiness check in FindBlobs.
    if (x1 <= x0 || y1 <= y0)
        return Rect{x0, y0, 0, 0};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

template <typename F>
static void ForEach(const Image& image, Rect region, F f)
{
    // The callback does not run at all for an empty overlap, so callers that divide by a pixel
    // count have to handle zero themselves.
    const Rect r = Clip(image, region);
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            f(x, y, image.At(x, y));
}

RegionStats Stats(const Image& image, Rect region)
{
    RegionStats s;
    double sum[3] = {0, 0, 0};
    // The minimum starts at the top of the range so that the first pixel replaces it; the maximum
    // already starts at zero by default.
    s.min = Rgb{255, 255, 255};
    ForEach(image, region, [&](int, int, Rgb p) {
        ++s.count;
        sum[0] += p.r;
        sum[1] += p.g;
        sum[2] += p.b;
        s.min = Rgb{std::min(s.min.r, p.r), std::min(s.min.g, p.g), std::min(s.min.b, p.b)};
        s.max = Rgb{std::max(s.max.r, p.r), std::max(s.max.g, p.g), std::max(s.max.b, p.b)};
    });
    // Without pixels the minimum would still be white and the mean would divide by zero, so an
    // all-zero result is returned instead.
    if (s.count == 0)
        return RegionStats{};
    for (int c = 0; c < 3; ++c)
        s.mean[c] = sum[c] / static_cast<double>(s.count);
    return s;
}

size_t CountPixels(const Image& image, Rect region, const PixelTest& test)
{
    size_t n = 0;
    ForEach(image, region, [&](int, int, Rgb p) { n += test(p) ? 1 : 0; });
    return n;
}

size_t CountColour(const Image& image, Rect region, Rgb colour, int tolerance)
{
    return CountPixels(image, region, [&](Rgb p) {
        // The channels are promoted to int before subtracting, so a darker pixel gives a negative
        // difference instead of wrapping. The tolerance holds for each channel on its own, not for
        // their sum.
        return std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
               std::abs(p.b - colour.b) <= tolerance;
    });
}

Rgb MedianColour(const Image& image, Rect region)
{
    // Counting values per channel gives the median without sorting. As the channels are handled
    // apart, the result can be a colour that no pixel in the region has. An empty region gives
    // black.
    std::array<std::array<size_t, 256>, 3> histogram{};
    size_t count = 0;
    ForEach(image, region, [&](int, int, Rgb p) {
        ++histogram[0][p.r];
        ++histogram[1][p.g];
        ++histogram[2][p.b];
        ++count;
    });
    uint8_t median[3] = {0, 0, 0};
    for (int c = 0; c < 3 && count > 0; ++c) {
        size_t seen = 0;
        for (int v = 0; v < 256; ++v) {
            seen += histogram[c][v];
            // The median is the first value with more than half the pixels at or below it. For 10,
            // 20, 30, 40 the test at 20 is 4 > 4 and fails, so 30 is taken: an even split yields
            // the upper middle value.
            if (seen * 2 > count) {
                median[c] = static_cast<uint8_t>(v);
                break;
            }
        }
    }
    return Rgb{median[0], median[1], median[2]};
}

Rgb MostFrequentColour(const Image& image, Rect region, double* fraction)
{
    std::map<uint32_t, size_t> counts;
    size_t total = 0;
    ForEach(image, region, [&](int, int, Rgb p) {
        ++counts[(uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b];
        ++total;
    });
    uint32_t best = 0;
    size_t bestCount = 0;
    // The map yields packed colours in ascending order and only a strictly larger count replaces
    // the best, so a tie goes to the smaller packed value, compared by red, then green, then blue.
    for (const auto& [key, n] : counts)
        if (n > bestCount) {
            best = key;
            bestCount = n;
        }
    if (fraction)
        *fraction = total ? static_cast<double>(bestCount) / static_cast<double>(total) : 0.0;
    return Rgb{uint8_t(best >> 16), uint8_t(best >> 8), uint8_t(best)};
}

// Scans row by row for an untested pixel that passes, then flood-fills from it. The explicit stack
// lets a blob fill the whole region without deep recursion, and recording both outcomes in state
// means the test runs once per pixel.
std::vector<Blob> FindBlobs(const Image& image, Rect region, const PixelTest& test)
{
    const Rect r = Clip(image, region);
    std::vector<Blob> blobs;
    if (r.Area() == 0)
        return blobs;
    // 0 = not tested yet, 1 = background, 2 = taken by a blob.
    std::vector<uint8_t> state(static_cast<size_t>(r.width) * r.height, 0);
    // State covers just the clipped region, so image coordinates are shifted by its origin here.
    auto index = [&](int x, int y) { return static_cast<size_t>(y - r.y) * r.width + (x - r.x); };
    std::vector<std::pair<int, int>> stack;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            if (state[index(x, y)] != 0)
                continue;
            if (!test(image.At(x, y))) {
                state[index(x, y)] = 1;
                continue;
            }
            Blob blob;
            int minX = x, maxX = x, minY = y, maxY = y;
            double sumX = 0, sumY = 0;
            state[index(x, y)] = 2;
            // Pixels are marked as taken when pushed, not when popped; otherwise one reached from
            // several neighbours would be stacked and counted more than once.
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                // This index refers to the whole image, not the region, so callers can use it
                // directly on image.pixels.
                blob.pixels.push_back(static_cast<uint32_t>(py) * static_cast<uint32_t>(image.width) + static_cast<uint32_t>(px));
                const Rgb p = image.At(px, py);
                ++blob.pixelCount;
                // The mean fields hold plain sums until the fill ends and they are divided by the
                // pixel count.
                blob.meanR += p.r;
                blob.meanG += p.g;
                blob.meanB += p.b;
                sumX += px;
                sumY += py;
                if (p.Sum() > blob.brightest.Sum())
                    blob.brightest = p;
                minX = std::min(minX, px);
                maxX = std::max(maxX, px);
                minY = std::min(minY, py);
                maxY = std::max(maxY, py);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        // Neighbours outside the region are not followed, so a shape that crosses
                        // the edge is cut there, and parts joined only outside become separate
                        // blobs.
                        if (nx < r.x || ny < r.y || nx >= r.x + r.width || ny >= r.y + r.height)
                            continue;
                        uint8_t& s = state[index(nx, ny)];
                        if (s != 0)
                            continue;
                        if (test(image.At(nx, ny))) {
                            s = 2;
                            stack.emplace_back(nx, ny);
                        } else {
                            s = 1;
                        }
                    }
            }
            const double n = static_cast<double>(blob.pixelCount);
            blob.meanR /= n;
            blob.meanG /= n;
            blob.meanB /= n;
            blob.centreX = static_cast<int>(std::lround(sumX / n));
            blob.centreY = static_cast<int>(std::lround(sumY / n));
            // Both ends are inclusive, hence the + 1: columns 5 to 7 give a width of 3.
            blob.box = Rect{minX, minY, maxX - minX + 1, maxY - minY + 1};
            blobs.push_back(blob);
        }
    }
    // Blobs of equal size keep the scan order of their first pixel, so the same picture gives the
    // same order each time.
    std::stable_sort(blobs.begin(), blobs.end(),
                     [](const Blob& a, const Blob& b) { return a.pixelCount > b.pixelCount; });
    return blobs;
}

size_t CountDifferentPixels(const Image& a, const Image& b, int tolerance)
{
    // Pictures of different sizes cannot be paired pixel by pixel, so they count as wholly
    // different: 4x4 against 2x2 returns 16.
    if (a.width != b.width || a.height != b.height)
        return static_cast<size_t>(std::max(a.pixels.size(), b.pixels.size()));
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgb p = a.pixels[i], q = b.pixels[i];
        if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance)
            ++n;
    }
    return n;
}

Image Downscale(const Image& image, int factor)
{
    if (factor <= 1)
        return image;
    // The integer division drops what does not fill a whole box: a width of 1023 with factor 2
    // gives 511 columns and leaves the last source column unused.
    Image out(image.width / factor, image.height / factor);
    const int area = factor * factor;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    const Rgb p = image.At(x * factor + dx, y * factor + dy);
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                }
            // Adding half the area rounds to the nearest value: with factor 2 a sum of 10 gives
            // (10 + 2) / 4 = 3, where plain division would give 2.
            out.At(x, y) = Rgb{uint8_t((sum[0] + area / 2) / area), uint8_t((sum[1] + area / 2) / area),
                               uint8_t((sum[2] + area / 2) / area)};
        }
    return out;
}

bool SavePng(const Image& image, const std::string& path, std::string* problem)
{
    if (image.Empty()) {
        if (problem)
            *problem = path + ": the picture is empty";
        return false;
    }
    // Rgb is three bytes with no padding, so the pixels are the PNG's rows.
    static_assert(sizeof(Rgb) == 3, "Rgb must be packed");
    return WritePng(path.c_str(), static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), 3,
                    reinterpret_cast<const uint8_t*>(image.pixels.data()), problem);
}

bool LoadPng(const std::string& path, Image* image, std::string* problem)
{
    RgbaImage rgba;
    if (!ReadPng(path.c_str(), rgba, problem))
        return false;
    // The picture is built aside and moved to the caller after a successful read, so a failed load
    // leaves *image as it was. The alpha byte is dropped without blending.
    Image out(static_cast<int>(rgba.width), static_cast<int>(rgba.height));
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = Rgb{rgba.rgba[i * 4], rgba.rgba[i * 4 + 1], rgba.rgba[i * 4 + 2]};
    *image = std::move(out);
    return true;
}

bool LoadPpm(const std::string& path, Image* image, std::string* problem)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    if (!in || magic != "P6" || maximum != 255 || width <= 0 || height <= 0 || in.get() != '\n') {
        if (problem)
            *problem = path + " is not a binary PPM with 255 levels";
        return false;
    }
    Image out(width, height);
    for (Rgb& p : out.pixels) {
        char rgb[3];
        if (!in.read(rgb, 3)) {
            if (problem)
                *problem = path + " ends before its last pixel";
            return false;
        }
        p = Rgb{uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])};
    }
    if (in.peek() != std::char_traits<char>::eof()) {
        if (problem)
            *problem = path + " goes on after its last pixel";
        return false;
    }
    *image = std::move(out);
    return true;
}

} // namespace e2e

