// The fonts a greeting is drawn with: fontconfig's fonts for the asked-for
// pattern (e.g. "sans-serif:weight=bold"), best first, and for each
// character the first of them that has it. A font is opened only when a
// character needs it, with FreeType (to draw) and HarfBuzz (to shape).
// Only scalable TrueType / OpenType fonts and colour bitmap fonts (emoji)
// are used: other bitmap fonts cannot be drawn at any size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

struct GreetingFont {
    std::string file;
    int index = 0;         // face in the file, named instance in the upper 16 bits
    std::string name;      // "DejaVu Sans Bold"
    bool colour = false;   // may hold colour glyphs (FT_LOAD_COLOR)
    bool scalable = true;  // once opened; false: fixed-size colour bitmaps, scaled when drawn
    // Once opened:
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr; // scaled to font units
    unsigned unitsPerEm = 0;
    int pixelSize = 0;     // what face is set to
    int strikeSize = 0;    // bitmap fonts: the size of the chosen strike
};

class GreetingFonts {
public:
    GreetingFonts();
    ~GreetingFonts();
    GreetingFonts(const GreetingFonts&) = delete;
    GreetingFonts& operator=(const GreetingFonts&) = delete;

    // Ask fontconfig for its fonts for pattern, best first.
    bool Open(const std::string& pattern, std::string* problem);

    // The first font that has c, or -1. With colour, a colour font that has
    // it is preferred (an emoji asked for with U+FE0F).
    int FontFor(char32_t c, bool colour) const;
    bool Has(int font, char32_t c) const;

    // The font opened (FreeType and HarfBuzz) and set to pixelSize pixels
    // to the em; nullptr with *problem when it cannot be opened.
    GreetingFont* Ready(int font, int pixelSize, std::string* problem);

    // The family asked for when no installed font has it (fontconfig then
    // gives its nearest), or "" when the best font is what was asked for
    // or a generic family ("sans-serif") was asked for.
    const std::string& MissingFamily() const { return missingFamily_; }

    size_t Count() const { return fonts_.size(); }
    const std::string& Name(int font) const { return fonts_.at(size_t(font)).name; }
    bool Colour(int font) const { return fonts_.at(size_t(font)).colour; }

    struct State;

private:
    std::vector<GreetingFont> fonts_;
    std::string missingFamily_;
    std::unique_ptr<State> state_;
};
