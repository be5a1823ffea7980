// The Linux program: the card on SDL2, in a borderless window over the whole
// screen. main() (Main.cpp) holds the loop; these are the steps it calls.
// All of the shell's state is one record, TheShell, written on the main
// thread, and by the end-signal handler in its two sig_atomic_t fields only.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "Card.h"
#include "PictureFolder.h"

struct SDL_Window;
typedef void* SDL_GLContext;

extern const char* const WindowTitle; // "Happy New Year, Tarmoven!!! :)"

struct ShellState {
    // The card folder named on the command line ("" for none).
    std::string cardFolder;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // The card the window shows, from start-up to teardown.
    Card card;
    // The frame clock, fed with SDL's performance counter after each swap.
    FrameClock clock;
    // The card's sound device (0: silent, none was opened or none is wanted).
    uint32_t audioDevice = 0;
    // Set by the handler of SIGTERM, SIGINT and SIGHUP: the program is to end.
    volatile sig_atomic_t endRequested = 0;
    // The process group of the message box's process while one is up (0: none).
    volatile sig_atomic_t boxGroup = 0;
    // As a screensaver hack (--root, --window-id): drawn into the X window
    // given (0 until it is opened: the root window) instead of a window of
    // its own, with the X connection (Display*) that watches for its end.
    bool screensaver = false;
    unsigned long givenWindow = 0;
    void* givenWindowWatch = nullptr;
};
extern ShellState TheShell;

// SIGTERM, SIGINT and SIGHUP set TheShell.endRequested and take a message
// box that is up down at once. Called first, before SDL starts.
void CatchEndSignals();

// Starts SDL's video on a driver that shows the card to a person: the one
// SDL_VIDEODRIVER names, or x11 / wayland as DISPLAY / WAYLAND_DISPLAY say.
// False, with the one line to print, when there is no such display.
bool StartVideo(std::string& problem);

// The hidden full-screen window with a double-buffered RGBA compatibility
// context, current, frames back to back (no wait for the vertical blank).
// False once a step has failed and the box saying which has been shown;
// what was made is left in the shell for CloseCardWindow.
bool OpenCardWindow(ShellState& shell);
void CloseCardWindow(ShellState& shell);
// The GL attributes of the card's window, asked before a window is made or
// taken; and its context, made current, frames back to back.
void RequestCardPixelFormat();
bool StartCardContext(ShellState& shell);

// The screensaver hack's options (ScreensaverWindow.cpp): --root (the window
// XSCREENSAVER_WINDOW names, else the root window; window is 0 for the
// root) and --window-id ID, also with one dash. `at` is moved past an
// option's value.
enum class ScreensaverOption { Other, Root, Window, Bad };
ScreensaverOption ReadScreensaverOption(int argc, char** argv, int& at, unsigned long& window);
// Draws into shell.givenWindow (0: the root window) with the card's context,
// watching it for its end. False once a step has failed and said so.
bool OpenGivenWindow(ShellState& shell);
// Whether the given window has been destroyed since the last look.
bool GivenWindowGone(ShellState& shell);
void CloseGivenWindowWatch(ShellState& shell);

// Where the program stands and where it is, and the card folder named on
// the command line ("" for none), for the card's StartCardFromPictureFolder.
PicturePlaces FindPicturePlaces(const std::string& cardFolder);

// The text on standard error as "Error: text", then one box titled "Error",
// shown in a child process of its own group: an end signal closes it at
// once, and it ends with the program however the program ends. Returns once
// the box is dismissed or taken down; after an end signal it shows nothing.
void ShowErrorBox(const std::string& text);

// The card's sound, when its folder chose some: SDL's audio device, fed by
// the card from SDL's audio thread. Without a device the card is silent
// and nothing is said. StopCardSound fades it out and closes the device.
void StartCardSound(ShellState& shell);
void StopCardSound(ShellState& shell);
// After each frame: the frame's burst to the device's thread.
void PassSoundEvents(ShellState& shell);
// M: the sound off, or on again.
void ToggleSound(ShellState& shell);

// Empties the event queue: true when Escape, Alt+F4, the window manager's
// close request or an end signal asks the card to end. M switches the
// sound off and on; other keys are swallowed.
bool EndAsked(ShellState& shell);
