// Where a greeting's paragraph is cut into lines no wider than a width:
// after the spaces between words, between any two characters of scripts
// written without spaces (Chinese, Japanese, Thai and the like), and, for a
// word longer than the width on its own, between any two characters that
// are not held together (a letter and its marks, an emoji sequence).
// Widths come from the shaped paragraph, so no font code runs here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One line of a paragraph: its characters [start, end), without the spaces
// it was cut at.
struct LineSpan {
    size_t start = 0, end = 0;
};

// Cut text into as few lines as the greedy rule gives (each line takes as
// much as fits), advances[i] being the width of text[i] (0 for what joins
// its neighbour). A line is never empty: a cluster wider than width stands
// on a line of its own.
std::vector<LineSpan> BreakParagraph(const std::u32string& text, const std::vector<double>& advances, double width);

// As many lines as BreakParagraph gives, as even in width as they can be:
// the narrowest width that still gives that many (a greeting's last line is
// then not one word under a full one).
std::vector<LineSpan> BreakParagraphEvenly(const std::u32string& text, const std::vector<double>& advances,
                                           double width);

// True for a space a line may be cut at.
bool IsBreakingSpace(char32_t c);
