// The browser shell: the card on the page's canvas, one frame per animation
// frame of the browser, with html5.h callbacks for keys, pointer, size and
// visibility. The page makes a fresh instance of the program for each play;
// main starts the card and returns to the page, and the loop, the input and
// the end all run from the browser's event loop.
//
// The shell reads time only through the PageClock it is given: the shipped
// page passes the browser's clock (PageClock.cpp), the page's test build one
// that steps a sixtieth of a second per frame.
#pragma once

#include <cstdint>

struct PageClock {
    // A steady counter and its ticks per second; read when the card starts
    // and right after each frame is drawn.
    int64_t (*counter)();
    int64_t frequency;
    // The millisecond tick count the fireworks are timed by; read when the
    // card starts and before each frame.
    uint32_t (*tickCount)();
    // Told right after each frame is drawn, before the browser shows it
    // (null when nobody needs to know).
    void (*frameDrawn)();
};

// The browser's own clock (performance.now()).
PageClock BrowserClock();

// A clock that stands still between frames and moves on by 1/framesPerSecond
// at each: the counter counts the frames drawn, and the tick count is
// card-render's (1000 at the start, then the frames at 1/framesPerSecond
// each, rounded to the millisecond), so the frames are card-render's own.
PageClock SteppedClock(int framesPerSecond);

// The most stereo frames Module._CardTakeSound renders at one call: a
// quarter of a second of sound.
constexpr int32_t SoundTakeLimit = 12000;

// Starts the card on the page's canvas with its pictures in Data/ and gives
// the page back its event loop; never returns. The program ends (the page
// hears of it through the module's onExit) on Escape, when the page calls
// Module._CardEnd() (its replay control), or once the message of a card that
// cannot start or go on has been dismissed.
[[noreturn]] void RunBrowserShell(const PageClock& clock);
