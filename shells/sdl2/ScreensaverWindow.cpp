// The card as a screensaver hack of the X11 screensavers' kind: drawn into a
// window it is given (--window-id ID, or the one XSCREENSAVER_WINDOW names
// when it is started with --root, as those screensavers start their hacks),
// or onto the root window itself. It ends when that window is destroyed, or
// on SIGTERM as always. A second X connection of its own watches the window:
// SDL does not report the end of a window it did not make.
#include "Shell.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The window is gone, or never was: the errors its drawing then gives are
// expected, and the watch below says that the card is to end.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A hack has no one to show a box to: the screensaver keeps its output.
bool Refuse(const std::string& text)
{
    std::fprintf(stderr, "newyear-card: %s\n", text.c_str());
    return false;
}

bool ReadWindowId(const char* text, unsigned long& window)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    window = std::strtoul(text, &end, 0); // decimal, or 0x... as the screensavers write it
    return *end == '\0' && window != 0;
}

bool IsOption(const char* argument, const char* name)
{
    // Both -root and --root: the screensavers write one dash.
    if (argument[0] == '-' && argument[1] == '-')
        ++argument;
    return std::strcmp(argument, name) == 0;
}

} // namespace

ScreensaverOption ReadScreensaverOption(int argc, char** argv, int& at, unsigned long& window)
{
    const char* argument = argv[at];
    if (IsOption(argument, "-root")) {
        // The screensaver's own window when it names one, else the root.
        if (!ReadWindowId(std::getenv("XSCREENSAVER_WINDOW"), window))
            window = 0;
        return ScreensaverOption::Root;
    }
    if (IsOption(argument, "-window-id")) {
        if (at + 1 >= argc || !ReadWindowId(argv[at + 1], window))
            return ScreensaverOption::Bad;
        ++at;
        return ScreensaverOption::Window;
    }
    return ScreensaverOption::Other;
}

bool OpenGivenWindow(ShellState& shell)
{
    Display* watch = XOpenDisplay(nullptr);
    if (!watch)
        return Refuse("cannot open the display to draw the card on");
    shell.givenWindowWatch = watch;
    XSetErrorHandler(IgnoreXError);
    if (shell.givenWindow == 0)
        shell.givenWindow = DefaultRootWindow(watch);
    // Told when it is destroyed; a window that is not there gives no
    // attributes.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(watch, Window(shell.givenWindow), &attributes))
        return Refuse("there is no window " + std::to_string(shell.givenWindow) + " to draw the card in");
    XSelectInput(watch, Window(shell.givenWindow), StructureNotifyMask);
    XSync(watch, False);

    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    RequestCardPixelFormat();
    shell.window = SDL_CreateWindowFrom(reinterpret_cast<void*>(shell.givenWindow));
    if (!shell.window)
        return Refuse(std::string("cannot draw the card in the window given: ") + SDL_GetError());
    return StartCardContext(shell);
}

bool GivenWindowGone(ShellState& shell)
{
    Display* watch = static_cast<Display*>(shell.givenWindowWatch);
    if (!watch)
        return false;
    while (XPending(watch) > 0) {
        XEvent event;
        XNextEvent(watch, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == Window(shell.givenWindow))
            return true;
    }
    return false;
}

void CloseGivenWindowWatch(ShellState& shell)
{
    if (shell.givenWindowWatch)
        XCloseDisplay(static_cast<Display*>(shell.givenWindowWatch));
    shell.givenWindowWatch = nullptr;
}
