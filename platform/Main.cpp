// The process entry for the Linux builds: Windows starts a GUI program at
// WinMain with its instance and show command; here main does the same.
// --help and --version are answered here and the card does not start, so
// asking what the program is never takes over the screen.
#include <cstdio>
#include <cstring>

#include <string>

#include "Backend.h"
#include "Win32Platform.h"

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

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Help, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("newyear-card %s\n", CARD_VERSION);
        return 0;
    }
    // Without a display there is no one to show the card to, and no box to
    // say so in: one line, and the status X programs end with then.
    std::string problem;
    if (!BackendStartProgram(&problem)) {
        std::fprintf(stderr, "newyear-card: %s\n", problem.c_str());
        return 1;
    }
    // Windows passes the command line without the program name; the card
    // reads none, so it is empty.
    static char commandLine[] = "";
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
    const int status = WinMain(instance, nullptr, commandLine, SW_SHOWDEFAULT);
    return status;
}
