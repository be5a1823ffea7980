/*
 * Turns the raw greeting argument into trimmed lines of code points plus one UTF-8 string rebuilt
 * from them. The bytes pass through strict decoding, then a single scan that splits lines,
 * resolves backslash pairs and refuses control characters, then trimming. Nothing is stored in the
 * caller's GreetingText until all checks have passed, and a refusal resets it to empty. Because
 * utf8 is encoded back from the finished lines, the two fields always describe the same text.
 */
#include "GreetingText.h"

#include <cstdio>

namespace {

// Decode strict UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF). False at the first bad byte, with its offset.
bool DecodeUtf8(const std::string& in, std::u32string& out, size_t& badAt)
{
    // Bytes are read as unsigned, since a plain char may be signed and the range tests on lead
    // bytes would then miss everything above 0x7F.
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        char32_t c = 0;
        size_t more = 0;
        // The smallest code point that needs this sequence length. E0 80 80 has a valid shape but
        // decodes to 0, below 0x800, so the check after the loop refuses it as overlong.
        char32_t least = 0;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F, more = 1, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F, more = 2, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07, more = 3, least = 0x10000;
        } else {
            badAt = i;
            return false;
        }
        for (size_t k = 1; k <= more; ++k) {
            // A sequence cut off by the end of the string fails here before it is read. The offset
            // reported is that of the lead byte, not of the byte that broke the sequence.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                badAt = i;
                return false;
            }
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            badAt = i;
            return false;
        }
        out.push_back(c);
        i += more + 1;
    }
    return true;
}

bool IsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A tab is absent because the parser refuses it as a control character before any line is trimmed.
bool IsSpace(char32_t c)
{
    return c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::u32string Trimmed(const std::u32string& line)
{
    size_t from = 0, to = line.size();
    while (from < to && IsSpace(line[from]))
        ++from;
    while (to > from && IsSpace(line[to - 1]))
        --to;
    return line.substr(from, to - from);
}

} // namespace

// Does no checking of its own, so a surrogate would be encoded as it stands. U+0627 takes the
// two-byte branch: 0x627 >> 6 is 0x18, giving D8, and the low six bits 0x27 give A7.
std::string EncodeUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

std::string DescribeCharacter(char32_t c)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
    if (IsControl(c) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return code; // would move or break the message itself
    return std::string(code) + " (" + EncodeUtf8(c) + ")";
}

bool ParseGreetingText(const std::string& argument, GreetingText& text, std::string* problem)
{
    auto refuse = [&](const std::string& sentence) {
        if (problem)
            *problem = sentence;
        text = GreetingText();
        return false;
    };
    std::u32string decoded;
    size_t badAt = 0;
    if (!DecodeUtf8(argument, decoded, badAt))
        return refuse("the greeting is not valid UTF-8 (at byte " + std::to_string(badAt + 1) + ").");

    // Starts with one empty line so that lines.back() is valid for the first character.
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < decoded.size(); ++i) {
        const char32_t c = decoded[i];
        if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029) {
            if (c == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else if (c == '\\' && i + 1 < decoded.size() && decoded[i + 1] == 'n') {
            ++i;
            lines.emplace_back();
        } else if (c == '\\' && i + 1 < decoded.size() && decoded[i + 1] == '\\') {
            ++i;
            lines.back() += U'\\';
        } else if (IsControl(c)) {
            return refuse("the greeting holds the control character " + DescribeCharacter(c) +
                          ", which cannot be drawn.");
        } else {
            lines.back() += c;
        }
    }
    // Trimming comes before the search for empty lines, so a first or last line of spaces alone is
    // dropped too. Empty lines between others stay.
    for (std::u32string& line : lines)
        line = Trimmed(line);
    size_t first = 0, last = lines.size();
    while (first < last && lines[first].empty())
        ++first;
    while (last > first && lines[last - 1].empty())
        --last;
    if (first == last)
        return refuse("the greeting is empty.");

    text.lines.assign(lines.begin() + long(first), lines.begin() + long(last));
    text.utf8.clear();
    for (size_t n = 0; n < text.lines.size(); ++n) {
        if (n != 0)
            text.utf8 += '\n';
        for (char32_t c : text.lines[n])
            text.utf8 += EncodeUtf8(c);
    }
    return true;
}
