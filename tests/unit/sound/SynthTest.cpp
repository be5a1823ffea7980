// The synthesiser through its own calls: what is heard, where and when.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Synth.h"
#include "Tune.h"

namespace {

BurstSound Burst(float x, float y, float red = 0.5f, float green = 0.5f, float blue = 0.5f)
{
    BurstSound b;
    b.x = x;
    b.y = y;
    b.red = red;
    b.green = green;
    b.blue = blue;
    return b;
}

// `frames` stereo samples, asked for in buffers of `chunk`.
std::vector<float> Render(Synth& synth, int64_t frames, int32_t chunk)
{
    std::vector<float> out(static_cast<size_t>(2 * frames));
    for (int64_t at = 0; at < frames; at += chunk) {
        const int32_t size = static_cast<int32_t>(frames - at < chunk ? frames - at : chunk);
        RenderSound(synth, out.data() + 2 * at, size);
    }
    return out;
}

// The largest step between neighbouring samples of either channel, over
// frames [from, to).
float LargestStep(const std::vector<float>& s, int64_t from, int64_t to)
{
    float largest = 0.0f;
    for (int64_t i = from < 1 ? 1 : from; i < to; ++i)
        for (int c = 0; c < 2; ++c)
            largest = std::fmax(largest, std::fabs(s[2 * i + c] - s[2 * (i - 1) + c]));
    return largest;
}

double Energy(const std::vector<float>& s, int64_t from, int64_t to, int channel)
{
    double sum = 0.0;
    for (int64_t i = from; i < to; ++i)
        sum += double(s[2 * i + channel]) * s[2 * i + channel];
    return sum;
}

TEST(Synth, BufferSizesDoNotChangeASample)
{
    auto play = [](int32_t chunk) {
        Synth synth;
        StartSynth(synth, SoundChoice::Tune);
        SynthBurst(synth, 1000, Burst(-1.0f, 0.5f, 0.2f, 0.9f, 0.4f));
        SynthBurst(synth, 39400, Burst(1.2f, -0.3f, 0.8f, 0.1f, 1.0f));
        return Render(synth, 3 * SoundRate, chunk);
    };
    const std::vector<float> whole = play(3 * SoundRate);
    for (int32_t chunk : {1, 17, 480, 1023, 4096}) {
        const std::vector<float> pieces = play(chunk);
        EXPECT_EQ(std::memcmp(whole.data(), pieces.data(), whole.size() * sizeof(float)), 0) << chunk;
    }
}

TEST(Synth, ABangStartsAtItsSampleOnTheSideOfItsBurst)
{
    Synth synth;
    StartSynth(synth, SoundChoice::Bursts);
    const int64_t at = 12345;
    SynthBurst(synth, at, Burst(-1.5f, 0.0f));
    const std::vector<float> s = Render(synth, SoundRate, 512);
    EXPECT_EQ(Energy(s, 0, at + 1, 0) + Energy(s, 0, at + 1, 1), 0.0) << "nothing before the bang";
    // Within 5 ms it is loud; on the card's left edge, the left channel only.
    EXPECT_GT(Energy(s, at, at + 240, 0), 0.5);
    EXPECT_LT(Energy(s, at, at + SoundRate / 2, 1), 1e-6 * Energy(s, at, at + SoundRate / 2, 0));
}

TEST(Synth, ABurstAskedForTooLateStartsWithTheNextSample)
{
    Synth synth;
    StartSynth(synth, SoundChoice::Bursts);
    Render(synth, 1000, 1000);
    SynthBurst(synth, 10, Burst(0.0f, 0.0f));
    const std::vector<float> s = Render(synth, 240, 240);
    EXPECT_GT(Energy(s, 0, 240, 0), 0.5);
}

TEST(Synth, EveryBurstSoundsItsOwnAndFurtherOnesAreSofter)
{
    auto energy = [](const BurstSound& b) {
        Synth synth;
        StartSynth(synth, SoundChoice::Bursts);
        SynthBurst(synth, 0, b);
        const std::vector<float> s = Render(synth, 2 * SoundRate, 4096);
        return Energy(s, 0, 2 * SoundRate, 0) + Energy(s, 0, 2 * SoundRate, 1);
    };
    const double middle = energy(Burst(0.0f, 0.0f));
    EXPECT_NE(middle, energy(Burst(0.0f, 0.0f, 0.6f)));
    EXPECT_NE(middle, energy(Burst(0.0f, 0.0f, 0.5f, 0.5f, 0.9f)));
    // The same burst at a corner: its own noise differs, but much softer.
    EXPECT_LT(energy(Burst(1.5f, 1.5f)), 0.75 * middle);
}

TEST(Synth, TheBurstsFadeOutWithTheirSparks)
{
    Synth synth;
    StartSynth(synth, SoundChoice::Bursts);
    SynthBurst(synth, 0, Burst(0.0f, 0.0f));
    const std::vector<float> s = Render(synth, 2 * SoundRate, 4096);
    const double firstTenth = Energy(s, 0, SoundRate / 10, 0);
    const double lateTenth = Energy(s, SoundRate * 15 / 10, SoundRate * 16 / 10, 0);
    EXPECT_GT(lateTenth, 0.0) << "still crackling";
    EXPECT_LT(lateTenth, 0.05 * firstTenth);
    EXPECT_EQ(Energy(s, SoundRate * 19 / 10, 2 * SoundRate, 0), 0.0) << "silent after the sparks";
}

TEST(Synth, TheTuneLoopsWithoutAStep)
{
    Synth synth;
    StartSynth(synth, SoundChoice::Tune);
    const int64_t loop = TuneLoopSamples();
    EXPECT_EQ(loop % QuaverSamples, 0);
    const std::vector<float> s = Render(synth, loop + SoundRate, 4096);
    const float inside = LargestStep(s, 1, loop - SoundRate);
    const float atLoop = LargestStep(s, loop - SoundRate, loop + SoundRate);
    EXPECT_GT(inside, 0.0f);
    EXPECT_LE(atLoop, inside);
    // The loop starts again with its first notes while the last ones ring.
    EXPECT_GT(Energy(s, loop - 100, loop, 0), 0.0);
    EXPECT_GT(Energy(s, loop + 100, loop + 1000, 0), Energy(s, loop - 1000, loop - 100, 0));
}

TEST(Synth, SilenceWithoutAChoiceAndWhenSwitchedOff)
{
    Synth none;
    StartSynth(none, SoundChoice::None);
    SynthBurst(none, 0, Burst(0.0f, 0.0f));
    const std::vector<float> silent = Render(none, SoundRate, 4096);
    EXPECT_EQ(Energy(silent, 0, SoundRate, 0) + Energy(silent, 0, SoundRate, 1), 0.0);

    // Off in the middle of a bang and the tune, and on again: it glides.
    Synth heard;
    Synth muted;
    for (Synth* synth : {&heard, &muted}) {
        StartSynth(*synth, SoundChoice::Tune);
        SynthBurst(*synth, 24000, Burst(0.3f, 0.0f));
    }
    const std::vector<float> reference = Render(heard, 2 * SoundRate, 4096);
    std::vector<float> s = Render(muted, 24100, 4096);
    SetSoundHeard(muted, false);
    const std::vector<float> off = Render(muted, SoundRate, 4096);
    SetSoundHeard(muted, true);
    const std::vector<float> on = Render(muted, 2 * SoundRate - 24100 - SoundRate, 4096);
    s.insert(s.end(), off.begin(), off.end());
    s.insert(s.end(), on.begin(), on.end());
    EXPECT_EQ(Energy(off, GainGlideSamples, SoundRate, 0), 0.0);
    EXPECT_LE(LargestStep(s, 1, 2 * SoundRate), LargestStep(reference, 1, 2 * SoundRate));
    EXPECT_EQ(std::memcmp(s.data() + 2 * (24100 + SoundRate + GainGlideSamples),
                          reference.data() + 2 * (24100 + SoundRate + GainGlideSamples),
                          2 * 1000 * sizeof(float)),
              0)
        << "back in step once the glide is over";
}

TEST(Synth, SixteenBitSamplesRoundAndKeepTheirRange)
{
    const float in[6] = {1.0f, -1.0f, 0.0f, 0.5f, -0.25f, 0.00002f};
    int16_t out[6];
    SoundToInt16(in, out, 3);
    const int16_t expected[6] = {32767, -32767, 0, 16384, -8192, 1};
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
}

TEST(SoundChoice, AFileNamesOneChoiceInOneWord)
{
    struct Case {
        const char* text;
        bool valid;
        SoundChoice choice;
    } cases[] = {
        {"none", true, SoundChoice::None},      {"bursts\n", true, SoundChoice::Bursts},
        {" Tune\r\n", true, SoundChoice::Tune}, {"TUNE", true, SoundChoice::Tune},
        {"", false, SoundChoice::None},         {"loud", false, SoundChoice::None},
        {"tune bursts", false, SoundChoice::None}, {"tunes", false, SoundChoice::None},
    };
    for (const Case& c : cases) {
        SoundChoice choice = SoundChoice::Bursts;
        EXPECT_EQ(ParseSoundChoice(c.text, choice), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(choice, c.choice) << c.text;
        }
    }
    for (SoundChoice each : {SoundChoice::None, SoundChoice::Bursts, SoundChoice::Tune}) {
        SoundChoice back = SoundChoice::None;
        EXPECT_TRUE(ParseSoundChoice(SoundChoiceWord(each), back));
        EXPECT_EQ(back, each);
    }
}

} // namespace
