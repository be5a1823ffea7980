// Internal view of the shared core for the headless control functions:
// resetting everything between tests and reading the cursor count.
#pragma once

#include "Win32Platform.h"

// Destroys every window (without delivering messages), forgets the classes,
// empties every queue, stops every timer and sets the cursor count to 0.
void CoreReset();
int CoreCursorCount();
// What the shell holds and what it gave back wrongly: device contexts got
// and not released, rendering contexts not deleted, and releases of a
// device context or context that was not held.
struct CoreGiveBacks {
    int deviceContextsHeld;
    int contextsAlive;
    int refusedGiveBacks;
};
CoreGiveBacks CoreGiveBackCounts();
// The window first created among those that still exist, or nullptr.
HWND CoreFirstWindow();
// The wall-clock time used for GetTickCount, split out so that the wrap of
// the 32-bit count can be tested with any millisecond value.
DWORD TickCountFromMilliseconds(uint64_t milliseconds);
