// The few numeric pieces the synthesiser is built from, written with plain
// IEEE additions, multiplications and divisions only: no libm call, whose
// last bit differs between the C libraries of the native, Windows and
// WebAssembly builds, so every build computes the same samples.
#pragma once

#include <cstdint>
#include <cstring>

// sin(2 pi phase) for a phase in [0, 1), to about 1e-4: a quarter wave as an
// odd polynomial in q = 4 phase folded into [-1, 1].
inline float SineOfPhase(float phase)
{
    float q = 4.0f * phase;
    if (q > 1.0f && q <= 3.0f)
        q = 2.0f - q;
    else if (q > 3.0f)
        q = q - 4.0f;
    const float q2 = q * q;
    return q * (1.5707963f + q2 * (-0.6459640f + q2 * (0.0796926f + q2 * -0.0046817f)));
}

// Keeps an oscillator's phase in [0, 1).
inline float NextPhase(float phase, float increment)
{
    phase = phase + increment;
    if (phase >= 1.0f)
        phase = phase - 1.0f;
    return phase;
}

// A small generator of the synthesiser's own (xorshift32), never the
// scene's random sequence.
struct SoundNoise {
    uint32_t state = 0x9e3779b9u;

    uint32_t Next()
    {
        uint32_t x = state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        state = x;
        return x;
    }
    // -1 .. 1
    float Signed() { return static_cast<float>(static_cast<int32_t>(Next())) * (1.0f / 2147483648.0f); }
    // 0 .. 1
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
};

// FNV-1a over a float's bit pattern: a burst's own values make its seed.
inline uint32_t HashFloat(uint32_t hash, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        hash ^= (bits >> (8 * i)) & 0xffu;
        hash *= 16777619u;
    }
    return hash;
}
