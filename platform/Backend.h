// The seam between the shared window/message core and the window system
// under it. Exactly one backend is linked: SDL2 for real windows, or the
// headless one (records and an offscreen EGL context) for in-process tests.
#pragma once

#include "Win32Platform.h"

#include <string>

// What the backend needs to know about a window when it is created.
struct BackendWindowInfo {
    HWND hwnd;
    std::string title;
    int x;
    int y;
    int width;
    int height;
};

// Per-window and per-context state of the backend, opaque to the core.
struct BackendWindow;
struct BackendContext;

// Windows. Called on the window's own thread, without the core's lock held.
BackendWindow* BackendCreateWindow(const BackendWindowInfo& info);
void BackendDestroyWindow(BackendWindow* window);
void BackendShowWindow(BackendWindow* window, bool visible);

// Window-system input. BackendPumpInput hands every pending event to
// CoreQueueInput and returns without waiting. BackendWaitForInput blocks
// until there may be input or BackendWake was called (from any thread); a
// wake that comes before the wait is not lost.
void BackendPumpInput();
void BackendWaitForInput();
void BackendWake();
// Called by GetMessageA before it looks at the queue. Where a swapped frame
// is shown only once the program gives way to the window system (the
// browser), it gives way here after a swap, until the next frame is due;
// elsewhere it returns at once.
void BackendYieldAfterSwap();

// Screen, cursor and message box.
void BackendScreenSize(int* width, int* height);
void BackendSetCursorVisible(bool visible);
void BackendMessageBox(const char* text, const char* caption);

// OpenGL. Whether the window can take the one pixel format the core offers
// (double-buffered RGBA), and setting it. A context is created for a
// window's pixel format and does not become current until
// BackendMakeCurrent; (nullptr, nullptr) releases it. A step that fails
// says why in *reason, in the words of the library underneath.
bool BackendOffersPixelFormat(BackendWindow* window, std::string* reason);
bool BackendSetPixelFormat(BackendWindow* window, std::string* reason);
BackendContext* BackendCreateContext(BackendWindow* window, std::string* reason);
bool BackendMakeCurrent(BackendWindow* window, BackendContext* context, std::string* reason = nullptr);
void BackendDeleteContext(BackendContext* context);
bool BackendSwapBuffers(BackendWindow* window);

// Called by main before WinMain: opens the window system for the program.
// False, with the reason, when there is nothing to show the card on.
bool BackendStartProgram(std::string* problem);

// Offered by the core to the backend: one translated window-system message
// for a window (key-down, key-up, close request, ...).
void CoreQueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
