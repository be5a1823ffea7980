// The order of a greeting's line on the page: which characters run right to
// left, and in what order the runs stand from left to right. A small form of
// the Unicode bidirectional algorithm, enough for a line of greeting: the
// line's direction is that of its first strong letter, letters of Arabic,
// Hebrew and other right-to-left scripts run right to left, digits left to
// right, and spaces and punctuation take the direction of the letters on
// both sides (else the line's). Explicit embeddings and bracket pairs are
// not honoured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LineLevels {
    bool rightToLeft = false;    // the line's own direction
    std::vector<uint8_t> levels; // per character: even runs left to right, odd right to left
};

LineLevels ResolveLineLevels(const std::u32string& line);

// The order, left to right, in which runs of the given levels stand (rule L2:
// from the highest level down to the lowest odd one, every stretch of runs
// at that level or higher is reversed).
std::vector<size_t> VisualRunOrder(const std::vector<uint8_t>& runLevels);
