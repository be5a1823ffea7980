#include "LineBreaks.h"

#include <hb.h>

namespace {

bool WrittenWithoutSpaces(hb_script_t script)
{
    switch (script) {
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_BOPOMOFO:
    case HB_SCRIPT_YI:
    case HB_SCRIPT_THAI:
    case HB_SCRIPT_LAO:
    case HB_SCRIPT_KHMER:
    case HB_SCRIPT_MYANMAR:
    case HB_SCRIPT_TIBETAN:
        return true;
    default:
        return false;
    }
}

bool IsRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Whether c stays with the character before it: marks, joiners, variation
// selectors, emoji modifiers and tags, what follows a zero-width joiner, and
// the second of a pair of regional indicators (a flag).
bool HeldToThePrevious(const std::u32string& text, size_t i, hb_unicode_funcs_t* unicode)
{
    const char32_t c = text[i], before = text[i - 1];
    const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
    if (category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
        category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
        category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || category == HB_UNICODE_GENERAL_CATEGORY_FORMAT)
        return true;
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE0FFF) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
        before == 0x200D || hb_unicode_general_category(unicode, before) == HB_UNICODE_GENERAL_CATEGORY_FORMAT)
        return true;
    if (IsRegionalIndicator(c) && IsRegionalIndicator(before)) {
        size_t run = 0;
        for (size_t k = i; k-- > 0 && IsRegionalIndicator(text[k]);)
            ++run;
        return run % 2 == 1;
    }
    return false;
}

// Punctuation that closes (a full stop, a closing bracket) is not put at a
// line's start, nor what opens at a line's end.
bool Closes(hb_unicode_general_category_t category)
{
    return category == HB_UNICODE_GENERAL_CATEGORY_CLOSE_PUNCTUATION ||
           category == HB_UNICODE_GENERAL_CATEGORY_FINAL_PUNCTUATION ||
           category == HB_UNICODE_GENERAL_CATEGORY_OTHER_PUNCTUATION;
}

bool Opens(hb_unicode_general_category_t category)
{
    return category == HB_UNICODE_GENERAL_CATEGORY_OPEN_PUNCTUATION ||
           category == HB_UNICODE_GENERAL_CATEGORY_INITIAL_PUNCTUATION;
}

} // namespace

bool IsBreakingSpace(char32_t c)
{
    return c == ' ' || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) ||
           c == 0x205F || c == 0x3000;
}

std::vector<LineSpan> BreakParagraph(const std::u32string& text, const std::vector<double>& advances, double width)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const size_t n = text.size();
    // breakBefore[i]: a line may start at i (after spaces, or between
    // characters of scripts without spaces); clusterStart[i]: i starts a
    // cluster, where a word too long for a line may be cut.
    std::vector<bool> breakBefore(n, false), clusterStart(n, true);
    for (size_t i = 1; i < n; ++i) {
        clusterStart[i] = !HeldToThePrevious(text, i, unicode);
        if (!clusterStart[i] || IsBreakingSpace(text[i]))
            continue;
        if (IsBreakingSpace(text[i - 1])) {
            breakBefore[i] = true;
            continue;
        }
        // The character before i, skipping what is held to its base.
        size_t base = i - 1;
        while (base > 0 && !clusterStart[base])
            --base;
        breakBefore[i] = (WrittenWithoutSpaces(hb_unicode_script(unicode, text[i])) ||
                          WrittenWithoutSpaces(hb_unicode_script(unicode, text[base]))) &&
                         !Closes(hb_unicode_general_category(unicode, text[i])) &&
                         !Opens(hb_unicode_general_category(unicode, text[base]));
    }

    std::vector<LineSpan> lines;
    size_t start = 0;
    while (start < n) {
        while (start < n && IsBreakingSpace(text[start]))
            ++start;
        if (start == n)
            break;
        double used = 0.0;
        size_t cut = n, lastBreak = start, lastCluster = start;
        for (size_t i = start; i < n; ++i) {
            if (i > start && breakBefore[i])
                lastBreak = i;
            if (i > start && clusterStart[i])
                lastCluster = i;
            // Spaces may stand past the width: they end the line unseen.
            if (!IsBreakingSpace(text[i]) && used + advances[i] > width && i > start) {
                if (lastBreak > start)
                    cut = lastBreak;
                else if (clusterStart[i])
                    cut = i;
                else if (lastCluster > start)
                    cut = lastCluster;
                else {
                    used += advances[i]; // one cluster wider than the line: it stands alone
                    continue;
                }
                break;
            }
            used += advances[i];
        }
        size_t end = cut;
        while (end > start && IsBreakingSpace(text[end - 1]))
            --end;
        lines.push_back({start, end});
        start = cut;
    }
    return lines;
}

std::vector<LineSpan> BreakParagraphEvenly(const std::u32string& text, const std::vector<double>& advances,
                                           double width)
{
    std::vector<LineSpan> best = BreakParagraph(text, advances, width);
    if (best.size() < 2)
        return best;
    double fits = width, tooNarrow = 0.0;
    for (int step = 0; step < 16 && fits - tooNarrow > 1e-3 * width; ++step) {
        const double middle = (fits + tooNarrow) / 2.0;
        std::vector<LineSpan> tried = BreakParagraph(text, advances, middle);
        if (tried.size() == best.size()) {
            best = std::move(tried);
            fits = middle;
        } else {
            tooNarrow = middle;
        }
    }
    return best;
}
