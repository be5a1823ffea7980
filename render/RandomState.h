// The generator state, for tests and tools that count or replay draws, and a
// way back to the fresh sequence (41, 18467, 6334, ...) whose values tests
// can state. The program itself never touches either.
#pragma once

#include <cstdint>

uint32_t CurrentRandomState();
void RestartRandomSequence();
