// The Linux program's entry and its loop: the options, SDL's video, the
// window and its OpenGL context, the card from its picture folder, then
// frames back to back (events, frame, swap, time) until something asks it to
// end, and the teardown in reverse. The steps come in the Windows program's
// order, so both start, run and end the same card the same way.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "RegularFile.h"
#include "Shell.h"

#ifndef CARD_VERSION
#error "CARD_VERSION must name the program's version"
#endif

namespace {

const char* const Help =
    "Usage: newyear-card [FOLDER | --help | --version | --root | --window-id ID]\n"
    "\n"
    "Plays the full-screen New Year card until Escape is pressed (SIGTERM,\n"
    "SIGINT and SIGHUP end it the same way). With FOLDER, it plays the card of\n"
    "that folder: the pictures in FOLDER/Data. Without it, the pictures are\n"
    "read from Data/ in the working directory; when there is no Data/ folder\n"
    "with the card's pictures there, from Data/ next to the program, then\n"
    "from ../share/newyear-card/Data beside the program's folder. It needs an\n"
    "X11 or Wayland display, unless SDL_VIDEODRIVER names another video\n"
    "driver.\n"
    "\n"
    "  -h, --help  show this text and end\n"
    "  --version   show the version and end\n"
    "\n"
    "As a screensaver hack (also with one dash, as screensavers write them):\n"
    "  --root          draw on the root window, or into the window that\n"
    "                  XSCREENSAVER_WINDOW names\n"
    "  --window-id ID  draw into the X window ID (decimal or 0x...)\n"
    "Either ends when that window is destroyed, or on SIGTERM.\n";

// Everything that has to be in place before the first frame. False when
// the card cannot start; the box saying why has been shown then.
bool StartUp(ShellState& shell)
{
    if (!(shell.screensaver ? OpenGivenWindow(shell) : OpenCardWindow(shell)))
        return false;
    // A picture that cannot be read is never drawn with: one box says what
    // is wrong with every file, and where the pictures were looked for.
    std::string problems;
    if (!StartCardFromPictureFolder(shell.card, FindPicturePlaces(shell.cardFolder), problems)) {
        ShowErrorBox(problems);
        return false;
    }
    // The sender's greeting names the window, as it names the page.
    if (!shell.card.greetingTitle.empty())
        SDL_SetWindowTitle(shell.window, shell.card.greetingTitle.c_str());
    // A window that is not the card's own is shown by whoever gave it.
    if (!shell.screensaver)
        SDL_ShowCursor(SDL_DISABLE);
    StartCardSound(shell);
    StartBurstClock(shell.card, static_cast<uint32_t>(SDL_GetTicks64()));
    const int64_t frequency = static_cast<int64_t>(SDL_GetPerformanceFrequency());
    shell.clock.Start(frequency, static_cast<int64_t>(SDL_GetPerformanceCounter()));
    if (!shell.screensaver) {
        SDL_ShowWindow(shell.window);
        SDL_RaiseWindow(shell.window);
    }
    return true;
}

// Gives back whatever the start-up got, in reverse: the sound, the card
// (its context still current), the context, the window, SDL.
void TearDown(ShellState& shell)
{
    StopCardSound(shell);
    StopCard(shell.card);
    CloseCardWindow(shell);
    CloseGivenWindowWatch(shell);
    SDL_Quit();
}

} // namespace

int main(int argc, char** argv)
{
    // Asking what the program is never takes over the screen; an unknown
    // option, a second folder or a folder that is not there is refused
    // before anything starts.
    ShellState& shell = TheShell;
    std::string cardFolder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Help, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("newyear-card %s\n", CARD_VERSION);
            return 0;
        }
        const char* option = argv[i];
        switch (ReadScreensaverOption(argc, argv, i, shell.givenWindow)) {
        case ScreensaverOption::Root:
        case ScreensaverOption::Window:
            shell.screensaver = true;
            continue;
        case ScreensaverOption::Bad:
            std::fprintf(stderr, "newyear-card: '%s' needs an X window id (--help lists the options)\n", option);
            return 2;
        case ScreensaverOption::Other:
            break;
        }
        if (argv[i][0] == '-' || argv[i][0] == '\0') {
            std::fprintf(stderr, "newyear-card: unknown option '%s' (--help lists the options)\n", argv[i]);
            return 2;
        }
        if (!cardFolder.empty()) {
            std::fprintf(stderr, "newyear-card: one card folder at a time, not '%s' as well (--help says more)\n",
                         argv[i]);
            return 2;
        }
        if (!IsFolderPath(argv[i])) {
            std::fprintf(stderr, "newyear-card: '%s' is not a folder (--help says how to name a card folder)\n",
                         argv[i]);
            return 2;
        }
        cardFolder = argv[i];
    }

    CatchEndSignals();
    // Without a display there is no one to show the card to, and no box to
    // say so in: one line, and the status X programs end with then.
    std::string problem;
    if (!StartVideo(problem)) {
        std::fprintf(stderr, "newyear-card: %s\n", problem.c_str());
        return 1;
    }

    shell.cardFolder = cardFolder;
    if (StartUp(shell)) {
        // Each frame advances the scene by the time the one before took,
        // from swap to swap (at most the frame clock's cap).
        while (!EndAsked(shell) && !GivenWindowGone(shell)) {
            const uint32_t tickCount = static_cast<uint32_t>(SDL_GetTicks64());
            RunCardFrame(shell.card, shell.clock.FrameDelta, shell.clock.TickCount(tickCount));
            PassSoundEvents(shell);
            SDL_GL_SwapWindow(shell.window);
            shell.clock.FrameShown(static_cast<int64_t>(SDL_GetPerformanceCounter()));
        }
    }
    TearDown(shell);
    return 0;
}
