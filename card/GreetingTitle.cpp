// Greeting.txt comes with a card from someone else, so it is read as a
// plain file only, never through a link, and never more of it than a
// greeting can be.
#include "GreetingTitle.h"

#include <cstdio>

#include "RegularFile.h"

namespace {

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point starting at text[at], advancing at; false for a sequence
// that is not UTF-8 (overlong, a surrogate, above U+10FFFF, cut short).
bool NextCodePoint(const std::string& text, size_t& at, uint32_t& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t extra = 0;
    uint32_t smallest = 0;
    if (lead < 0x80) {
        codePoint = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        codePoint = lead & 0x1Fu;
        extra = 1;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        codePoint = lead & 0x0Fu;
        extra = 2;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        codePoint = lead & 0x07u;
        extra = 3;
        smallest = 0x10000;
    } else {
        return false;
    }
    if (text.size() - at - 1 < extra)
        return false;
    for (size_t i = 1; i <= extra; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if (!Continuation(next))
            return false;
        codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return false;
    at += 1 + extra;
    return true;
}

bool TurnsDirection(uint32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

bool IsControl(uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

std::string GreetingTitle(const std::string& text)
{
    std::string title, line;
    bool anyLine = false;
    bool anythingToRead = false; // other than spaces
    const auto endLine = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            title += anyLine ? " \xC2\xB7 " : "";
            title += line;
            anyLine = true;
        }
        line.clear();
    };
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        uint32_t c = 0;
        if (!NextCodePoint(text, at, c))
            return {};
        if (c == '\n') {
            endLine();
            continue;
        }
        // A carriage return only as a Windows line end.
        if (c == '\r' && (at == text.size() || text[at] == '\n')) {
            line += '\r';
            continue;
        }
        if (IsControl(c))
            return {};
        if (TurnsDirection(c))
            continue;
        line.append(text, start, at - start);
        anythingToRead = anythingToRead || c != ' ';
    }
    endLine();
    return anythingToRead ? title : std::string();
}

std::string ReadGreetingTitle(const std::string& path)
{
    const ReadableFile opened = OpenReadableFile(path.c_str(), FileLinks::Refuse);
    if (!opened.file)
        return {};
    std::string text;
    if (opened.length <= GreetingTextLimit) {
        // One byte more than allowed, in case the file grew since it was measured.
        text.resize(size_t(GreetingTextLimit) + 1);
        text.resize(std::fread(&text[0], 1, text.size(), opened.file));
    }
    const bool whole = !std::ferror(opened.file) && text.size() <= GreetingTextLimit && text.size() == opened.length;
    std::fclose(opened.file);
    return whole ? GreetingTitle(text) : std::string();
}
