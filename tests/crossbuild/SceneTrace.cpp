// Runs the scene for a few thousand frames of uneven length with a driven
// tick count and prints a digest of its whole state every 250 frames, every
// float by its bit pattern. The native and the 32-bit Windows builds must
// print the same lines: the animation is bit-exact on every build.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Fireworks.h"
#include "Scene.h"

namespace {

struct Digest {
    uint64_t hash = 1469598103934665603ull; // FNV-1a

    void Bytes(const void* data, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash ^= p[i];
            hash *= 1099511628211ull;
        }
    }
    void Float(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Bytes(&bits, sizeof bits);
    }
    void Int(int32_t v) { Bytes(&v, sizeof v); }
    void Vector(const Vec3& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Particle(const TrailParticle& p)
    {
        Vector(p.position);
        Int(p.historyCount);
        for (int32_t i = 0; i < p.historyCount; ++i)
            Vector(p.history[i]);
        Vector(p.colour);
        Float(p.alpha);
        Float(p.halfSize);
    }
        void Layer(const StarLayer& layer)
    {
        for (const FallingStar& star : layer) {
            Particle(star.particle);
            Vector(star.basePosition);
            Float(star.wobble);
        }
    }
};

uint64_t SceneDigest(const Scene& TheScene)
{
    Digest d;
    d.Float(TheScene.SceneTime);
    for (const StarLayer& layer : TheScene.layers)
        d.Layer(layer);
    for (const TumblingSprite& s : TheScene.sprites) {
        d.Vector(s.position);
        d.Float(s.halfSize);
        d.Int(s.axis);
        d.Float(s.phase);
        d.Float(s.direction);
    }
    d.Int(static_cast<int32_t>(TheScene.bursts.size()));
    for (const FireworkBurst& b : TheScene.bursts) {
        d.Vector(b.centre);
        d.Float(b.age);
        d.Int(b.alive ? 1 : 0);
        for (const Spark& s : b.sparks) {
            d.Particle(s.particle);
            d.Vector(s.velocity);
        }
    }
    return d.hash;
}

} // namespace

Scene TheScene;

int main()
{
    uint32_t tick = 4294960000u; // wraps a few seconds in
    TheScene.LastBurstTick = tick;
    InitScene(TheScene);
    // Frame times from 4 ms to about 40 ms, the way a real run wobbles,
    // plus the odd long pause.
    for (int frame = 1; frame <= 3000; ++frame) {
        float frameDelta = static_cast<float>(0.004 + 0.036 * ((frame * 7919) % 1000) / 1000.0);
        if (frame % 997 == 0)
            frameDelta = 2.5f;
        UpdateScene(TheScene, frameDelta, tick);
        tick += static_cast<uint32_t>(frameDelta * 1000.0f);
        if (frame % 250 == 0)
            std::printf("frame %d %016llx bursts %u\n", frame, static_cast<unsigned long long>(SceneDigest(TheScene)),
                        static_cast<unsigned>(TheScene.bursts.size()));
    }
    ReleaseScene(TheScene);
    return 0;
}
