// What the process holds, for the soak: the kernel's peak and current
// resident size, the heap in use, and the bytes the scene itself owns.
#pragma once

#include <cstdint>
#include <string>

struct MemoryFigures {
    int64_t peakResidentKiB = -1;   // VmHWM
    int64_t residentKiB = -1;       // VmRSS
    int64_t heapInUseBytes = 0;     // malloc's bytes in use, mapped chunks included
    int64_t sceneBytes = 0;         // burst list, sparks and histories of TheScene
};

MemoryFigures ReadMemoryFigures();
// Heap bytes owned by TheScene: the burst list's storage, every spark list
// and every history still held.
int64_t SceneHeapBytes();
// Number of bursts in the list that are still drawn.
int32_t ShownBurstCount();
