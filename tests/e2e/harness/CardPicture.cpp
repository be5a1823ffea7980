// Telling the card's picture apart. The thresholds come from the scene's
// sizes at 1024x768 and up: a near star is at most about 50 pixels across,
// a sprite 25 to 115, and a burst's trails spread its sparks over a few
// hundred pixels, all in the burst's one colour.
#include "CardPicture.h"

#include <algorithm>
#include <cmath>

namespace e2e {

const Rgb CardBackground{0, 0, 51};

Rgb AddedLight(Rgb p)
{
    return Rgb{p.r, p.g, static_cast<uint8_t>(p.b > CardBackground.b ? p.b - CardBackground.b : 0)};
}

bool IsLit(Rgb p) { return AddedLight(p).Sum() >= 40; }

bool IsSnowflake(Rgb p) { return p.Min() >= 150 && p.b >= p.r && p.b - p.r <= 110; }

namespace {

struct Chroma {
    double r = 0, g = 0, b = 0;
};

Chroma ChromaOf(Rgb light)
{
    const double sum = light.Sum();
    if (sum <= 0)
        return Chroma{};
    return Chroma{light.r / sum, light.g / sum, light.b / sum};
}

double Distance(const Chroma& a, const Chroma& b)
{
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

constexpr int UnityLight = 80;        // dim rims blend into the background
constexpr double UnityDistance = 0.1; // chromaticity, summed over r, g, b
constexpr double FireworkSnowShare = 0.1;
constexpr double FireworkUnityShare = 0.85;
constexpr size_t FireworkUnityPixels = 800;

bool StarSized(const Blob& b) { return b.pixelCount >= 2 && std::max(b.box.width, b.box.height) <= 60; }

bool SpriteSized(const Blob& b) { return b.pixelCount >= 40 && std::max(b.box.width, b.box.height) >= 24; }

bool FireworkSized(const Blob& b) { return b.pixelCount >= 1500 && b.box.width >= 60 && b.box.height >= 60; }

} // namespace

ColourUnity UnityOfColour(const Image& shot, const Blob& blob, bool spritesShown)
{
    std::vector<Chroma> chromas;
    Chroma mean;
    for (const uint32_t index : blob.pixels) {
        const Rgb p = shot.pixels[index];
        if (AddedLight(p).Sum() < UnityLight || (spritesShown && IsSnowflake(p)))
            continue;
        const Chroma c = ChromaOf(AddedLight(p));
        chromas.push_back(c);
        mean.r += c.r;
        mean.g += c.g;
        mean.b += c.b;
    }
    ColourUnity unity;
    if (chromas.empty())
        return unity;
    const double n = static_cast<double>(chromas.size());
    mean = Chroma{mean.r / n, mean.g / n, mean.b / n};
    for (const Chroma& c : chromas)
        if (Distance(c, mean) <= UnityDistance)
            ++unity.pixels;
    unity.share = static_cast<double>(unity.pixels) / n;
    return unity;
}

double SnowShare(const Image& shot, const Blob& blob)
{
    size_t snow = 0;
    for (const uint32_t index : blob.pixels)
        snow += IsSnowflake(shot.pixels[index]) ? 1 : 0;
    return blob.pixels.empty() ? 0.0 : static_cast<double>(snow) / static_cast<double>(blob.pixels.size());
}

PictureCensus TakeCensus(const Image& shot, Rect region, bool spritesShown)
{
    PictureCensus census;
    for (const Blob& blob : FindBlobs(shot, region, IsLit)) {
        if (StarSized(blob)) {
            const Rgb light = AddedLight(blob.brightest);
            // The sprites' anti-aliased rims are lit too; they are not stars.
            if (spritesShown && IsSnowflake(blob.brightest) && blob.pixelCount >= 40)
                continue;
            census.stars.push_back(blob);
            if (light.Max() - light.Min() >= 40)
                ++census.colouredStars;
        } else if (FireworkSized(blob)) {
            if (spritesShown && SnowShare(shot, blob) >= FireworkSnowShare)
                continue;
            const ColourUnity unity = UnityOfColour(shot, blob, spritesShown);
            if (unity.share >= FireworkUnityShare && unity.pixels >= FireworkUnityPixels)
                census.fireworks.push_back(blob);
        }
    }
    for (const Blob& blob : FindBlobs(shot, region, IsSnowflake))
        if (SpriteSized(blob))
            census.sprites.push_back(blob);
    return census;
}

} // namespace e2e
