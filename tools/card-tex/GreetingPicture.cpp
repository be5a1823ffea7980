#include "GreetingPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "GreetingFonts.h"
#include "LineBreaks.h"
#include "LineOrder.h"

namespace {

// The letters' colour (a warm white) and their edge's (a deep night blue),
// which reads over the stars and over the brightest bursts.
constexpr float LetterColour[3] = {1.0f, 0.96f, 0.86f};
constexpr float EdgeColour[3] = {0.05f, 0.03f, 0.12f};
constexpr float EdgeOpacity = 0.85f;
// The edge is the letters' coverage blurred and strengthened, so it is solid
// right at the letters and fades out over three blur radii.
constexpr float EdgeGain = 2.5f;

// Between one line's descent and the next one's ascent, in ems.
constexpr double LineGap = 0.12;

int EdgeRadius(int letterSize)
{
    // Never below 1, so small letters keep an edge too. Letters of 48 pixels give 48 / 14 = 3.43,
    // so a radius of 3.
    return std::max(1, int(std::lround(letterSize / 14.0)));
}

int Margin(int letterSize)
{
    // Three blur passes carry the edge at most three radii beyond the ink; the 2 is spare room. At
    // 48 pixels the margin is 3 * 3 + 2 = 11 on each side.
    return 3 * EdgeRadius(letterSize) + 2;
}

// Characters that have no glyph of their own: joiners, variation
// selectors, direction marks and the like.
bool IsDefaultIgnorable(char32_t c)
{
    return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 ||
           c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

bool IsSpace(char32_t c)
{
    return c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// A stretch of a line in one font, one script and one direction: what
// HarfBuzz shapes in one go.
struct Run {
    // start and length count characters of the whole line, not bytes. An odd level means the run
    // reads right to left.
    size_t start = 0, length = 0;
    int font = -1;
    hb_script_t script = HB_SCRIPT_COMMON;
    uint8_t level = 0;
};

struct LinePlan {
    // Borrowed from the caller: the line has to outlive the plan, because LayOut reads it again
    // for shaping.
    const std::u32string* text = nullptr;
    std::vector<Run> runs;         // in the line's own order
    std::vector<size_t> leftToRight; // runs in the order they stand
};

// Pick each character's font and cut the line into runs. Characters no
// font has are added to missing.
// levels: the line's characters' bidirectional levels, resolved over its
// whole paragraph (a wrapped line keeps its paragraph's direction).
LinePlan PlanLine(const std::u32string& line, const std::vector<uint8_t>& levels, const GreetingFonts& fonts,
                  std::vector<char32_t>& missing)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const size_t n = line.size();
    std::vector<int> fontOf(n, -1);
    int previous = -1;
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = line[i];
        const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
        const bool mark = category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                          category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
        int font = -1;
        if (IsDefaultIgnorable(c))
            font = previous >= 0 ? previous : 0; // never drawn; stays with its neighbour
        else if (mark && fonts.Has(previous, c))
            font = previous; // a mark with its letter
        else if (IsSpace(c) && fonts.Has(previous, c) && !fonts.Colour(previous))
            font = previous; // a space in its words' font (an emoji font's spaces are wide)
        else
            font = fonts.FontFor(c, i + 1 < n && line[i + 1] == 0xFE0F);
        if (font < 0) {
            if (std::find(missing.begin(), missing.end(), c) == missing.end())
                missing.push_back(c);
            font = 0;
        }
        fontOf[i] = font;
        previous = font;
    }

    // Spaces, punctuation and marks belong to the script around them.
    std::vector<hb_script_t> scriptOf(n, HB_SCRIPT_COMMON);
    hb_script_t current = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < n; ++i) {
        const hb_script_t own = hb_unicode_script(unicode, line[i]);
        if (own != HB_SCRIPT_COMMON && own != HB_SCRIPT_INHERITED && own != HB_SCRIPT_UNKNOWN)
            current = own;
        scriptOf[i] = current;
    }
    for (size_t i = n; i-- > 0;) // the ones before the first letter take its script
        if (scriptOf[i] == HB_SCRIPT_COMMON && i + 1 < n)
            scriptOf[i] = scriptOf[i + 1];

