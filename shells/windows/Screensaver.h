// The card as a Windows screensaver (newyear-card.scr): what Windows asks of
// it on the command line, the full-screen and preview windows, the settings
// box, and the pictures it carries inside itself for a folder without its
// own. The frames, the start-up and the teardown are the card's shell's own
// (Shell.h); only the window, its ending and the pictures differ.
#pragma once

#include <cstdint>
#include <string>

#include "Card.h"

// What Windows starts a screensaver for: /s (or nothing) to play over every
// screen, /p HWND to play in the settings dialog's little preview, /c to
// show its settings. An argument it does not know is ignored, and the card
// plays full screen.
enum class ScreensaverMode { FullScreen, Preview, Settings };

struct ScreensaverArguments {
    ScreensaverMode mode = ScreensaverMode::FullScreen;
    // The window given after /p or /c ("/p 1234", "/p:1234"); 0 when none.
    uintptr_t window = 0;
};

// Reads the command line Windows passes (the program's name already taken
// off, as WinMain gets it). The letter takes either case and either '/' or
// '-'; the window is a decimal number after a space or a colon.
ScreensaverArguments ReadScreensaverArguments(const char* commandLine);

// How far, in pixels along either axis, the pointer may move from where the
// screensaver first saw it before that counts as the person coming back.
constexpr int PointerStillPixels = 4;

// Starts the card from Data/ where the program looks for it, and where
// there is none or a picture there cannot be used, from the pictures built
// into the program; says nothing either way. False only when even those
// cannot be drawn with.
bool StartScreensaverCard(Card& card, std::string& problems);

// The four default pictures as the build made them, carried as resources
// of the program (one per row of the card's table; no greeting).
void FindBuiltInPictures(PictureBytes (&pictures)[CardPictureCount]);

// The resource number of the table's first picture; the others follow.
constexpr int BuiltInPictureResource = 100;
