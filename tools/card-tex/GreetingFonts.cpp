#include "GreetingFonts.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <fontconfig/fontconfig.h>

struct GreetingFonts::State {
    FcConfig* config = nullptr;
    FcFontSet* sorted = nullptr;
    FcPattern* best = nullptr;        // the first usable font; owned by sorted
    std::vector<FcCharSet*> coverage; // owned by sorted
    FT_Library freetype = nullptr;
};

namespace {

// Family names as fontconfig matches them: case and spaces do not count.
bool SameFamily(const std::string& a, const std::string& b)
{
    auto folded = [](const std::string& name) {
        std::string out;
        for (char c : name)
            if (c != ' ')
                out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        return out;
    };
    return folded(a) == folded(b);
}

} // namespace

GreetingFonts::GreetingFonts() : state_(new State) {}

GreetingFonts::~GreetingFonts()
{
    // The faces go before the FreeType library they were opened with; FT_Done_FreeType would
    // otherwise free them first and leave these handles dangling.
    for (GreetingFont& font : fonts_) {
        if (font.shaper)
            hb_font_destroy(font.shaper);
        if (font.face)
            FT_Done_Face(font.face);
    }
    if (state_->freetype)
        FT_Done_FreeType(state_->freetype);
    if (state_->sorted)
        FcFontSetDestroy(state_->sorted);
    if (state_->config)
        FcConfigDestroy(state_->config);
}

bool GreetingFonts::Open(const std::string& pattern, std::string* problem)
{
    auto refuse = [&](const std::string& sentence) {
        if (problem)
            *problem = sentence;
        return false;
    };
    state_->config = FcInitLoadConfigAndFonts();
    if (!state_->config)
        return refuse("fontconfig could not load its configuration.");
    FcPattern* asked = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!asked)
        return refuse("\"" + pattern + "\" is not a font pattern fontconfig understands "
                      "(for example \"DejaVu Serif:weight=bold\").");
    // The families named, before fontconfig adds its stand-ins for them.
    std::vector<std::string> families;
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(asked, FC_FAMILY, n, &family) == FcResultMatch; ++n)
        families.push_back(reinterpret_cast<const char*>(family));
    FcConfigSubstitute(state_->config, asked, FcMatchPattern);
    FcDefaultSubstitute(asked);
    FcResult result = FcResultNoMatch;
    state_->sorted = FcFontSort(state_->config, asked, FcFalse, nullptr, &result);
    FcPatternDestroy(asked);

    for (int n = 0; state_->sorted && n < state_->sorted->nfont; ++n) {
        FcPattern* found = state_->sorted->fonts[n];
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        FcCharSet* charset = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(found, FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        // HarfBuzz shapes OpenType (TrueType or CFF outlines, or sfnt
        // bitmaps); Type 1 and PCF fonts are left out.
        if (FcPatternGetString(found, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            (std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
             std::strcmp(reinterpret_cast<const char*>(format), "CFF") != 0))
            continue;
        FcBool scalable = FcFalse, colour = FcFalse;
        FcPatternGetBool(found, FC_SCALABLE, 0, &scalable);
        FcPatternGetBool(found, FC_COLOR, 0, &colour);
        if (!scalable && !colour)
            continue; // a bitmap font of a few fixed sizes
        GreetingFont font;
        font.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(found, FC_INDEX, 0, &font.index);
        font.colour = colour;
        FcChar8* fullName = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(found, FC_FULLNAME, 0, &fullName) == FcResultMatch)
            font.name = reinterpret_cast<const char*>(fullName);
        else if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch)
            font.name = reinterpret_cast<const char*>(family);
        else
            font.name = font.file;
        if (fonts_.empty())
            state_->best = found;
        fonts_.push_back(font);
        state_->coverage.push_back(charset);
    }
    if (fonts_.empty())
        return refuse("fontconfig knows no font that can be drawn (install fonts-dejavu-core, for example).");

    // Whether the best font is one of the families named (or a generic one
    // was named, which any font may stand for).
    static const char* const Generic[] = {"sans-serif", "sans", "serif", "monospace", "mono", "cursive",
                                          "fantasy", "system-ui", "emoji", "math"};
    bool found = families.empty();
    for (const std::string& named : families) {
        for (const char* generic : Generic)
            found = found || FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(named.c_str()),
                                                reinterpret_cast<const FcChar8*>(generic)) == 0;
        FcChar8* has = nullptr;
        for (int n = 0; !found && FcPatternGetString(state_->best, FC_FAMILY, n, &has) == FcResultMatch; ++n)
            found = SameFamily(named, reinterpret_cast<const char*>(has));
    }
    if (!found)
        missingFamily_ = families.front();
    return true;
}

