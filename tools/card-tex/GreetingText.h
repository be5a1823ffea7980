// The greeting's text as given on the command line: UTF-8 decoded, split
// into lines, and checked for what cannot be drawn (broken UTF-8, control
// characters). No fonts here.
#pragma once

#include <string>
#include <vector>

struct GreetingText {
    std::vector<std::u32string> lines; // without line breaks; none empty at either end
    std::string utf8;                  // the lines joined by "\n", as drawn
};

// Parse the text. A line feed, a carriage return (alone or before a line
// feed) and the two characters backslash and n each start a new line;
// backslash backslash stands for one backslash, and any other backslash is
// kept as it is. Spaces at either end of a line and empty lines before the
// first and after the last line are dropped. On refusal returns false with
// one sentence in *problem.
bool ParseGreetingText(const std::string& argument, GreetingText& text, std::string* problem);

// "U+0627 (ا)": the code point and, when it is printable, the character.
std::string DescribeCharacter(char32_t c);

std::string EncodeUtf8(char32_t c);
