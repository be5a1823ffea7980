// The scene's only clock: milliseconds as an unsigned 32-bit count that wraps.
// It is chosen at link time: the program links the shell's version (the system
// tick count); tests and the headless renderer link card_driven_clock.
#pragma once

#include <cstdint>

uint32_t ReadTickCount();
