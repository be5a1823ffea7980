// The Linux program: the card on SDL2, in a borderless window over the whole
// screen. main() (Main.cpp) holds the loop; these are the steps it calls.
// All of the shell's state is one record, TheShell, written on the main
// thread, and by the end-signal handler in its two sig_atomic_t fields only.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "Card.h"

struct SDL_Window;
typedef void* SDL_GLContext;

extern const char* const WindowTitle; // "Happy New Year, Tarmoven!!! :)"

struct ShellState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // The card the window shows, from start-up to teardown.
    Card card;
    // The frame clock: seconds between the two latest swaps (1/60 before the
    // first), and the performance counter's rate and reading after the latest.
    float frameDelta = FirstFrameDelta;
    int64_t counterFrequency = 0;
    int64_t previousCounter = 0;
    // The card's sound device (0: silent, none was opened or none is wanted).
    uint32_t audioDevice = 0;
    // Set by the handler of SIGTERM, SIGINT and SIGHUP: the program is to end.
    volatile sig_atomic_t endRequested = 0;
    // The process group of the message box's process while one is up (0: none).
    volatile sig_atomic_t boxGroup = 0;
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

// Picks the picture folder (working directory, the program's own path) and
// starts the card from it; false, with every problem and the folders looked
// in, when there is nothing to draw with.
bool StartCardFromPictureFolder(Card& card, std::string& problems);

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

// The seconds between two counter readings, divided in double and rounded
// once to float.
float ElapsedSeconds(int64_t now, int64_t previous, int64_t frequency);
