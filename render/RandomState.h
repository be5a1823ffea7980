// The generator state, for tests and tools that count or replay draws. The
// program itself never looks at it.
#pragma once

#include <cstdint>

uint32_t CurrentRandomState();
// Puts the generator back to a state read earlier, so the same draws come again.
void RestoreRandomState(uint32_t state);