    LinePlan plan;
    plan.text = &line;
    for (size_t i = 0; i < n; ++i) {
        if (plan.runs.empty() || plan.runs.back().font != fontOf[i] || plan.runs.back().script != scriptOf[i] ||
            plan.runs.back().level != levels[i]) {
            Run run;
            run.start = i;
            run.font = fontOf[i];
            run.script = scriptOf[i];
            run.level = levels[i];
            plan.runs.push_back(run);
        }
        ++plan.runs.back().length;
    }
    std::vector<uint8_t> runLevels;
    for (const Run& run : plan.runs)
        runLevels.push_back(run.level);
    plan.leftToRight = VisualRunOrder(runLevels);
    return plan;
}

// Shape one run of text into buffer, in font units.
void ShapeRun(hb_buffer_t* buffer, const std::u32string& text, const Run& run, GreetingFont& font)
{
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), int(text.size()),
                        unsigned(run.start), int(run.length));
    hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, run.script);
    hb_buffer_set_language(buffer, hb_language_get_default());
    hb_shape(font.shaper, buffer, nullptr, 0);
}

// One drawn glyph: coverage (one byte a texel) or colour (premultiplied
// RGBA), placed by its top left in the layout's pixels.
struct GlyphImage {
    // RenderGlyph sets left and top relative to the pen and the baseline; LayOut then shifts them
    // to their place in the layout.
    int left = 0, top = 0;
    int width = 0, height = 0;
    bool colour = false;
    std::vector<float> texels; // coverage 0..1, or RGBA premultiplied
};

// A picture of premultiplied RGBA (or a single channel) in floats, sampled
// to another size with a tent filter as wide as the scale asks.
std::vector<float> Rescale(const std::vector<float>& from, int width, int height, int channels, int toWidth,
                           int toHeight)
{
    auto pass = [channels](const std::vector<float>& in, int inLength, int outLength, int lines, bool along) {
        std::vector<float> out(size_t(outLength) * lines * channels, 0.0f);
        const double scale = double(outLength) / inLength;
        // When shrinking, the tent widens so that each source texel still counts; when enlarging,
        // it stays one texel wide on either side, which is linear interpolation.
        const double support = std::max(1.0, 1.0 / scale);
        for (int o = 0; o < outLength; ++o) {
            // Texel centres are matched, not corners. Shrinking 4 texels to 2 gives scale 0.5 and
            // support 2; for o = 0 the centre is 0.5 and the weights are 0.75, 0.75, 0.25 and 0.
            const double centre = (o + 0.5) / scale - 0.5;
            const int first = std::max(0, int(std::floor(centre - support)));
            const int last = std::min(inLength - 1, int(std::ceil(centre + support)));
            double total = 0.0;
            std::vector<double> weights;
            for (int i = first; i <= last; ++i) {
                const double w = std::max(0.0, 1.0 - std::fabs(i - centre) / support);
                weights.push_back(w);
                total += w;
            }
            if (total <= 0.0)
                continue;
            for (int line = 0; line < lines; ++line) {
                for (int c = 0; c < channels; ++c) {
                    double sum = 0.0;
                    for (int i = first; i <= last; ++i) {
                        const size_t at = along ? (size_t(line) * inLength + i) : (size_t(i) * lines + line);
                        sum += weights[size_t(i - first)] * in[at * channels + c];
                    }
                    const size_t to = along ? (size_t(line) * outLength + o) : (size_t(o) * lines + line);
                    // Dividing by the weights actually used keeps the borders at full strength,
                    // where part of the tent lies outside the picture.
                    out[to * channels + c] = float(sum / total);
                }
            }
        }
        return out;
    };
    // Width first, then height: the second pass walks columns of the picture that already has
    // toWidth texels a row, hence toWidth as its number of lines.
    const std::vector<float> across = pass(from, width, toWidth, height, true);
    return pass(across, height, toHeight, toWidth, false);
}

