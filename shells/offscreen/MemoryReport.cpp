// The figures come from /proc/self/status (kernel), mallinfo2 (glibc) and a
// walk over the scene's own containers.
#include "MemoryReport.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "Scene.h"

namespace {

int64_t LayerBytes(const StarLayer& layer)
{
    int64_t bytes = 0;
    for (const FallingStar& star : layer)
        if (star.particle.history)
            bytes += int64_t(star.particle.historyCapacity) * int64_t(sizeof(Vec3));
    return bytes;
}

} // namespace

int64_t SceneHeapBytes(const Scene& scene)
{
    int64_t bytes = int64_t(scene.bursts.capacity()) * int64_t(sizeof(FireworkBurst));
    for (const FireworkBurst& burst : scene.bursts) {
        bytes += int64_t(burst.sparks.capacity()) * int64_t(sizeof(Spark));
        for (const Spark& spark : burst.sparks)
            if (spark.particle.history)
                bytes += int64_t(spark.particle.historyCapacity) * int64_t(sizeof(Vec3));
    }
    for (const StarLayer& layer : scene.layers)
        bytes += LayerBytes(layer);
    return bytes;
}

int32_t ShownBurstCount(const Scene& scene)
{
    int32_t shown = 0;
    for (const FireworkBurst& burst : scene.bursts)
        if (burst.age < burst.lifetime)
            ++shown;
    return shown;
}

MemoryFigures ReadMemoryFigures(const Scene& scene)
{
    MemoryFigures figures;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            long long value = 0;
            if (std::sscanf(line, "VmHWM: %lld", &value) == 1)
                figures.peakResidentKiB = value;
            else if (std::sscanf(line, "VmRSS: %lld", &value) == 1)
                figures.residentKiB = value;
        }
        std::fclose(status);
    }
    const struct mallinfo2 heap = mallinfo2();
    figures.heapInUseBytes = int64_t(heap.uordblks + heap.hblkhd);
    figures.sceneBytes = SceneHeapBytes(scene);
    return figures;
}
