// The one place where the platform is chosen: the real Win32 headers on
// Windows, our own declarations of the same subset (over SDL2) elsewhere.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <mmsystem.h>
#else
#include "Win32Platform.h"
#endif