// Render one glyph with FreeType at the font's size (bitmap fonts at their
// strike, then scaled to the letter size).
bool RenderGlyph(GreetingFont& font, unsigned glyph, int letterSize, GlyphImage& image, std::string* problem)
{
    // Colour fonts have to keep their embedded bitmaps, so only the others get FT_LOAD_NO_BITMAP,
    // which makes FreeType draw from the outlines.
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (font.colour)
        flags |= FT_LOAD_COLOR;
    else
        flags |= FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;
    if (FT_Load_Glyph(font.face, glyph, flags) != 0 ||
        (font.face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
         FT_Render_Glyph(font.face->glyph, font.colour ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_LIGHT) != 0)) {
        if (problem)
            *problem = "FreeType could not draw glyph " + std::to_string(glyph) + " of \"" + font.file + "\".";
        return false;
    }
    const FT_GlyphSlot slot = font.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int w = int(bitmap.width), h = int(bitmap.rows);
    image = GlyphImage();
    // A space has no bitmap. That counts as success with empty texels, and LayOut still moves the
    // pen by its advance.
    if (w == 0 || h == 0)
        return true;
    image.colour = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    const int channels = image.colour ? 4 : 1;
    image.texels.assign(size_t(w) * h * channels, 0.0f);
    for (int y = 0; y < h; ++y) {
        // Rows are pitch bytes apart, which can be more than the width needs because of padding.
        const unsigned char* row = bitmap.buffer + long(y) * bitmap.pitch;
        for (int x = 0; x < w; ++x) {
            float* to = &image.texels[(size_t(y) * w + x) * channels];
            switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_GRAY:
                // FreeType's usual 256 grey levels give a divisor of 255, so full coverage comes
                // out as exactly 1.
                to[0] = row[x] / float(bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255);
                break;
            case FT_PIXEL_MODE_MONO:
                // Eight texels to a byte, leftmost in the highest bit: x = 10 is bit 5 of byte 1.
                to[0] = (row[x / 8] >> (7 - x % 8)) & 1 ? 1.0f : 0.0f;
                break;
            case FT_PIXEL_MODE_BGRA: // premultiplied already
                to[0] = row[x * 4 + 2] / 255.0f;
                to[1] = row[x * 4 + 1] / 255.0f;
                to[2] = row[x * 4 + 0] / 255.0f;
                to[3] = row[x * 4 + 3] / 255.0f;
                break;
            default:
                break;
            }
        }
    }
    image.width = w;
    image.height = h;
    image.left = slot->bitmap_left;
    image.top = -slot->bitmap_top; // from the baseline, downwards
    // Only bitmap strikes need this, as outlines were drawn at the letter size already. With a
    // strike of 109 and letters of 48, k is 0.44 and a bitmap 136 wide becomes 60. The offsets are
    // scaled from the slot's own values by the same factor, so the glyph keeps its place on the
    // baseline.
    if (!font.scalable && font.strikeSize != letterSize) {
        const double k = double(letterSize) / font.strikeSize;
        const int toWidth = std::max(1, int(std::lround(w * k))), toHeight = std::max(1, int(std::lround(h * k)));
        image.texels = Rescale(image.texels, w, h, channels, toWidth, toHeight);
        image.width = toWidth;
        image.height = toHeight;
        image.left = int(std::lround(slot->bitmap_left * k));
        image.top = -int(std::lround(slot->bitmap_top * k));
    }
    return true;
}

// What one try at one letter size makes: every glyph placed, and the box
// that the lines and their ink take.
struct Layout {
    std::vector<GlyphImage> glyphs;
    int left = 0, top = 0, right = 0, bottom = 0; // of the ink, in layout pixels, y down
};

