// The synthesiser's voices. A burst is a bang (low-passed noise and a
// falling thump) with a crackle of short noise clicks that thins out and
// fades as the sparks do, panned by where the burst is and softer the
// further it is from the middle. A music-box note is a tine's fundamental
// with a partial two octaves up that dies sooner, after a 2 ms rise. Every
// decay is a fixed factor a sample, every value a float, and nothing of
// libm but the exactly rounded square root, absolute value and maximum.
#include "Synth.h"

#include <cmath>

#include "Tune.h"

namespace {

// A burst is heard while its sparks are drawn: 1.2 age units at 0.7 a
// second, and a short tail after.
constexpr int32_t BurstLifeSamples = 82286;
constexpr int32_t BurstTailSamples = 4800;
constexpr int32_t BangRiseSamples = 240;
constexpr int32_t CrackleStartSamples = 4800;
constexpr int32_t NoteRiseSamples = 96;
constexpr float NoteSilentLevel = 0.00015f;
constexpr float MelodyLevel = 0.08f;
constexpr float BassLevel = 0.05f;
// The mix's level, and the ceiling a limiter holds it under (-5.2 dBFS):
// loud enough for a phone's speaker (about -17 LUFS for the bursts over a
// clip, -16 with the tune), with room for a clip's AAC or Opus to stay
// under a true peak of -1 dBFS.
constexpr float MixLevel = 2.0f;
constexpr float LimiterCeiling = 0.55f;
constexpr float LimiterRelease = 0.0002f;

// The decay factor a sample for a time constant in seconds, formed in
// double and rounded once.
float DecayPerSample(double seconds)
{
    return static_cast<float>(1.0 - 1.0 / (seconds * SoundRate));
}

// Equal-tempered phase increment of a MIDI key, a = 440 Hz.
float KeyIncrement(int32_t key, double partial)
{
    static const double Semitone[12] = {
        1.0, 1.0594630943592953, 1.122462048309373, 1.189207115002721,
        1.2599210498948732, 1.3348398541700344, 1.4142135623730951, 1.4983070768766815,
        1.5874010519682994, 1.681792830507429, 1.7817974362806785, 1.8877486253633868,
    };
    int32_t fromA = key - 69;
    double octave = 1.0;
    while (fromA < 0) {
        fromA += 12;
        octave = octave * 0.5;
    }
    while (fromA >= 12) {
        fromA -= 12;
        octave = octave * 2.0;
    }
    return static_cast<float>(440.0 * Semitone[fromA] * octave * partial / SoundRate);
}

void StartBurstVoice(BurstVoice& voice, int64_t atSample, const BurstSound& burst)
{
    uint32_t seed = 2166136261u;
    seed = HashFloat(seed, burst.x);
    seed = HashFloat(seed, burst.y);
    seed = HashFloat(seed, burst.red);
    seed = HashFloat(seed, burst.green);
    seed = HashFloat(seed, burst.blue);
    voice = BurstVoice{};
    voice.active = true;
    voice.startSample = atSample;
    voice.noise.state = seed != 0 ? seed : 1u;

    // Left to right across the card (x from -1.5 to 1.5), constant power.
    float pan = (burst.x / 1.5f + 1.0f) * 0.5f;
    pan = pan < 0.0f ? 0.0f : (pan > 1.0f ? 1.0f : pan);
    // Softer further from the middle: a quarter off at the corners.
    const float distance = std::sqrt(burst.x * burst.x + burst.y * burst.y) / 2.1213204f;
    const float loudness = 1.0f - 0.25f * (distance > 1.0f ? 1.0f : distance);
    voice.leftGain = SineOfPhase((1.0f - pan) * 0.25f) * loudness;
    voice.rightGain = SineOfPhase(pan * 0.25f) * loudness;

    // Each burst its own: the colour sets the bang's length and brightness
    // and the thump's pitch, the seed the crackle.
    voice.bangLevel = 0.55f + 0.1f * voice.noise.Unit();
    voice.bangDecay = DecayPerSample(0.05 + 0.05 * burst.red);
    voice.bangLowPass = 0.12f + 0.25f * burst.blue;
    voice.thumpIncrement = static_cast<float>((55.0 + 35.0 * burst.green) / SoundRate);
    voice.thumpSweep = DecayPerSample(0.5);
    voice.thumpLevel = 0.25f;
    voice.thumpDecay = DecayPerSample(0.09 + 0.04 * voice.noise.Unit());
    voice.crackleChance = 0.004f + 0.004f * voice.noise.Unit();
}

// One sample of a sounding burst, added to left and right.
void BurstSample(BurstVoice& voice, float& left, float& right)
{
    const int32_t age = voice.age;
    float rise = age < BangRiseSamples ? static_cast<float>(age) / BangRiseSamples : 1.0f;

    voice.bangState = voice.bangState + voice.bangLowPass * (voice.noise.Signed() - voice.bangState);
    float sound = voice.bangState * voice.bangLevel * rise;
    voice.bangLevel = voice.bangLevel * voice.bangDecay;

    sound = sound + SineOfPhase(voice.thumpPhase) * voice.thumpLevel * rise;
    voice.thumpPhase = NextPhase(voice.thumpPhase, voice.thumpIncrement);
    voice.thumpIncrement = voice.thumpIncrement * voice.thumpSweep;
    voice.thumpLevel = voice.thumpLevel * voice.thumpDecay;

    if (age >= CrackleStartSamples) {
        float fade = 1.0f - static_cast<float>(age) / BurstLifeSamples;
        fade = fade > 0.0f ? fade : 0.0f;
        if (voice.noise.Unit() < voice.crackleChance * fade)
            voice.crackleLevel = (0.3f + 0.2f * voice.noise.Unit()) * fade;
        voice.crackleState = voice.noise.Signed() * voice.crackleLevel;
        voice.crackleLevel = voice.crackleLevel * 0.985f;
        sound = sound + voice.crackleState;
    }

    left = left + sound * voice.leftGain;
    right = right + sound * voice.rightGain;
    voice.age = age + 1;
    if (voice.age >= BurstLifeSamples + BurstTailSamples)
        voice.active = false;
}

void StartNote(Synth& synth, int32_t key, float level)
{
    // A free voice, or else the quietest gives way.
    MusicBoxVoice* voice = &synth.notes[0];
    for (MusicBoxVoice& each : synth.notes) {
        if (!each.active) {
            voice = &each;
            break;
        }
        if (each.level < voice->level)
            voice = &each;
    }
    *voice = MusicBoxVoice{};
    voice->active = true;
    voice->increment = KeyIncrement(key, 1.0);
    voice->partialIncrement = KeyIncrement(key, 4.0);
    voice->level = level;
    voice->partialLevel = level * 0.3f;
}

float NoteSample(MusicBoxVoice& voice)
{
    static const float Decay = DecayPerSample(0.8);
    static const float PartialDecay = DecayPerSample(0.12);
    float rise = voice.age < NoteRiseSamples ? static_cast<float>(voice.age) / NoteRiseSamples : 1.0f;
    float sound = (SineOfPhase(voice.phase) * voice.level + SineOfPhase(voice.partialPhase) * voice.partialLevel) * rise;
    voice.phase = NextPhase(voice.phase, voice.increment);
    voice.partialPhase = NextPhase(voice.partialPhase, voice.partialIncrement);
    voice.level = voice.level * Decay;
    voice.partialLevel = voice.partialLevel * PartialDecay;
    ++voice.age;
    if (voice.level < NoteSilentLevel)
        voice.active = false;
    return sound;
}

// The tune's notes that start at this sample of the loop.
void StartTuneNotes(Synth& synth, int64_t inLoop)
{
    if (inLoop % QuaverSamples != 0)
        return;
    const int32_t quaver = static_cast<int32_t>(inLoop / QuaverSamples);
    if (quaver == 0) {
        synth.nextNote = 0;
        synth.nextNoteQuaver = 0;
    }
    if (quaver % 8 == 0)
        StartNote(synth, TuneBass[quaver / 8], BassLevel);
    if (synth.nextNote < TuneMelodyCount && synth.nextNoteQuaver == quaver) {
        StartNote(synth, TuneMelody[synth.nextNote].key, MelodyLevel);
        synth.nextNoteQuaver = synth.nextNoteQuaver + TuneMelody[synth.nextNote].quavers;
        ++synth.nextNote;
    }
}

} // namespace

