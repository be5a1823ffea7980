// Internal view of the shared core, for the backends' test controls and the
// platform tests: resetting everything between tests, the cursor count, the
// windows as the core keeps them, and the queue without waiting.
#pragma once

#include "Win32Platform.h"

#include <string>
#include <vector>

// Destroys every window (without delivering messages), forgets the classes,
// empties the queue, drops a pending quit, stops every timer and sets the
// cursor count to 0.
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

// A window that exists, as the core records it; one being destroyed still
// exists while its procedure handles WM_DESTROY.
struct CoreWindowView {
    HWND hwnd;
    std::string className;
    std::string title;
    RECT rect;
    bool visible;
    bool paintDue;
};
// Oldest first.
std::vector<CoreWindowView> CoreWindows();

// Empties the window's update region, as BeginPaint and EndPaint would; the
// card never does, so that a paint is always due, but a test can then see
// what makes one due again.
void CoreClearPaintDue(HWND hwnd);

// The message GetMessageA would hand out next, taken off the queue; false at
// once when nothing is due (GetMessageA would wait). WM_QUIT is taken too.
bool CoreTakeMessage(MSG* msg);

// The wall-clock time used for GetTickCount, split out so that the wrap of
// the 32-bit count can be tested with any millisecond value.
DWORD TickCountFromMilliseconds(uint64_t milliseconds);
