// What the platform tests share: a window procedure that records every
// message it receives, whose answer to WM_CREATE a test can choose and which,
// like the card's, answers WM_PAINT without validating, posts the quit
// message on WM_DESTROY and hands the rest to the default handling; the
// card's pixel-format request; a timer callback that invalidates a window;
// and the calling thread's CPU time.
#pragma once

#include "Win32Platform.h"

#include <functional>
#include <vector>

struct ReceivedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct TestWindowBehaviour {
    LRESULT createResult = 0;
    // WM_DESTROY posts the quit message with this code.
    bool quitOnDestroy = true;
    int quitCode = 0;
    // Run inside the procedure for every message, before the default handling.
    std::function<void(HWND, UINT, WPARAM, LPARAM)> onMessage;
};

extern std::vector<ReceivedMessage> Received;
extern TestWindowBehaviour Behaviour;

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers a class with TestWindowProc; returns its atom.
ATOM RegisterTestClass(const char* name);
// A hidden WS_POPUP window of the test class "TestClass" (registered if
// needed) at (0, 0) with the size given.
HWND CreateTestWindow(int width = 64, int height = 48);
// The messages received so far, as a list of message numbers.
std::vector<UINT> ReceivedMessageNumbers();
size_t CountReceived(UINT message);

// The pixel format the card asks for: double-buffered RGBA for a window.
PIXELFORMATDESCRIPTOR CardRequest();

// A periodic-timer callback that invalidates InvalidatedWindow, as the
// card's would.
extern HWND InvalidatedWindow;
void CALLBACK InvalidatesTheWindow(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// CPU time the calling thread has used, to tell a wait from a spin.
double ThreadCpuSeconds();
