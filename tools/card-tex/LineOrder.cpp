/*
 * Finds the direction of each character in a line that may mix scripts, and the left-to-right
 * order in which its runs are placed. It is a reduced form of the Unicode bidirectional algorithm
 * with levels 0 to 2, where odd means right to left. ResolveLineLevels classifies characters with
 * HarfBuzz's Unicode data and settles numbers, then neutrals, in place. The caller cuts the line
 * into runs and passes one level per run to VisualRunOrder.
 */
#include "LineOrder.h"

#include <algorithm>

#include <hb.h>

namespace {

// Mark lasts only until ResolveLineLevels gives it the kind before it; the later passes never meet
// one.
enum Kind : uint8_t { Left, Right, Number, Neutral, Mark };

Kind KindOf(char32_t c, hb_unicode_funcs_t* unicode)
{
    if (c == 0x200E)
        return Left; // left-to-right mark
    if (c == 0x200F || c == 0x061C)
        return Right; // right-to-left and Arabic letter marks
    if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
        return Mark; // joiners and variation selectors stay with what they follow
    const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
    if (category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
        category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK)
        return Mark;
    if (category == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER)
        return Number;
    const hb_script_t script = hb_unicode_script(unicode, c);
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN)
        return Neutral;
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL ? Right : Left;
}

} // namespace

LineLevels ResolveLineLevels(const std::u32string& line)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const size_t n = line.size();
    std::vector<Kind> kinds(n);
    for (size_t i = 0; i < n; ++i) {
        kinds[i] = KindOf(line[i], unicode);
        // The previous entry is already resolved, so a chain of marks all take the kind of the
        // base.
        if (kinds[i] == Mark) // a mark is of its base's kind
            kinds[i] = i == 0 ? Neutral : kinds[i - 1];
    }

    LineLevels result;
    for (Kind k : kinds)
        if (k == Left || k == Right) {
            result.rightToLeft = k == Right;
            break;
        }
    const Kind base = result.rightToLeft ? Right : Left;

    // Digits after left-to-right letters (or at the start of a left-to-right
    // line) are simply left to right.
    Kind lastStrong = base;
    // Runs before the neutral pass, which counts a remaining Number as Right. In a left-to-right
    // line "abc 12" the digits turn Left here, so the space between becomes Left too.
    for (size_t i = 0; i < n; ++i) {
        if (kinds[i] == Left || kinds[i] == Right)
            lastStrong = kinds[i];
        else if (kinds[i] == Number && lastStrong == Left)
            kinds[i] = Left;
    }

    // Spaces and punctuation between two of the same direction take it
    // (digits count as right to left here); otherwise the line's.
    for (size_t i = 0; i < n;) {
        if (kinds[i] != Neutral) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && kinds[end] == Neutral)
            ++end;
        const Kind before = i == 0 ? base : kinds[i - 1] == Left ? Left : Right;
        const Kind after = end == n ? base : kinds[end] == Left ? Left : Right;
        const Kind resolved = before == after ? before : base;
        for (size_t k = i; k < end; ++k)
            kinds[k] = resolved;
        i = end;
    }

    // Left-to-right text inside a right-to-left line gets 2, as do digits after right-to-left
    // letters in either kind of line: above the level 1 around them, yet even.
    result.levels.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (!result.rightToLeft)
            result.levels[i] = kinds[i] == Left ? 0 : kinds[i] == Right ? 1 : 2;
        else
            result.levels[i] = kinds[i] == Right ? 1 : 2;
    }
    return result;
}

// Returns run indices from left to right. Characters inside a run are not reordered.
std::vector<size_t> VisualRunOrder(const std::vector<uint8_t>& runLevels)
{
    std::vector<size_t> order(runLevels.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (runLevels.empty())
        return order;
    uint8_t highest = 0, lowestOdd = 255;
    for (uint8_t level : runLevels) {
        highest = std::max(highest, level);
        if (level % 2 == 1)
            lowestOdd = std::min(lowestOdd, level);
    }
    // Reverses stretches from the highest level down to the lowest odd one. Levels 1, 2, 2 give 0,
    // 2, 1 at level 2 and then 1, 2, 0 at level 1: the two left-to-right runs are back in reading
    // order, left of the first. Without an odd level lowestOdd stays 255 and nothing moves.
    for (int level = highest; level >= int(lowestOdd) && level >= 1; --level) {
        for (size_t i = 0; i < order.size();) {
            if (runLevels[order[i]] < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < order.size() && runLevels[order[end]] >= level)
                ++end;
            std::reverse(order.begin() + long(i), order.begin() + long(end));
            i = end;
        }
    }
    return order;
}
