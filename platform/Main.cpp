// The process entry for the Linux builds: Windows starts a GUI program at
// WinMain with its instance and show command; here main does the same.
// --help and --version are answered here and the card does not start, so
// asking what the program is never takes over the screen.
#include <cstdio>
#include <cstring>

#include "Win32Platform.h"

#ifndef CARD_VERSION
#error "CARD_VERSION must name the program's version"
#endif

namespace {

const char* const Help =
    "Usage: newyear-card [--help | --version]\n"
    "\n"
    "Plays the full-screen New Year card until Escape is pressed. The four\n"
    "pictures are read from Data/ in the working directory; when there is no\n"
    "Data/ folder there, from Data/ next to the program, then from\n"
    "../share/newyear-card/Data beside the program's folder.\n"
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
    // Windows passes the command line without the program name; the card
    // reads none, so it is empty.
    static char commandLine[] = "";
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
    return WinMain(instance, nullptr, commandLine, SW_SHOWDEFAULT);
}
