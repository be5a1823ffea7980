// SDL key codes to Windows virtual-key codes, for the SDL2 backend.
#pragma once

#include "Win32Platform.h"

#include <cstdint>

// 0 for keys that have no virtual-key code here.
WPARAM VirtualKeyFromSdl(int32_t sdlKeycode);