bool LayOut(const std::vector<LinePlan>& plans, GreetingFonts& fonts, int letterSize, Layout& layout,
            std::vector<char32_t>& missing, std::vector<int>& used, std::string* problem)
{
    struct Shaped {
        double width = 0.0, ascent = 0.0, descent = 0.0;
        std::vector<GlyphImage> glyphs; // x from the line's start, y from its baseline
    };
    std::vector<Shaped> lines(plans.size());
    std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> buffer(hb_buffer_create(), hb_buffer_destroy);

    auto extents = [&](int index, Shaped& line) -> bool {
        GreetingFont* font = fonts.Ready(index, letterSize, problem);
        if (!font)
            return false;
        hb_font_extents_t e{};
        hb_font_get_h_extents(font->shaper, &e);
        const double toPixels = double(letterSize) / font->unitsPerEm;
        line.ascent = std::max(line.ascent, e.ascender * toPixels);
        line.descent = std::max(line.descent, -e.descender * toPixels);
        return true;
    };

    for (size_t l = 0; l < plans.size(); ++l) {
        const LinePlan& plan = plans[l];
        Shaped& line = lines[l];
        if (plan.runs.empty() && !extents(0, line)) // an empty line keeps its height
            return false;
        const std::u32string& text = *plan.text;
        double pen = 0.0;
        for (size_t r : plan.leftToRight) {
            const Run& run = plan.runs[r];
            GreetingFont* font = fonts.Ready(run.font, letterSize, problem);
            if (!font || !extents(run.font, line))
                return false;
            if (std::find(used.begin(), used.end(), run.font) == used.end())
                used.push_back(run.font);
            ShapeRun(buffer.get(), text, run, *font);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
            const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer.get(), &count);
            const double toPixels = double(letterSize) / font->unitsPerEm;
            for (unsigned g = 0; g < count; ++g) {
                const char32_t c = text[info[g].cluster];
                if (info[g].codepoint == 0 && !IsDefaultIgnorable(c)) {
                    // fontconfig said the font has it, but it has no glyph
                    if (std::find(missing.begin(), missing.end(), c) == missing.end())
                        missing.push_back(c);
                    continue;
                }
                GlyphImage image;
                if (!RenderGlyph(*font, info[g].codepoint, letterSize, image, problem))
                    return false;
                if (!image.texels.empty()) {
                    image.left += int(std::lround(pen + position[g].x_offset * toPixels));
                    image.top -= int(std::lround(position[g].y_offset * toPixels));
                    line.glyphs.push_back(std::move(image));
                }
                pen += position[g].x_advance * toPixels;
            }
        }
        line.width = pen;
    }
    if (!missing.empty())
        return true;

    // Lines centred on one another, baselines a little more than a line's
    // height apart.
    double widest = 0.0;
    for (const Shaped& line : lines)
        widest = std::max(widest, line.width);
    const double gap = LineGap * letterSize;
    double baseline = 0.0;
    layout = Layout();
    for (size_t l = 0; l < lines.size(); ++l) {
        Shaped& line = lines[l];
        if (l == 0) {
            baseline = line.ascent;
        } else {
            baseline += lines[l - 1].descent + gap + line.ascent;
        }
        const int x = int(std::lround((widest - line.width) / 2.0));
        const int y = int(std::lround(baseline));
        for (GlyphImage& glyph : line.glyphs) {
            glyph.left += x;
            glyph.top += y;
            layout.glyphs.push_back(std::move(glyph));
        }
    }
    // The box of the ink itself, which is what is centred in the picture.
    for (size_t n = 0; n < layout.glyphs.size(); ++n) {
        const GlyphImage& glyph = layout.glyphs[n];
        layout.left = n == 0 ? glyph.left : std::min(layout.left, glyph.left);
        layout.top = n == 0 ? glyph.top : std::min(layout.top, glyph.top);
        layout.right = n == 0 ? glyph.left + glyph.width : std::max(layout.right, glyph.left + glyph.width);
        layout.bottom = n == 0 ? glyph.top + glyph.height : std::max(layout.bottom, glyph.top + glyph.height);
    }
    return true;
}

// Each character's advance in ems, its cluster's on its first character
// (what the paragraph is wrapped by; the advances of a shaped run do not
// change with the size).
bool Advances(const LinePlan& plan, GreetingFonts& fonts, int letterSize, std::vector<double>& advances,
              std::string* problem)
{
    const std::u32string& text = *plan.text;
    advances.assign(text.size(), 0.0);
    std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> buffer(hb_buffer_create(), hb_buffer_destroy);
    for (const Run& run : plan.runs) {
        GreetingFont* font = fonts.Ready(run.font, letterSize, problem);
        if (!font)
            return false;
        ShapeRun(buffer.get(), text, run, *font);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer.get(), &count);
        for (unsigned g = 0; g < count; ++g)
            advances[info[g].cluster] += double(position[g].x_advance) / font->unitsPerEm;
    }
    return true;
}

// The first font's shape, in ems: a capital letter's height, the ink of
// one line (ascent and descent) and the step from one line to the next.
struct FontProportions {
    double capital = 0.7, ink = 1.2, lineAdvance = 1.3, averageAdvance = 0.6;
};

