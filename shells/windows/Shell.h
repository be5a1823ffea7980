// The application shell: the entry point, the one window, its rendering
// context and the frame cycle with its clock. Everything here runs on the
// main thread. FrameTimerCallback is written for the multimedia-timer thread
// and would only read MainWindow, but the timer is asked for with a 0 ms
// delay, which Windows refuses: it never runs, and the paint loop alone
// drives the frames.
#pragma once

#include <cstdint>
#include <string>

#include "Card.h"

#include "Win32Api.h"

extern const char* const WindowClassName; // "Display3D"
extern const char* const WindowTitle;     // "Happy New Year, Tarmoven!!! :)"

// The window, its device context and the OpenGL context (start-up to teardown).
extern HWND MainWindow;
extern HDC WindowDC;
extern HGLRC RenderContext;

// The shell's own state besides the window and its contexts: the frame
// clock, the frame timer and the start-up-problem flag. ShellState{} is the
// state before start-up, so a test starts again with TheShell = ShellState{}.
struct ShellState {
    float FrameDelta = FirstFrameDelta; // seconds between the two latest swaps; 1/60 at first
    int64_t CounterFrequency = 0;    // performance-counter ticks per second
    int64_t PreviousCounter = 0;     // counter reading right after the latest swap
    UINT FrameTimerId = 0;           // the periodic timer (0: refused), killed at teardown
    // True once something has told the user why the card cannot start, so
    // that WinMain never shows a second message box for the same failure.
    bool StartupProblemShown = false;
};
extern ShellState TheShell;

// The card the window shows, from start-up to teardown.
extern Card TheCard;

// Picks the picture folder (asking the platform where the program and its
// working directory are) and starts the card from it; false, with every
// problem and the folders looked in, when there is nothing to draw with.
bool StartCardFromPictureFolder(Card& card, std::string& problems);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Chooses and sets the window's pixel format; false once a step has failed
// and the box saying so has been shown.
bool SetupPixelFormat(HDC deviceContext);
LRESULT StartUp(HWND window); // WM_CREATE
LRESULT TearDown();           // WM_DESTROY
LRESULT RunFrame();           // WM_PAINT

float ElapsedSeconds(int64_t now, int64_t previous);
void CALLBACK FrameTimerCallback(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                 DWORD_PTR reserved2);
