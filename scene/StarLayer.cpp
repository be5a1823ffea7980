// Falling star layers. Each star falls by the frame's step, the near layer
// sways sideways with the scene clock, and a star below its box re-enters at
// the top edge in the same update. The draw orders fix the starting picture.
#include "StarLayer.h"

#include <cmath>

#include "Random.h"

namespace {

// Picks colour and size from the random sequence, the same way at the start
// and at every re-entry: blue first, red last, then the half-size.
void PickStarColourAndSize(FallingStar& star)
{
    const float blue = RandomInRange(0.1f, 1.0f);
    const float green = RandomInRange(0.1f, 1.0f);
    const float red = RandomInRange(0.1f, 1.0f);
    star.particle.SetColour(Vec3(red, green, blue));
    star.particle.SetHalfSize(RandomInRange(0.025f, 0.1f));
}

} // namespace

template <int32_t Count>
void SpawnStar(const StarLayer<Count>& layer, FallingStar& star)
{
    // Separate statements: y is drawn before x, and blue before red.
    const float y = RandomInRange(-layer.halfHeight, layer.halfHeight);
    const float x = RandomInRange(-layer.halfWidth, layer.halfWidth);
    star.basePosition = Vec3(x, y, layer.depth);
    star.wobble = 0.0f;
    star.particle.Init(1, star.basePosition);
    star.particle.SetAlpha(1.0f);
    PickStarColourAndSize(star);
}

template <int32_t Count>
void RespawnStar(const StarLayer<Count>& layer, FallingStar& star)
{
    const float x = RandomInRange(-layer.halfWidth, layer.halfWidth);
    star.basePosition = Vec3(x, layer.halfHeight, layer.depth);
    star.particle.ClearHistory();
    PickStarColourAndSize(star);
}

template <int32_t Count>
void InitLayer(StarLayer<Count>& layer)
{
    for (int32_t i = 0; i < Count; ++i) {
        SpawnStar(layer, layer.stars[i]);
    }
}

template <int32_t Count>
void UpdateLayer(StarLayer<Count>& layer, float fallStep, float sceneTime)
{
    for (int32_t i = 0; i < Count; ++i) {
        FallingStar& star = layer.stars[i];
        star.basePosition.y = star.basePosition.y - fallStep;
        if (layer.wobbles) {
            // Phase steps by half a radian per star index; computed in double
            // and rounded once.
            star.wobble = static_cast<float>(
                0.1 * std::sin(0.5 * static_cast<double>(i) + static_cast<double>(sceneTime)));
        }
        if (star.basePosition.y < -layer.halfHeight) {
            RespawnStar(layer, star);
        }
        star.particle.MoveTo(Vec3(star.basePosition.x + star.wobble, star.basePosition.y,
                                  star.basePosition.z));
    }
}

template <int32_t Count>
void DrawLayer(const StarLayer<Count>& layer, const BillboardAxes& axes)
{
    for (int32_t i = 0; i < Count; ++i) {
        layer.stars[i].particle.Draw(axes);
    }
}

template <int32_t Count>
void ReleaseLayer(StarLayer<Count>& layer)
{
    for (int32_t i = 0; i < Count; ++i) {
        layer.stars[i].particle.ReleaseHistory();
    }
}

#define CARD_STAR_LAYER_BUILD(N)                                             \
    template void InitLayer<N>(StarLayer<N>&);                               \
    template void UpdateLayer<N>(StarLayer<N>&, float, float);               \
    template void DrawLayer<N>(const StarLayer<N>&, const BillboardAxes&);   \
    template void ReleaseLayer<N>(StarLayer<N>&);                            \
    template void SpawnStar<N>(const StarLayer<N>&, FallingStar&);           \
    template void RespawnStar<N>(const StarLayer<N>&, FallingStar&);
CARD_STAR_LAYER_BUILD(100)
CARD_STAR_LAYER_BUILD(50)
CARD_STAR_LAYER_BUILD(25)