bool Proportions(GreetingFonts& fonts, int letterSize, FontProportions& proportions, std::string* problem)
{
    GreetingFont* font = fonts.Ready(0, letterSize, problem);
    if (!font)
        return false;
    hb_font_extents_t e{};
    hb_font_get_h_extents(font->shaper, &e);
    const double em = font->unitsPerEm;
    proportions.ink = (e.ascender - e.descender) / em;
    proportions.lineAdvance = proportions.ink + LineGap;
    hb_codepoint_t glyph = 0;
    hb_glyph_extents_t extents{};
    if (hb_font_get_nominal_glyph(font->shaper, 'H', &glyph) &&
        hb_font_get_glyph_extents(font->shaper, glyph, &extents) && extents.y_bearing > 0)
        proportions.capital = extents.y_bearing / em;
    return true;
}

// About how many characters of the greeting's average width fit on the
// card at the readable size, and in how many lines at most: the best of
// every picture size the greeting could have.
struct Capacity {
    size_t characters = 0, lines = 0;
};

Capacity CardCapacity(const FontProportions& proportions, const GreetingStyle& style)
{
    Capacity best;
    const double readable = ReadableCapitalShare * JudgedScreenHeight;
    for (uint32_t w = NarrowestGreetingPicture; w <= style.widestPicture; w *= 2) {
        for (uint32_t h = 4; h <= HighestGreetingPicture; h *= 2) {
            const int size = std::max(SmallestGreetingLetters,
                                      int(std::ceil(readable / (proportions.capital * ScaleOnCard(w, h)))));
            if (size > style.letterSize)
                continue;
            const double margin = Margin(size);
            const double room = double(h) - 2.0 * margin - proportions.ink * size;
            if (room < 0.0)
                continue;
            const size_t lines = size_t(room / (proportions.lineAdvance * size)) + 1;
            const double across = double(w) - 2.0 * margin - std::ceil(0.1 * size);
            // Lines are cut between words, so a line is about a tenth short of full.
            const size_t perLine = across > 0.0 ? size_t(0.9 * across / (proportions.averageAdvance * size)) : 0;
            if (lines * perLine > best.characters)
                best.characters = lines * perLine;
            best.lines = std::max(best.lines, lines);
        }
    }
    if (best.characters > 50)
        best.characters -= best.characters % 10; // "about"
    return best;
}

uint32_t PowerOfTwoAtLeast(uint32_t n, uint32_t smallest)
{
    // smallest has to be a power of two above zero, since it is only ever doubled: from 4, a need
    // of 130 ends at 256.
    uint32_t p = smallest;
    while (p < n)
        p *= 2;
    return p;
}

// Three box blurs in a row, which is close to a Gaussian; outside the
// picture counts as nothing.
void Blur(std::vector<float>& values, int width, int height, int radius)
{
    std::vector<float> line(size_t(std::max(width, height)));
    auto along = [&](int length, int count, size_t step, size_t next) {
        for (int n = 0; n < count; ++n) {
            float* at = values.data() + size_t(n) * next;
            for (int pass = 0; pass < 3; ++pass) {
                // Each pass reads from this copy, because the loop below overwrites the values it
                // still has to subtract.
                for (int i = 0; i < length; ++i)
                    line[size_t(i)] = at[size_t(i) * step];
                // A running sum over 2 * radius + 1 values, so the cost doesn't grow with the
                // radius. With radius 1, the values 0 3 0 give 1 1 1 after one pass. The divisor
                // stays the full window at the borders too, which is how the outside counts as
                // nothing.
                double sum = 0.0;
                for (int i = 0; i <= radius && i < length; ++i)
                    sum += line[size_t(i)];
                for (int i = 0; i < length; ++i) {
                    at[size_t(i) * step] = float(sum / (2 * radius + 1));
                    if (i + radius + 1 < length)
                        sum += line[size_t(i + radius + 1)];
                    if (i - radius >= 0)
                        sum -= line[size_t(i - radius)];
                }
            }
        }
    };
    // Rows have neighbours 1 apart and start width apart; for columns the two are swapped.
    along(width, height, 1, size_t(width));
    along(height, width, size_t(width), 1);
}