int64_t TuneLoopSamples()
{
    return static_cast<int64_t>(TuneBars) * 8 * QuaverSamples;
}

void StartSynth(Synth& synth, SoundChoice choice)
{
    synth = Synth{};
    synth.choice = choice;
}

void SynthBurst(Synth& synth, int64_t atSample, const BurstSound& burst)
{
    if (synth.choice == SoundChoice::None)
        return;
    if (atSample < synth.position)
        atSample = synth.position;
    BurstVoice* voice = &synth.bursts[0];
    for (BurstVoice& each : synth.bursts) {
        if (!each.active) {
            voice = &each;
            break;
        }
        if (each.startSample < voice->startSample)
            voice = &each;
    }
    StartBurstVoice(*voice, atSample, burst);
}

void SetSoundHeard(Synth& synth, bool heard)
{
    synth.heard = heard;
}

void RenderSound(Synth& synth, float* stereo, int32_t frames)
{
    const int64_t loop = TuneLoopSamples();
    const float glide = 1.0f / GainGlideSamples;
    for (int32_t i = 0; i < frames; ++i) {
        float left = 0.0f;
        float right = 0.0f;
        if (synth.choice != SoundChoice::None) {
            if (synth.choice == SoundChoice::Tune)
                StartTuneNotes(synth, synth.position % loop);
            for (MusicBoxVoice& note : synth.notes)
                if (note.active) {
                    const float sound = NoteSample(note);
                    left = left + sound;
                    right = right + sound;
                }
            for (BurstVoice& voice : synth.bursts)
                if (voice.active && voice.startSample <= synth.position)
                    BurstSample(voice, left, right);
        }
        if (synth.heard && synth.gain < 1.0f)
            synth.gain = synth.gain + glide > 1.0f ? 1.0f : synth.gain + glide;
        else if (!synth.heard && synth.gain > 0.0f)
            synth.gain = synth.gain - glide < 0.0f ? 0.0f : synth.gain - glide;
        // The limiter: down at once to the ceiling, back up over ~100 ms.
        left = left * MixLevel;
        right = right * MixLevel;
        const float peak = std::fmax(std::fabs(left), std::fabs(right));
        if (peak * synth.limit > LimiterCeiling)
            synth.limit = LimiterCeiling / peak;
        left = left * synth.limit * synth.gain;
        right = right * synth.limit * synth.gain;
        synth.limit = synth.limit + (1.0f - synth.limit) * LimiterRelease;
        stereo[2 * i] = left < -1.0f ? -1.0f : (left > 1.0f ? 1.0f : left);
        stereo[2 * i + 1] = right < -1.0f ? -1.0f : (right > 1.0f ? 1.0f : right);
        ++synth.position;
    }
}

void SoundToInt16(const float* stereo, int16_t* out, int32_t frames)
{
    for (int32_t i = 0; i < 2 * frames; ++i) {
        const float scaled = stereo[i] * 32767.0f;
        out[i] = static_cast<int16_t>(scaled < 0.0f ? scaled - 0.5f : scaled + 0.5f);
    }
}
