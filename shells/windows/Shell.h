// The Windows shell: the entry point, the one window, its rendering context
// and the frame cycle with its clock, on the Win32 API. Its whole state is
// one record, TheShell. Everything runs on the main thread; the frame timer's
// callback is written for the multimedia-timer thread and would only read
// the window handle, but the 0 ms delay it is asked for is refused, so it
// never runs and the paint loop alone drives the frames.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <string>

#include "Card.h"
#include "PictureFolder.h"

extern const char* const WindowClassName; // "Display3D"
extern const char* const WindowTitle;     // "Happy New Year, Tarmoven!!! :)"

// Where the program stands and where it is, as Windows says, for the card's
// StartCardFromPictureFolder.
PicturePlaces FindPicturePlaces();

// The .exe's start: the card from the picture folder Windows' places lead
// to; false, with every problem and the folders looked in, when there is
// nothing to draw with.
bool StartCardFromWindowsPlaces(Card& card, std::string& problems);

// WindowsShell{} is the state before start-up; a test starts again with
// TheShell = WindowsShell{}.
struct WindowsShell {
    // The window, its device context and the OpenGL context, from start-up
    // to teardown. The handle is set before the timer is asked for and
    // never changes after.
    HWND MainWindow = nullptr;
    HDC WindowDC = nullptr;
    HGLRC RenderContext = nullptr;

    // The frame clock (FrameDelta, CounterFrequency, PreviousCounter), fed
    // with the performance counter right after each swap.
    FrameClock clock;

    UINT FrameTimerId = 0; // the periodic timer (0: refused), killed at teardown

    // True once a box has told the person why the card cannot start, so
    // that WinMain never shows a second one for the same failure.
    bool StartupProblemShown = false;

    Card card; // what the window shows
    // How the start-up finds the card's pictures: the .exe from its picture
    // folder; the screensaver falls back on the pictures it carries.
    bool (*startCard)(Card& card, std::string& problems) = StartCardFromWindowsPlaces;
};
extern WindowsShell TheShell;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The one box of a start-up that cannot go on, captioned "Error", with the
// text (UTF-8: it names paths in any language) in Unicode; it is noted in
// TheShell.StartupProblemShown.
void ShowErrorBox(const std::string& text);

// Chooses and sets the window's pixel format; false once a step has failed
// and the box saying so has been shown.
bool SetupPixelFormat(HDC deviceContext);
LRESULT StartUp(HWND window); // WM_CREATE
LRESULT TearDown();           // WM_DESTROY
LRESULT RunFrame();           // WM_PAINT

void CALLBACK FrameTimerCallback(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                 DWORD_PTR reserved2);
