// Read-only view of the generator state, for tests and tools that count or
// replay draws. The program itself never looks at it.
#pragma once

#include <cstdint>

uint32_t CurrentRandomState();
