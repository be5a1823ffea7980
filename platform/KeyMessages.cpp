// Key messages as Windows builds them: repeat count 1 in bits 0-15, context
// code (Alt held) in bit 29, previous key state in bit 30, transition state
// in bit 31. Alt-modified keys, Alt itself and F10 are system keys.
#include "KeyMessages.h"

KeyMessage KeyMessageFor(bool down, WPARAM virtualKey, bool repeat, bool alt)
{
    bool system = alt || virtualKey == VK_MENU || virtualKey == VK_F10;
    uint32_t bits = 1;
    if (alt)
        bits |= 1u << 29;
    if (!down || repeat)
        bits |= 1u << 30;
    if (!down)
        bits |= 1u << 31;
    KeyMessage key;
    if (down)
        key.message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    else
        key.message = system ? WM_SYSKEYUP : WM_KEYUP;
    key.lParam = static_cast<LPARAM>(bits);
    return key;
}
