// The sender's greeting as the window's title: Greeting.txt beside the
// greeting's picture holds the text that was drawn into it, and its lines
// joined by " · " (empty lines left out, as the page joins them) become the
// title. Whatever cannot be a title gives none, and the card keeps its own.
#pragma once

#include <cstdint>
#include <string>

// The file beside the greeting's picture that holds its text.
constexpr const char* GreetingTextFile = "Greeting.txt";

// What Greeting.txt may be: a regular file of at most this many bytes.
constexpr uint64_t GreetingTextLimit = 4096;

// The title of a greeting's text: "" when the text is not UTF-8, holds a
// control character other than a line break, or is blank. The marks that
// turn the direction of text around (U+202A-U+202E, U+2066-U+2069) are left
// out: the picture was drawn without them, and the title would read reversed.
std::string GreetingTitle(const std::string& text);

// The title of the greeting text file at path: "" unless it is a regular
// file (not a link, a folder or a pipe) of at most GreetingTextLimit bytes
// whose text gives a title.
std::string ReadGreetingTitle(const std::string& path);