bool GreetingFonts::Has(int font, char32_t c) const
{
    // The sign is tested before the cast, so -1, meaning no font yet, gives false instead of a
    // huge index.
    return font >= 0 && size_t(font) < fonts_.size() && FcCharSetHasChar(state_->coverage[size_t(font)], c);
}

int GreetingFonts::FontFor(char32_t c, bool colour) const
{
    int first = -1;
    for (size_t n = 0; n < fonts_.size(); ++n) {
        if (!FcCharSetHasChar(state_->coverage[n], c))
            continue;
        if (!colour || fonts_[n].colour)
            return int(n);
        // Remember the first font that has c but keep looking for a colour one. If fonts 0 and 3
        // have it and only 3 is colour, the answer is 3 with colour and 0 without.
        if (first < 0)
            first = int(n);
    }
    return first;
}

GreetingFont* GreetingFonts::Ready(int index, int pixelSize, std::string* problem)
{
    // at() throws for an index outside the list, a negative one included.
    GreetingFont& font = fonts_.at(size_t(index));
    auto refuse = [&](const std::string& why) -> GreetingFont* {
        if (problem)
            *problem = "Could not use the font \"" + font.file + "\": " + why + ".";
        return nullptr;
    };
    if (!state_->freetype && FT_Init_FreeType(&state_->freetype) != 0)
        return refuse("FreeType could not start");
    if (!font.face) {
        if (FT_New_Face(state_->freetype, font.file.c_str(), font.index, &font.face) != 0) {
            font.face = nullptr;
            return refuse("FreeType cannot open it");
        }
        // fontconfig calls colour bitmap fonts scalable; they are drawn
        // from their bitmaps and scaled.
        font.scalable = FT_IS_SCALABLE(font.face);
        hb_blob_t* blob = hb_blob_create_from_file(font.file.c_str());
        hb_face_t* face = hb_face_create(blob, unsigned(font.index) & 0xFFFFu);
        // The HarfBuzz face holds its own reference to the blob, and the shaper one to the face,
        // so the local references can be dropped here and below.
        hb_blob_destroy(blob);
        font.unitsPerEm = hb_face_get_upem(face);
        const unsigned glyphs = hb_face_get_glyph_count(face);
        font.shaper = hb_font_create(face);
        hb_face_destroy(face);
        if (glyphs == 0 || font.unitsPerEm == 0)
            return refuse("HarfBuzz finds no glyphs in it");
        // Positions come out in font units; they are scaled to pixels as
        // they are used, the same way for outline and bitmap fonts.
        hb_font_set_scale(font.shaper, int(font.unitsPerEm), int(font.unitsPerEm));
        // The upper half counts named instances from 1, with 0 for none, while HarfBuzz counts
        // from 0. Index 0x00020001 is face 1 with HarfBuzz's instance 1.
        if ((unsigned(font.index) >> 16) != 0)
            hb_font_set_var_named_instance(font.shaper, (unsigned(font.index) >> 16) - 1);
    }
    if (font.pixelSize != pixelSize) {
        if (font.scalable) {
            if (FT_Set_Pixel_Sizes(font.face, 0, FT_UInt(pixelSize)) != 0)
                return refuse("FreeType cannot set its size");
        } else {
            // A bitmap font: the smallest strike at least as large, else the
            // largest; the glyphs are scaled from it.
            if (font.face->num_fixed_sizes <= 0)
                return refuse("it has neither outlines nor bitmaps");
            // Sizes are in 1/64 pixel and rounded to whole ones. With strikes 20, 64 and 32 and 30
            // asked for, the choice goes 20, 64, 32; with 100 asked for it stops at 64.
            int chosen = -1;
            for (int n = 0; n < font.face->num_fixed_sizes; ++n) {
                const int size = int((font.face->available_sizes[n].y_ppem + 32) >> 6);
                const int best = chosen < 0 ? 0 : int((font.face->available_sizes[chosen].y_ppem + 32) >> 6);
                if (chosen < 0 || (size >= pixelSize && (best < pixelSize || size < best)) ||
                    (best < pixelSize && size > best))
                    chosen = n;
            }
            if (FT_Select_Size(font.face, chosen) != 0)
                return refuse("FreeType cannot select its bitmaps");
            font.strikeSize = int((font.face->available_sizes[chosen].y_ppem + 32) >> 6);
            if (font.strikeSize <= 0)
                return refuse("its bitmaps have no size");
        }
        // Recorded only after the face took the size, so a failed attempt is tried again on the
        // next call.
        font.pixelSize = pixelSize;
    }
    return &font;
}