// The Debian package with fonts for c's script: what to install to draw it.
const char* FontPackageFor(char32_t c)
{
    switch (hb_unicode_script(hb_unicode_funcs_get_default(), c)) {
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_HANGUL:
    case HB_SCRIPT_BOPOMOFO:
        return "fonts-noto-cjk";
    default:
        break;
    }
    if ((c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF))
        return "fonts-noto-color-emoji";
    return "fonts-noto-core";
}

// Lists "A, B or C", at most eight, and "and N more".
std::string ListCharacters(const std::vector<char32_t>& characters)
{
    std::string list;
    const size_t shown = std::min<size_t>(characters.size(), 8);
    for (size_t n = 0; n < shown; ++n) {
        if (n != 0)
            list += n + 1 == shown && shown == characters.size() ? " or " : ", ";
        list += DescribeCharacter(characters[n]);
    }
    if (shown < characters.size())
        list += " and " + std::to_string(characters.size() - shown) + " more";
    return list;
}

// What to do about the characters no font has: a code point that is no
// character yet, or one for private use, is only to be left out; for the
// rest, the packages whose fonts have them.
std::string DescribeMissing(const std::vector<char32_t>& missing)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<char32_t> unassigned, privateUse, drawable;
    std::vector<std::string> packages;
    for (char32_t c : missing) {
        const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
        if (category == HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED) {
            unassigned.push_back(c);
        } else if (category == HB_UNICODE_GENERAL_CATEGORY_PRIVATE_USE) {
            privateUse.push_back(c);
        } else {
            drawable.push_back(c);
            const std::string package = FontPackageFor(c);
            if (std::find(packages.begin(), packages.end(), package) == packages.end())
                packages.push_back(package);
        }
    }
    std::vector<std::string> parts;
    if (!drawable.empty()) {
        const bool one = drawable.size() == 1;
        std::string install;
        for (size_t n = 0; n < packages.size(); ++n)
            install += (n == 0 ? "" : n + 1 == packages.size() ? " and " : ", ") + packages[n];
        parts.push_back("no installed font has " + ListCharacters(drawable) + "; install the Debian package" +
                        (packages.size() == 1 ? " " : "s ") + install + ", whose fonts have " +
                        (one ? "it" : "them") + ", or leave " + (one ? "it" : "them") + " out");
    }
    if (!unassigned.empty())
        parts.push_back(ListCharacters(unassigned) + (unassigned.size() == 1 ? " is" : " are") +
                        " not a character (no character has that code point); leave " +
                        (unassigned.size() == 1 ? "it" : "them") + " out");
    if (!privateUse.empty())
        parts.push_back(ListCharacters(privateUse) + (privateUse.size() == 1 ? " is a private-use character" :
                                                                                " are private-use characters") +
                        ", which only a font made for it has; leave " + (privateUse.size() == 1 ? "it" : "them") +
                        " out");
    std::string sentence;
    for (size_t n = 0; n < parts.size(); ++n)
        sentence += (n == 0 ? "" : "; ") + parts[n];
    return sentence + ".";
}

} // namespace

double ScaleOnCard(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return 0.0;
    return std::min(CardGreetingWidthShare * JudgedScreenWidth / width,
                    CardGreetingHeightShare * JudgedScreenHeight / height);
}

std::string TooLongForTheCard(size_t charactersThatFit)
{
    return "This greeting is too long for the card: about " + std::to_string(charactersThatFit) +
           " characters fit.";
}

