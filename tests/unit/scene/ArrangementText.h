// One line of text per star and sprite of the starting arrangement, with
// every float as its bit pattern, so two runs can be compared bit for bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

inline std::string ArrangementLine(const char* group, int index, std::initializer_list<float> values)
{
    std::string line = group;
    line += ' ' + std::to_string(index);
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        char hex[16];
        std::snprintf(hex, sizeof hex, " %08x", static_cast<unsigned>(bits));
        line += hex;
    }
    return line + '\n';
}
