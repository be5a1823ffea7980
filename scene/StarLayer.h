// The three parallax layers of falling, trailing stars. A layer is a fixed
// array of stars inside a box at one depth; a star that falls out of the
// bottom re-enters at the top with a fresh x, colour and size.
#pragma once

#include <cstdint>

#include "TrailParticle.h"
#include "Vec3.h"

struct FallingStar {
    TrailParticle particle;
    Vec3 basePosition;
    float wobble = 0.0f;  // sideways sway, added to basePosition.x when moving
};

// Count stars and the layer's constant box. The box parameters are given by
// the Scene when it declares the layer; the stars start empty.
template <int32_t Count>
struct StarLayer {
    static constexpr int32_t count = Count;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float depth = 0.0f;
    bool wobbles = false;
    FallingStar stars[Count];
};

template <int32_t Count> void InitLayer(StarLayer<Count>& layer);
template <int32_t Count> void UpdateLayer(StarLayer<Count>& layer, float fallStep, float sceneTime);
template <int32_t Count> void DrawLayer(const StarLayer<Count>& layer, const BillboardAxes& axes);
template <int32_t Count> void ReleaseLayer(StarLayer<Count>& layer);
// Six draws: y, x, blue, green, red, half-size.
template <int32_t Count> void SpawnStar(const StarLayer<Count>& layer, FallingStar& star);
// Five draws: x, blue, green, red, half-size; re-enters at the top edge.
template <int32_t Count> void RespawnStar(const StarLayer<Count>& layer, FallingStar& star);

// The three sizes the Scene uses are built in StarLayer.cpp.
#define CARD_STAR_LAYER_EXTERN(N)                                                   \
    extern template void InitLayer<N>(StarLayer<N>&);                               \
    extern template void UpdateLayer<N>(StarLayer<N>&, float, float);               \
    extern template void DrawLayer<N>(const StarLayer<N>&, const BillboardAxes&);   \
    extern template void ReleaseLayer<N>(StarLayer<N>&);                            \
    extern template void SpawnStar<N>(const StarLayer<N>&, FallingStar&);           \
    extern template void RespawnStar<N>(const StarLayer<N>&, FallingStar&);
CARD_STAR_LAYER_EXTERN(100)
CARD_STAR_LAYER_EXTERN(50)
CARD_STAR_LAYER_EXTERN(25)
#undef CARD_STAR_LAYER_EXTERN
