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

void SpawnStar(const StarLayerRow& row, FallingStar& star)
{
    // Separate statements: y is drawn before x, and blue before red.
    const float y = RandomInRange(-row.halfHeight, row.halfHeight);
    const float x = RandomInRange(-row.halfWidth, row.halfWidth);
    star.basePosition = Vec3(x, y, row.depth);
    star.wobble = 0.0f;
    star.particle.Init(1, star.basePosition);
    star.particle.SetAlpha(1.0f);
    PickStarColourAndSize(star);
}

void RespawnStar(const StarLayerRow& row, FallingStar& star)
{
    const float x = RandomInRange(-row.halfWidth, row.halfWidth);
    star.basePosition = Vec3(x, row.halfHeight, row.depth);
    star.particle.ClearHistory();
    PickStarColourAndSize(star);
}

void InitLayer(StarLayer& layer)
{
    for (FallingStar& star : layer) {
        SpawnStar(layer.row, star);
    }
}

void UpdateLayer(StarLayer& layer, float fallStep, float sceneTime)
{
    const StarLayerRow& row = layer.row;
    for (int32_t i = 0; i < row.count; ++i) {
        FallingStar& star = layer.stars[i];
        star.basePosition.y = star.basePosition.y - fallStep;
        if (row.wobbles) {
            // Phase steps by half a radian per star index; computed in double
            // and rounded once.
            star.wobble = static_cast<float>(
                0.1 * std::sin(0.5 * static_cast<double>(i) + static_cast<double>(sceneTime)));
        }
        if (star.basePosition.y < -row.halfHeight) {
            RespawnStar(row, star);
        }
        star.particle.MoveTo(Vec3(star.basePosition.x + star.wobble, star.basePosition.y,
                                  star.basePosition.z));
    }
}

void DrawLayer(const StarLayer& layer, const BillboardAxes& axes)
{
    for (const FallingStar& star : layer) {
        star.particle.Draw(axes);
    }
}

void ReleaseLayer(StarLayer& layer)
{
    for (FallingStar& star : layer) {
        star.particle.ReleaseHistory();
    }
}
