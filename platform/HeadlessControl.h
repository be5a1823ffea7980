// Test control of the headless backend: reset between tests, the screen
// size, window-system input to inject, and what the shell did (its windows
// and their queue, message boxes, buffer swaps, cursor count, pixels of the
// current context). Tests look inside through these, not through Win32
// functions the program itself never calls.
#pragma once

#include "CoreState.h"
#include "Win32Platform.h"

#include <functional>
#include <string>
#include <vector>

struct HeadlessMessageBox {
    std::string text;
    std::string caption;
};

// Destroys every window and context without delivering messages, forgets
// the window classes, empties the queue, stops the timers, and clears the
// cursor count, the message boxes, the swap count, the swap hook, the
// give-back counts and any refused step. The screen size goes back to
// 1024 x 768.
void HeadlessReset();
void HeadlessSetScreenSize(int width, int height);

// A step of binding OpenGL to a window that the backend refuses until the
// next reset, as a display without (that kind of) OpenGL would, with the
// reason the library underneath would give.
enum class HeadlessGLStep { None, OfferPixelFormat, SetPixelFormat, CreateContext, MakeCurrent };
void HeadlessRefuseGLStep(HeadlessGLStep step, const std::string& reason);

// What the shell holds now and what it gave back wrongly since the reset:
// device contexts got and not released, rendering contexts not deleted,
// and releases of a device context or a context that was not held.
struct HeadlessGiveBacks {
    int deviceContextsHeld;
    int contextsAlive;
    int refusedGiveBacks;
};
HeadlessGiveBacks HeadlessGiveBackCounts();

// Window-system input for a window (nullptr: the first window that exists),
// translated exactly as the real backend translates a key event or the
// window manager's close request.
// With alt the key arrives as Windows sends keys pressed with Alt held
// (WM_SYSKEYDOWN, context bit 29), so Alt+F4 can be injected.
void HeadlessInjectKeyDown(HWND hwnd, WPARAM virtualKey, bool repeat, bool alt = false);
void HeadlessInjectKeyUp(HWND hwnd, WPARAM virtualKey, bool alt = false);
void HeadlessInjectCloseRequest(HWND hwnd);

// The windows that exist (one being destroyed until its WM_DESTROY has been
// handled), oldest first: handle, class, title, rectangle, whether shown and
// whether a paint is due.
typedef CoreWindowView HeadlessWindow;
std::vector<HeadlessWindow> HeadlessWindows();
// The message GetMessageA would hand out next, taken off the queue; false at
// once when nothing is due, where GetMessageA would wait.
bool HeadlessTakeMessage(MSG* msg);
// Empties the window's update region, which the card itself never does.
void HeadlessClearPaintDue(HWND hwnd);

std::vector<HeadlessMessageBox> HeadlessMessageBoxes();
unsigned HeadlessSwapCount();
int HeadlessCursorCount();
bool HeadlessCursorVisible();
// Called on the swapping thread after every SwapBuffers with the number of
// swaps so far (1 for the first).
void HeadlessSetSwapHook(std::function<void(unsigned)> hook);
// Pixels of the context current on the calling thread (RGBA, bottom row
// first, as glReadPixels gives them); false without a current context.
bool HeadlessReadPixels(int x, int y, int width, int height, std::vector<unsigned char>* rgba);
