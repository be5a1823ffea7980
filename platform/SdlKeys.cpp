// SDL key codes to Windows virtual-key codes. Letters and digits are their
// upper-case characters, as on Windows; the rest is a table of the keys a
// PC keyboard has.
#include "SdlKeys.h"

#include <SDL.h>

// Turns an SDL key code into a Windows virtual-key code, first by arithmetic on the runs that are
// consecutive on both sides, then by a linear search of a small table. Anything neither step knows
// gives 0, so a caller can test for that before making a key message.
WPARAM VirtualKeyFromSdl(int32_t sdlKeycode)
{
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return static_cast<WPARAM>('A' + (sdlKeycode - SDLK_a));
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9)
        return static_cast<WPARAM>('0' + (sdlKeycode - SDLK_0));
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12)
        return static_cast<WPARAM>(VK_F1 + (sdlKeycode - SDLK_F1));
    // SDL numbers keypad 0 after keypad 9, so only 1 to 9 fit the arithmetic and 0 is in the
    // table. Keypad 3 gives 0x60 + 1 + 2 = 0x63.
    if (sdlKeycode >= SDLK_KP_1 && sdlKeycode <= SDLK_KP_9)
        return static_cast<WPARAM>(VK_NUMPAD0 + 1 + (sdlKeycode - SDLK_KP_1));
    struct Pair {
        int32_t sdl;
        WPARAM vk;
    };
    // Several SDL keys may share one code: left and right Shift both give VK_SHIFT.
    static const Pair table[] = {
        {SDLK_ESCAPE, VK_ESCAPE},   {SDLK_SPACE, VK_SPACE},     {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN}, {SDLK_BACKSPACE, VK_BACK},  {SDLK_TAB, VK_TAB},
        {SDLK_LEFT, VK_LEFT},       {SDLK_RIGHT, VK_RIGHT},     {SDLK_UP, VK_UP},
        {SDLK_DOWN, VK_DOWN},       {SDLK_INSERT, VK_INSERT},   {SDLK_DELETE, VK_DELETE},
        {SDLK_HOME, VK_HOME},       {SDLK_END, VK_END},         {SDLK_PAGEUP, VK_PRIOR},
        {SDLK_PAGEDOWN, VK_NEXT},   {SDLK_LSHIFT, VK_SHIFT},    {SDLK_RSHIFT, VK_SHIFT},
        {SDLK_LCTRL, VK_CONTROL},   {SDLK_RCTRL, VK_CONTROL},   {SDLK_LALT, VK_MENU},
        {SDLK_RALT, VK_MENU},       {SDLK_PAUSE, VK_PAUSE},     {SDLK_CAPSLOCK, VK_CAPITAL},
        {SDLK_KP_0, VK_NUMPAD0},    {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
        {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},
    };
    for (const Pair& p : table)
        if (p.sdl == sdlKeycode)
            return p.vk;
    return 0;
}
