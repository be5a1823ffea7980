// The Windows shell: the entry point, the one window, its rendering context
// and the frame cycle with its clock, on the Win32 API. Its whole state is
// one record, TheShell. Everything but the sound's thread (Audio.cpp) runs on
// the main thread; the frame timer's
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

// The sound's buffers: two of 25 ms each, so a burst's bang is in the
// device's queue at most 50 ms after its frame.
constexpr int SoundBuffers = 2;
constexpr int SoundBufferSamples = 1200;

// The one box of a start-up that cannot go on, captioned "Error", with the
// text (UTF-8: it names paths in any language) in Unicode; it is noted in
// TheShell.StartupProblemShown.
void ShowErrorBox(const std::string& text);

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
    // How the start-up says why it cannot go on: the .exe in a box; the
    // screensaver, which nobody may be there to read, without one.
    void (*sayStartupProblem)(const std::string& text) = ShowErrorBox;
    // Called with each frame drawn, before it is shown; none in the .exe.
    void (*beforeSwap)() = nullptr;

    // The card's sound, when its folder chose some and a device opened:
    // waveOut with two buffers, the thread that fills them (woken by the
    // device's event), and the lock the frame and that thread share.
    HWAVEOUT WaveOut = nullptr;
    HANDLE SoundEvent = nullptr;
    HANDLE SoundThread = nullptr; // null: silent
    CRITICAL_SECTION SoundLock = {};
    volatile LONG SoundEnding = 0;
    WAVEHDR SoundHeaders[SoundBuffers] = {};
    int16_t SoundSamples[SoundBuffers][2 * SoundBufferSamples] = {};
};
extern WindowsShell TheShell;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Chooses and sets the window's pixel format; false once a step has failed
// and that has been said (TheShell.sayStartupProblem).
bool SetupPixelFormat(HDC deviceContext);
LRESULT StartUp(HWND window); // WM_CREATE
LRESULT TearDown();           // WM_DESTROY
LRESULT RunFrame();           // WM_PAINT

// The card's sound (Audio.cpp): started after the card when its folder
// chose some, the frame's burst passed on after each frame, M toggling it,
// and stopped before the card. Without a device each does nothing.
void StartCardSound(WindowsShell& shell);
void PassSoundEvents(WindowsShell& shell);
void ToggleSound(WindowsShell& shell);
void StopCardSound(WindowsShell& shell);
void CALLBACK FrameTimerCallback(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                 DWORD_PTR reserved2);
