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
    uint32_t widestPicture = 1024;   // a power of two; longer text is drawn smaller to fit
    std::string fontPattern = "sans-serif:weight=bold";
};

constexpr int SmallestGreetingLetters = 8;
constexpr int LargestGreetingLetters = 512;
constexpr uint32_t NarrowestGreetingPicture = 64;
constexpr uint32_t WidestGreetingPicture = 4096;
constexpr uint32_t HighestGreetingPicture = 2048;

struct GreetingResult {
    TexturePicture picture;  // RGBA, not premultiplied, bottom row first
    int letterSize = 0;      // as drawn: less than asked when the text had to fit
    // The texels that are not transparent, counted from the picture's top left.
    uint32_t boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    std::vector<std::string> fonts; // the fonts used, in order of first use
    std::string missingFamily;      // the font family asked for, when none is installed
};

// Draw text. A character that no usable font has is refused (named in
// *problem, every one of them), never drawn as an empty box.
bool DrawGreeting(const GreetingText& text, const GreetingStyle& style, GreetingResult& result,
                  std::string* problem);
