// The card's synthesiser: the card's events in (a burst launched, with its
// place and colour), samples out, 48 kHz stereo. It knows no platform and
// no clock: a shell asks for the next N samples and moves them to its
// device; card-render asks for exactly one frame's worth after each frame.
//
//     Synth synth;
//     StartSynth(synth, SoundChoice::Tune);
//     SynthBurst(synth, atSample, burst);   // a burst launched
//     RenderSound(synth, stereo, count);    // count frames of L, R floats
//
// Every sample is made with fixed float formulas (SoundMath.h): the same
// events give the same samples, to the bit, in every build, whatever the
// sizes of the buffers they are asked for in.
#pragma once

#include <cstdint>

#include "SoundChoice.h"
#include "SoundMath.h"

constexpr int32_t SoundRate = 48000;

// What the synthesiser hears of a launched burst: its centre on the card
// (x and y from -1.5 to 1.5) and its colour (each channel 0.1 to 1).
struct BurstSound {
    float x = 0.0f;
    float y = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// One burst being heard: a bang, and a crackle that fades with the sparks.
struct BurstVoice {
    bool active = false;
    int64_t startSample = 0; // on the synthesiser's timeline
    int32_t age = 0;         // samples since it started
    float leftGain = 0.0f;
    float rightGain = 0.0f;
    float bangLevel = 0.0f;
    float bangDecay = 0.0f;
    float bangLowPass = 0.0f;
    float bangState = 0.0f;
    float thumpPhase = 0.0f;
    float thumpIncrement = 0.0f;
    float thumpSweep = 0.0f;
    float thumpLevel = 0.0f;
    float thumpDecay = 0.0f;
    float crackleChance = 0.0f;
    float crackleLevel = 0.0f;
    float crackleState = 0.0f;
    SoundNoise noise;
};

// One note of the music box: a tine's fundamental and its bright partial.
struct MusicBoxVoice {
    bool active = false;
    int32_t age = 0;
    float phase = 0.0f;
    float increment = 0.0f;
    float partialPhase = 0.0f;
    float partialIncrement = 0.0f;
    float level = 0.0f;
    float partialLevel = 0.0f;
};

constexpr int32_t BurstVoiceCount = 6;
constexpr int32_t MusicBoxVoiceCount = 16;

struct Synth {
    SoundChoice choice = SoundChoice::None;
    // Samples made so far: the position on the synthesiser's timeline.
    int64_t position = 0;
    // Heard or muted (M): the gain glides to it over GainGlideSamples.
    bool heard = true;
    float gain = 1.0f;
    // The limiter's gain (1 while the mix stays under its ceiling).
    float limit = 1.0f;
    BurstVoice bursts[BurstVoiceCount];
    MusicBoxVoice notes[MusicBoxVoiceCount];
    int32_t nextNote = 0;      // the melody's next entry
    int32_t nextNoteQuaver = 0; // and the quaver it starts on
};

// Samples over which switching the sound off or on fades (10 ms).
constexpr int32_t GainGlideSamples = 480;

// A fresh synthesiser for the sender's choice; None makes only silence.
void StartSynth(Synth& synth, SoundChoice choice);

// A burst heard from atSample on (the synthesiser's timeline, in samples);
// one asked for at a sample already made starts with the next sample. With
// SoundChoice::None nothing is heard. The oldest burst gives way when
// BurstVoiceCount are sounding.
void SynthBurst(Synth& synth, int64_t atSample, const BurstSound& burst);

// Switches the sound off or on, without a click: the gain glides.
void SetSoundHeard(Synth& synth, bool heard);

// The next `frames` stereo samples, interleaved left and right, each from
// -1 to 1. Buffer sizes do not change the samples.
void RenderSound(Synth& synth, float* stereo, int32_t frames);

// The samples as 16-bit integers for a device that takes those.
void SoundToInt16(const float* stereo, int16_t* out, int32_t frames);

// The tune's length in samples: it loops after exactly this many.
int64_t TuneLoopSamples();
