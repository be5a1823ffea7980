// An RGB screenshot and the picture checks the end-to-end tests make on it:
// single pixels, region statistics, pixel counts by predicate, connected
// bright blobs, the difference of two screenshots, and saving as PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;

    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
    int Max() const;
    int Min() const;
    int Sum() const { return r + g + b; }
    // Hue in degrees [0, 360); meaningless for greys (Max() == Min()).
    double Hue() const;
    std::string ToString() const;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;

    bool operator==(const Rect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    long long Area() const { return static_cast<long long>(width) * height; }
    std::string ToString() const;
};

using PixelTest = std::function<bool(Rgb)>;

struct RegionStats {
    size_t count = 0;
    double mean[3] = {0, 0, 0};
    Rgb min, max;
};

// One 8-connected group of pixels that pass a predicate.
struct Blob {
    size_t pixelCount = 0;
    Rect box;
    double meanR = 0, meanG = 0, meanB = 0;
    Rgb brightest; // the pixel with the largest channel sum
    int centreX = 0, centreY = 0;
    std::vector<uint32_t> pixels; // y * width + x of every member

    // Colour of the blob's mean, for hue checks.
    Rgb MeanColour() const;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // row-major, top row first

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}

    bool Empty() const { return pixels.empty(); }
    Rect Bounds() const { return Rect{0, 0, width, height}; }
    Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Clips the region to the image; every helper below does so.
Rect Clip(const Image& image, Rect region);

RegionStats Stats(const Image& image, Rect region);
size_t CountPixels(const Image& image, Rect region, const PixelTest& test);
size_t CountColour(const Image& image, Rect region, Rgb colour, int tolerance = 0);
// Per-channel median of the region.
Rgb MedianColour(const Image& image, Rect region);
// The most frequent exact colour and the fraction of the region it covers.
Rgb MostFrequentColour(const Image& image, Rect region, double* fraction = nullptr);

// Connected groups (8-neighbourhood) of pixels that pass the test, largest first.
std::vector<Blob> FindBlobs(const Image& image, Rect region, const PixelTest& test);

// Pixels whose channels differ by more than tolerance in any channel.
size_t CountDifferentPixels(const Image& a, const Image& b, int tolerance = 0);

// Box-filtered reduction by an integer factor (for small README pictures).
Image Downscale(const Image& image, int factor);

bool SavePng(const Image& image, const std::string& path, std::string* problem = nullptr);
bool LoadPng(const std::string& path, Image* image, std::string* problem = nullptr);
// A binary PPM (P6, 255 levels, no comments), as the screensaver's preview
// writes what it drew.
bool LoadPpm(const std::string& path, Image* image, std::string* problem = nullptr);

} // namespace e2e
