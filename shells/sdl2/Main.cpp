// The Linux program's entry and its loop: the options, SDL's video, the
// window and its OpenGL context, the card from its picture folder, then
// frames back to back (events, frame, swap, time) until something asks it to
// end, and the teardown in reverse. The steps come in the Windows program's
// order, so both start, run and end the same card the same way.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Shell.h"

#ifndef CARD_VERSION
#error "CARD_VERSION must name the program's version"
#endif

namespace {

const char* const Help =
    "Usage: newyear-card [--help | --version]\n"
    "\n"
    "Plays the full-screen New Year card until Escape is pressed (SIGTERM,\n"
    "SIGINT and SIGHUP end it the same way). The four pictures are read from\n"
    "Data/ in the working directory; when there is no Data/ folder there,\n"
    "from Data/ next to the program, then from ../share/newyear-card/Data\n"
    "beside the program's folder. It needs an X11 or Wayland display, unless\n"
    "SDL_VIDEODRIVER names another video driver.\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n";

// Everything that has to be in place before the first frame. False when
// the card cannot start; the box saying why has been shown then.
bool StartUp(ShellState& shell)
{
    if (!OpenCardWindow(shell))
        return false;
    // A picture that cannot be read is never drawn with: one box says what
    // is wrong with every file, and where the pictures were looked for.
    std::string problems;
    if (!StartCardFromPictureFolder(shell.card, problems)) {
        ShowErrorBox(problems);
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    StartCardSound(shell);
    StartBurstClock(shell.card, static_cast<uint32_t>(SDL_GetTicks64()));
    shell.counterFrequency = static_cast<int64_t>(SDL_GetPerformanceFrequency());
    shell.previousCounter = static_cast<int64_t>(SDL_GetPerformanceCounter());
    shell.frameDelta = FirstFrameDelta;
    SDL_ShowWindow(shell.window);
    SDL_RaiseWindow(shell.window);
    return true;
}

// Gives back whatever the start-up got, in reverse: the sound, the card
// (its context still current), the context, the window, SDL.
void TearDown(ShellState& shell)
{
    StopCardSound(shell);
    StopCard(shell.card);
    CloseCardWindow(shell);
    SDL_Quit();
}

} // namespace

int main(int argc, char** argv)
{
    // Asking what the program is never takes over the screen; anything else
    // on the command line is refused before anything starts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(Help, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("newyear-card %s\n", CARD_VERSION);
            return 0;
        }
        std::fprintf(stderr, "newyear-card: unknown option '%s' (--help lists the options)\n", argv[i]);
        return 2;
    }

    CatchEndSignals();
    // Without a display there is no one to show the card to, and no box to
    // say so in: one line, and the status X programs end with then.
    std::string problem;
    if (!StartVideo(problem)) {
        std::fprintf(stderr, "newyear-card: %s\n", problem.c_str());
        return 1;
    }

    ShellState& shell = TheShell;
    if (StartUp(shell)) {
        // Each frame advances the scene by the time the one before took,
        // from swap to swap.
        while (!EndAsked(shell)) {
            RunCardFrame(shell.card, shell.frameDelta, static_cast<uint32_t>(SDL_GetTicks64()));
            PassSoundEvents(shell);
            SDL_GL_SwapWindow(shell.window);
            const int64_t now = static_cast<int64_t>(SDL_GetPerformanceCounter());
            shell.frameDelta = ElapsedSeconds(now, shell.previousCounter, shell.counterFrequency);
            shell.previousCounter = now;
        }
    }
    TearDown(shell);
    return 0;
}
