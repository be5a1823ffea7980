// The shipped page's clock: the browser's steady clock (performance.now(),
// in milliseconds since the page opened), read as microseconds for the
// frame times and whole milliseconds for the tick count.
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
