// Plays the synthesiser through a scripted run (a burst every 800 ms at
// places and colours across the card, the tune under them, the sound
// switched off and on, buffers of uneven sizes) and prints a digest of
// every second's samples, every float by its bit pattern. The native, the
// 32-bit Windows and the WebAssembly builds must print the same lines.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Synth.h"

namespace {

uint64_t Fnv(uint64_t hash, const float* samples, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &samples[i], sizeof bits);
        for (int b = 0; b < 4; ++b) {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

void Run(SoundChoice choice, int32_t seconds)
{
    Synth synth;
    StartSynth(synth, choice);
    std::vector<float> buffer(2 * 4096);
    uint64_t hash = 1469598103934665603ull;
    int64_t second = 0;
    int32_t burst = 0;
    int32_t chunk = 0;
    while (second < seconds) {
        // Bursts 800 ms apart (38400 samples), stamped a little ahead of
        // the buffer being made, as a frame's are.
        while (static_cast<int64_t>(burst) * 38400 < synth.position + 4096) {
            BurstSound b;
            b.x = static_cast<float>(-1.5 + 3.0 * ((burst * 37) % 100) / 99.0);
            b.y = static_cast<float>(-1.5 + 3.0 * ((burst * 61) % 100) / 99.0);
            b.red = static_cast<float>(0.1 + 0.9 * ((burst * 13) % 10) / 9.0);
            b.green = static_cast<float>(0.1 + 0.9 * ((burst * 7) % 10) / 9.0);
            b.blue = static_cast<float>(0.1 + 0.9 * ((burst * 3) % 10) / 9.0);
            SynthBurst(synth, static_cast<int64_t>(burst) * 38400, b);
            ++burst;
        }
        if (synth.position >= 5 * SoundRate && synth.position < 6 * SoundRate)
            SetSoundHeard(synth, false);
        else
            SetSoundHeard(synth, true);
        // Uneven buffers, none crossing a second.
        int32_t size = 1 + (chunk * 7919) % 4096;
        const int64_t toSecond = (second + 1) * SoundRate - synth.position;
        if (size > toSecond)
            size = static_cast<int32_t>(toSecond);
        RenderSound(synth, buffer.data(), size);
        hash = Fnv(hash, buffer.data(), 2 * size);
        ++chunk;
        if (synth.position == (second + 1) * SoundRate) {
            ++second;
            std::printf("%s second %lld %016llx\n", SoundChoiceWord(choice), static_cast<long long>(second),
                        static_cast<unsigned long long>(hash));
        }
    }
}

} // namespace

int main()
{
    Run(SoundChoice::Bursts, 10);
    Run(SoundChoice::Tune, 50);
    return 0;
}
