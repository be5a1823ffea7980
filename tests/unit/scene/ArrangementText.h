// The scene's arrangement as text: one line per star and sprite, every float
// as its bit pattern, so two arrangements compare bit for bit and a committed
// copy (starting-arrangement.txt) can be read line by line. A star's line is
// y, x, z, blue, green, red, half-size, in the order they are drawn; a
// sprite's is y, x, half-size, axis, phase, direction.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Scene.h"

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

void AppendLayerText(std::string& out, const char* name, const StarLayer& layer)
{
    for (int i = 0; i < layer.row.count; ++i) {
        const FallingStar& s = layer.stars[i];
        out += ArrangementLine(name, i,
                               {s.basePosition.y, s.basePosition.x, s.basePosition.z, s.particle.colour.z,
                                s.particle.colour.y, s.particle.colour.x, s.particle.halfSize});
    }
}

// The scene's stars (near, middle, far) and sprites, 225 lines.
inline std::string ArrangementText(const Scene& scene)
{
    std::string out;
    AppendLayerText(out, "near", scene.nearLayer());
    AppendLayerText(out, "middle", scene.middleLayer());
    AppendLayerText(out, "far", scene.farLayer());
    for (int i = 0; i < 50; ++i) {
        const TumblingSprite& s = scene.sprites[i];
        out += ArrangementLine("sprite", i,
                               {s.position.y, s.position.x, s.halfSize, static_cast<float>(s.axis), s.phase,
                                s.direction});
    }
    return out;
}