bool DrawGreeting(const GreetingText& text, const GreetingStyle& style, GreetingResult& result,
                  std::string* problem)
{
    result = GreetingResult();
    GreetingFonts fonts;
    if (!fonts.Open(style.fontPattern, problem))
        return false;

    // Each paragraph (a line as typed) planned whole: its fonts, and its
    // direction, which its wrapped lines keep.
    std::vector<char32_t> missing;
    std::vector<std::vector<uint8_t>> levels;
    std::vector<LinePlan> paragraphs;
    for (const std::u32string& line : text.lines) {
        levels.push_back(ResolveLineLevels(line).levels);
        paragraphs.push_back(PlanLine(line, levels.back(), fonts, missing));
    }
    if (!missing.empty()) {
        if (problem)
            *problem = DescribeMissing(missing);
        return false;
    }
    std::vector<std::vector<double>> advances; // in ems, per character
    for (const LinePlan& plan : paragraphs) {
        advances.emplace_back();
        if (!Advances(plan, fonts, style.letterSize, advances.back(), problem))
            return false;
    }
    FontProportions proportions;
    if (!Proportions(fonts, style.letterSize, proportions, problem))
        return false;
    size_t characters = 0;
    double totalAdvance = 0.0;
    for (size_t p = 0; p < text.lines.size(); ++p) {
        characters += text.lines[p].size();
        for (double a : advances[p])
            totalAdvance += a;
    }
    proportions.averageAdvance = characters ? std::max(0.05, totalAdvance / characters) : 0.5;
    const double readable = ReadableCapitalShare * JudgedScreenHeight; // pixels on the judged screen
    result.smallestCapital = readable;

    // At the asked size, each paragraph wrapped to the picture's width, if
    // that is readable on the card; else as much smaller as it takes for
    // fewer lines to make it so.
    int letterSize = style.letterSize;
    Layout layout;
    std::vector<int> used;
    std::vector<std::u32string> lineTexts;
    uint32_t width = 0, height = 0;
    bool found = false;
    for (; letterSize >= SmallestGreetingLetters && !found; --letterSize) {
        const int margin = Margin(letterSize);
        // The widest picture first; a narrower one has more lines, which on
        // a wide picture can be what makes them readable.
        for (uint32_t pictureWidth = style.widestPicture; pictureWidth >= NarrowestGreetingPicture && !found;
             pictureWidth /= 2) {
            // Room for the letters' ink beyond their advances.
            double limit = double(pictureWidth) - 2.0 * margin - std::ceil(0.1 * letterSize);
            for (int attempt = 0; attempt < 3 && limit > 0.0; ++attempt) {
                lineTexts.clear();
                std::vector<std::vector<uint8_t>> lineLevels;
                double widest = 0.0;
                for (size_t p = 0; p < text.lines.size(); ++p) {
                    const std::u32string& paragraph = text.lines[p];
                    if (paragraph.empty()) {
                        lineTexts.emplace_back();
                        lineLevels.emplace_back();
                        continue;
                    }
                    for (const LineSpan& span : BreakParagraphEvenly(paragraph, advances[p], limit / letterSize)) {
                        lineTexts.push_back(paragraph.substr(span.start, span.end - span.start));
                        lineLevels.emplace_back(levels[p].begin() + long(span.start), levels[p].begin() + long(span.end));
                        double w = 0.0;
                        for (size_t i = span.start; i < span.end; ++i)
                            w += advances[p][i];
                        widest = std::max(widest, w * letterSize);
                    }
                }
                // At least what the picture would be, before any glyph is
                // drawn: most sizes are passed over on this alone.
                const double inkHigh =
                    (0.6 * proportions.ink + (double(lineTexts.size()) - 1.0) * proportions.lineAdvance) * letterSize;
                const uint32_t guessWidth = PowerOfTwoAtLeast(uint32_t(widest) + 2u * uint32_t(margin),
                                                              NarrowestGreetingPicture);
                const uint32_t guessHeight = PowerOfTwoAtLeast(uint32_t(inkHigh) + 2u * uint32_t(margin), 4);
                if (guessHeight > HighestGreetingPicture ||
                    proportions.capital * letterSize * ScaleOnCard(std::min(guessWidth, pictureWidth), guessHeight) <
                        readable)
                    break;

                std::vector<LinePlan> plans;
                for (size_t l = 0; l < lineTexts.size(); ++l)
                    plans.push_back(PlanLine(lineTexts[l], lineLevels[l], fonts, missing));
                used.clear();
                if (!LayOut(plans, fonts, letterSize, layout, missing, used, problem))
                    return false;
                if (!missing.empty()) {
                    if (problem)
                        *problem = DescribeMissing(missing);
                    return false;
                }
                if (layout.glyphs.empty()) {
                    if (problem)
                        *problem = "the greeting has nothing to draw: it holds only characters that have no shape.";
                    return false;
                }
                const uint32_t inkWidth = uint32_t(layout.right - layout.left);
                const uint32_t inkHeight = uint32_t(layout.bottom - layout.top);
                width = PowerOfTwoAtLeast(inkWidth + 2 * uint32_t(margin), NarrowestGreetingPicture);
                height = PowerOfTwoAtLeast(inkHeight + 2 * uint32_t(margin), 4);
                if (width > pictureWidth) { // the ink reaches further than its advances said
                    limit -= double(inkWidth + 2 * uint32_t(margin) - pictureWidth) + 1.0;
                    continue;
                }
                found = height <= HighestGreetingPicture &&
                        proportions.capital * letterSize * ScaleOnCard(width, height) >= readable;
                break;
            }
        }
    }
    if (!found) {
        const Capacity fits = CardCapacity(proportions, style);
        if (problem) {
            *problem = TooLongForTheCard(fits.characters);
            if (text.lines.size() > fits.lines)
                problem->insert(problem->size() - 1, ", in at most " + std::to_string(fits.lines) +
                                                         " lines (it has " + std::to_string(text.lines.size()) + ")");
        }
        return false;
    }
    ++letterSize; // the loop stepped past the size found

    // The ink in the middle of the picture.
    const int offsetX = int((width - uint32_t(layout.right - layout.left)) / 2) - layout.left;
    const int offsetY = int((height - uint32_t(layout.bottom - layout.top)) / 2) - layout.top;
    const size_t texels = size_t(width) * height;
    std::vector<float> ink(texels * 4, 0.0f); // premultiplied RGBA, rows top first
    for (const GlyphImage& glyph : layout.glyphs) {
        for (int y = 0; y < glyph.height; ++y) {
            const int py = glyph.top + offsetY + y;
            if (py < 0 || py >= int(height))
                continue;
            for (int x = 0; x < glyph.width; ++x) {
                const int px = glyph.left + offsetX + x;
                if (px < 0 || px >= int(width))
                    continue;
                float source[4];
                if (glyph.colour) {
                    std::memcpy(source, &glyph.texels[(size_t(y) * glyph.width + x) * 4], sizeof source);
                } else {
                    const float a = glyph.texels[size_t(y) * glyph.width + x];
                    source[0] = LetterColour[0] * a;
                    source[1] = LetterColour[1] * a;
                    source[2] = LetterColour[2] * a;
                    source[3] = a;
                }
                float* to = &ink[(size_t(py) * width + px) * 4];
                for (int c = 0; c < 4; ++c)
                    to[c] = source[c] + to[c] * (1.0f - source[3]);
            }
        }
    }

    std::vector<float> edge(texels);
    for (size_t n = 0; n < texels; ++n)
        edge[n] = ink[n * 4 + 3];
    Blur(edge, int(width), int(height), EdgeRadius(letterSize));

    TexturePicture& picture = result.picture;
    picture.width = width;
    picture.height = height;
    picture.bytesPerTexel = 4;
    picture.texels.reset(new uint8_t[texels * 4]);
    uint32_t left = width, top = height, right = 0, bottom = 0;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = &picture.texels[size_t(height - 1 - y) * width * 4]; // bottom row first
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = size_t(y) * width + x;
            const float* letter = &ink[at * 4];
            const float shade = std::min(1.0f, edge[at] * EdgeGain) * EdgeOpacity * (1.0f - letter[3]);
            const float alpha = letter[3] + shade;
            uint8_t* to = &row[size_t(x) * 4];
            const uint8_t a = uint8_t(std::lround(std::min(1.0f, alpha) * 255.0f));
            to[3] = a;
            for (int c = 0; c < 3; ++c) {
                const float straight = alpha > 0.0f ? (letter[c] + EdgeColour[c] * shade) / alpha : 0.0f;
                to[c] = a == 0 ? 0 : uint8_t(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f));
            }
            if (a != 0) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    if (right > left) {
        result.boxX = left;
        result.boxY = top;
        result.boxWidth = right - left;
        result.boxHeight = bottom - top;
    }
    result.letterSize = letterSize;
    result.lines = lineTexts.size();
    result.capitalOnCard = proportions.capital * letterSize * ScaleOnCard(width, height);
    for (int font : used)
        result.fonts.push_back(fonts.Name(font));
    result.missingFamily = fonts.MissingFamily();
    return true;
}
