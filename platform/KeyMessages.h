// How a key event of the window system becomes a Windows key message: the
// message (plain or system key) and the lParam bits Windows documents.
#pragma once

#include "Win32Platform.h"

struct KeyMessage {
    UINT message;
    LPARAM lParam;
};

// repeat: the key was already down (autorepeat), lParam bit 30.
// alt: Alt is held, which makes it a system key with context bit 29.
KeyMessage KeyMessageFor(bool down, WPARAM virtualKey, bool repeat, bool alt);
