// The tune's notes.
#include "Tune.h"

namespace {
constexpr int32_t C4 = 60, D4 = 62, F4 = 65, G4 = 67, A4 = 69, C5 = 72, D5 = 74, F5 = 77;
constexpr int32_t Bb2 = 46, C3 = 48, F3 = 53;
} // namespace

const TuneNote TuneMelody[] = {
    // Should auld acquaintance be forgot, and never brought to mind?
    {F4, 3}, {F4, 1}, {F4, 2}, {A4, 2},
    {G4, 3}, {F4, 1}, {G4, 2}, {A4, 2},
    {F4, 3}, {F4, 1}, {A4, 2}, {C5, 2},
    {D5, 6}, {D5, 2},
    // Should auld acquaintance be forgot, and days of auld lang syne?
    {C5, 3}, {A4, 1}, {A4, 2}, {F4, 2},
    {G4, 3}, {F4, 1}, {G4, 2}, {A4, 2},
    {F4, 3}, {D4, 1}, {D4, 2}, {C4, 2},
    {F4, 6}, {D5, 2},
    // For auld lang syne, my dear, for auld lang syne,
    {C5, 3}, {A4, 1}, {A4, 2}, {F4, 2},
    {G4, 3}, {F4, 1}, {G4, 2}, {D5, 2},
    {C5, 3}, {A4, 1}, {A4, 2}, {C5, 2},
    {D5, 6}, {F5, 2},
    // we'll take a cup of kindness yet, for auld lang syne.
    {C5, 3}, {A4, 1}, {A4, 2}, {F4, 2},
    {G4, 3}, {F4, 1}, {G4, 2}, {A4, 2},
    {F4, 3}, {D4, 1}, {D4, 2}, {C4, 2},
    {F4, 6}, {C4, 2},
};
const int32_t TuneMelodyCount = static_cast<int32_t>(sizeof TuneMelody / sizeof TuneMelody[0]);

const int32_t TuneBass[] = {
    F3, C3, F3, Bb2, F3, C3, Bb2, F3,
    F3, C3, F3, Bb2, F3, C3, Bb2, F3,
};
const int32_t TuneBars = static_cast<int32_t>(sizeof TuneBass / sizeof TuneBass[0]);
