// The tune: the traditional Scottish New Year song's melody (public domain),
// arranged for a music box with a soft bass note on each bar, in F major at
// about 83 crotchets a minute. Times are counted in quavers.
#pragma once

#include <cstdint>

// A quaver lasts this many samples at 48 kHz (0.36 s).
constexpr int32_t QuaverSamples = 17280;

struct TuneNote {
    int32_t key;     // MIDI key number (60 is middle C)
    int32_t quavers; // its length
};

// The melody, sixteen bars of eight quavers; the pick-up that opens the song
// closes the loop instead, so that the loop is whole bars.
extern const TuneNote TuneMelody[];
extern const int32_t TuneMelodyCount;
// One bass key a bar.
extern const int32_t TuneBass[];
extern const int32_t TuneBars;
