// What the process holds, for the soak: the kernel's peak and current
// resident size, the heap in use, and the bytes the scene itself owns.
#pragma once

#include <cstdint>
#include <string>

#include "Scene.h"

struct MemoryFigures {
    int64_t peakResidentKiB = -1;   // VmHWM
    int64_t residentKiB = -1;       // VmRSS
    int64_t heapInUseBytes = 0;     // malloc's bytes in use, mapped chunks included
    int64_t sceneBytes = 0;         // burst list, sparks and histories of the scene
};

MemoryFigures ReadMemoryFigures(const Scene& scene);
// Heap bytes owned by the scene: the burst list's storage, every spark list
// and every history still held.
int64_t SceneHeapBytes(const Scene& scene);
// Number of bursts in the list that are still drawn.
int32_t ShownBurstCount(const Scene& scene);
