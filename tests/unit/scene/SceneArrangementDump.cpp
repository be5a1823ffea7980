// Builds the scene in a fresh process and prints its starting arrangement,
// so a test can check that every start gives the same picture.
#include <cstdio>
#include <string>

#include "ArrangementText.h"
#include "Scene.h"

namespace {

template <int32_t N>
void AppendLayer(std::string& out, const char* name, const StarLayer<N>& layer)
{
    for (int i = 0; i < N; ++i) {
        const FallingStar& s = layer.stars[i];
        out += ArrangementLine(name, i,
                               {s.basePosition.y, s.basePosition.x, s.basePosition.z, s.particle.colour.z,
                                s.particle.colour.y, s.particle.colour.x, s.particle.halfSize});
    }
}

}  // namespace

int main()
{
    InitScene();
    std::string out;
    AppendLayer(out, "near", TheScene.nearLayer);
    AppendLayer(out, "middle", TheScene.middleLayer);
    AppendLayer(out, "far", TheScene.farLayer);
    for (int i = 0; i < 50; ++i) {
        const TumblingSprite& s = TheScene.sprites[i];
        out += ArrangementLine("sprite", i,
                               {s.position.y, s.position.x, s.halfSize, static_cast<float>(s.axis), s.phase,
                                s.direction});
    }
    std::fputs(out.c_str(), stdout);
    ReleaseScene();
    return 0;
}
