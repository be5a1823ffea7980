// What the card's picture is made of, told apart on a screenshot: the dark
// blue background, the star glows (coloured light added onto it), the
// snowflake sprites (pale blue-white, alpha-blended) and firework bursts
// (large clusters of light of one colour, spread out by their trails).
#pragma once

#include <vector>

#include "Image.h"

namespace e2e {

extern const Rgb CardBackground; // (0, 0, 51): the clear colour 0.2 in 8 bits

// Light added over the background: the pixel less the background's blue.
Rgb AddedLight(Rgb p);
// Clearly lit: glows, sparks and sprites, not the background's noise.
bool IsLit(Rgb p);
// The snowflake sprite's own colours: pale blue to white.
bool IsSnowflake(Rgb p);

struct PictureCensus {
    std::vector<Blob> stars;      // glow-sized blobs of added light
    std::vector<Blob> sprites;    // snowflake-coloured shapes of sprite size
    std::vector<Blob> fireworks;  // large clusters of light of one colour
    size_t colouredStars = 0;     // stars whose light is clearly not white
};

// Without sprites on the screen (a test can make the sprite picture fully
// transparent), nothing pale needs to be told apart from a white burst.
PictureCensus TakeCensus(const Image& shot, Rect region, bool spritesShown = true);

// The share of the blob's (non-snowflake) pixels whose added light has the
// blob's colour, and how many such pixels there are.
struct ColourUnity {
    double share = 0;
    size_t pixels = 0;
};
ColourUnity UnityOfColour(const Image& shot, const Blob& blob, bool spritesShown = true);
// The share of the blob's pixels in the snowflake's colours.
double SnowShare(const Image& shot, const Blob& blob);

} // namespace e2e
