// The shipped page's clock: the browser's steady clock (performance.now(),
// in milliseconds since the page opened), read as microseconds for the
// frame times and whole milliseconds for the tick count; and the stepped
// clock a clip's frames are drawn by.
#include "BrowserShell.h"

#include <emscripten/emscripten.h>

#include "DrivenClock.h"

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
    // The ticks card-render's frames have.
    clock.tickCount = [] { return DrivenFrameTick(SteppedFramesDrawn, static_cast<int32_t>(SteppedFramesPerSecond)); };
    clock.frameDrawn = [] { ++SteppedFramesDrawn; };
    return clock;
}
