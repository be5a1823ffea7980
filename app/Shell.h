// The application shell: the entry point, the one window, its rendering
// context and the frame cycle with its clock. Everything here runs on the
// main thread, except FrameTimerCallback, which runs on the timer thread and
// only reads MainWindow.
#pragma once

#include <cstdint>

#include "Win32Api.h"

extern const char* const WindowClassName; // "Display3D"
extern const char* const WindowTitle;     // "Happy New Year, Tarmoven!!! :)"

// The window, its device context and the OpenGL context (start-up to teardown).
extern HWND MainWindow;
extern HDC WindowDC;
extern HGLRC RenderContext;

// The frame clock.
extern float FrameDelta;          // seconds between the two latest swaps; 1/60 at first
extern int64_t CounterFrequency;  // performance-counter ticks per second
extern int64_t PreviousCounter;   // counter reading right after the latest swap
extern UINT FrameTimerId;         // periodic timer, stopped at teardown

// True once something has told the user why the card cannot start, so that
// WinMain never shows a second message box for the same failure.
extern bool StartupProblemShown;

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
