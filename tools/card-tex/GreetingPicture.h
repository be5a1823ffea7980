// The greeting drawn as a picture for the card: light letters with a soft
// dark edge, every line centred, on a transparent picture whose width and
// height are powers of two (what the card's mipmaps want), the text in the
// middle. Fonts come from fontconfig, one per character as needed; HarfBuzz
// shapes each run and FreeType draws it, colour glyphs (emoji) included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GreetingText.h"
#include "TextureFile.h"

struct GreetingStyle {
    int letterSize = 64;             // pixels to the em
    uint32_t widestPicture = 1024;   // a power of two; longer lines are wrapped
    std::string fontPattern = "sans-serif:weight=bold";
};

constexpr int SmallestGreetingLetters = 8;
constexpr int LargestGreetingLetters = 512;
constexpr uint32_t NarrowestGreetingPicture = 64;
constexpr uint32_t WidestGreetingPicture = 4096;
constexpr uint32_t HighestGreetingPicture = 2048;

// The screen the greeting is judged on, and the share of it the card gives
// the greeting (card/Greeting.cpp): at most 80 % of the width and 30 % of
// the height, its proportions kept, so 1024 x 216 pixels here.
constexpr int JudgedScreenWidth = 1280;
constexpr int JudgedScreenHeight = 720;
constexpr double CardGreetingWidthShare = 0.8;
constexpr double CardGreetingHeightShare = 0.3;
// Readable: a capital letter at least 3 % of that screen's height, 21.6
// pixels (DejaVu Sans Bold's capitals are 0.73 em: 29.6 pixels to the em).
// Lines too long for the picture are wrapped; letters are drawn smaller only
// where that keeps them readable, and a greeting that is not readable at
// any size is refused.
constexpr double ReadableCapitalShare = 0.03;

// How much the card scales a picture of width x height on the judged screen.
double ScaleOnCard(uint32_t width, uint32_t height);

// The refusal of a greeting that cannot be readable on the card.
std::string TooLongForTheCard(size_t charactersThatFit);

struct GreetingResult {
    TexturePicture picture;  // RGBA, not premultiplied, bottom row first
    int letterSize = 0;      // as drawn: less than asked when the text had to fit
    size_t lines = 0;        // as drawn, wrapped lines included
    double capitalOnCard = 0.0;   // a capital letter's height on the judged screen, in pixels
    double smallestCapital = 0.0; // the readable least of it
    // The texels that are not transparent, counted from the picture's top left.
    uint32_t boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    std::vector<std::string> fonts; // the fonts used, in order of first use
    std::string missingFamily;      // the font family asked for, when none is installed
};

// Draw text. A character that no usable font has is refused (named in
// *problem, every one of them), never drawn as an empty box.
bool DrawGreeting(const GreetingText& text, const GreetingStyle& style, GreetingResult& result,
                  std::string* problem);
