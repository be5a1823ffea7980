// A tick count set from outside, for tests and the headless renderer. Linking
// card_driven_clock makes ReadTickCount() return the last value set here
// (0 until the first call).
#pragma once

#include <cstdint>

void SetDrivenTickCount(uint32_t ticks);
