// The shipped page's clock: the browser's steady clock (performance.now(),
// in milliseconds since the page opened), read as microseconds for the
// frame times and whole milliseconds for the tick count; and the stepped
// clock a clip's frames are drawn by.
#include "BrowserShell.h"

#include <emscripten/emscripten.h>

PageClock BrowserClock()
{
    PageClock clock = {};
    clock.counter = [] { return static_cast<int64_t>(emscripten_get_now() * 1000.0); };
    clock.frequency = 1000000;
    clock.tickCount = [] { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); };
    clock.frameDrawn = nullptr;
    return clock;
}

namespace {

constexpr uint32_t SteppedStartTick = 1000; // card-render's first tick

int64_t SteppedFramesPerSecond = 30;
int64_t SteppedFramesDrawn = 0;

} // namespace

PageClock SteppedClock(int framesPerSecond)
{
    SteppedFramesPerSecond = framesPerSecond;
    SteppedFramesDrawn = 0;
    PageClock clock = {};
    clock.counter = [] { return SteppedFramesDrawn; };
    clock.frequency = SteppedFramesPerSecond;
    clock.tickCount = [] {
        // round(frames * 1000 / fps), halves upwards, as card-render counts.
        const int64_t fps = SteppedFramesPerSecond;
        return SteppedStartTick + static_cast<uint32_t>((SteppedFramesDrawn * 2000 + fps) / (2 * fps));
    };
    clock.frameDrawn = [] { ++SteppedFramesDrawn; };
    return clock;
}
