// Xvfb and the X client side of the end-to-end tests. Windows come and go
// while a test looks at them, so X errors about vanished windows are
// expected and swallowed.
#include "VirtualScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace e2e {

namespace {

// Runs an Xvfb server on a display number the server picks and works with it as an X client.
// Starting the screen launches the server, reads its number from a pipe and starts a keeper thread
// with its own connection, which marks window states; stopping goes the other way round. A session
// uses a separate connection to list windows, grab the screen and send keys, pointer moves and
// close requests. Its methods use the stored connection without checking it, so the session must
// be opened successfully first.
Display* D(void* p) { return static_cast<Display*>(p); }

// Xlib's default handler prints the error and exits the program. With this one installed a request
// on a vanished window just fails, and the caller sees that from its result.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

} // namespace

bool VirtualScreen::Start(int width, int height, std::string* problem, bool withOpenGL)
{
    Stop();
    int fds[2];
    if (pipe(fds) != 0) {
        *problem = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The write end must survive exec in the server; everything else of ours
    // is close-on-exec.
    LaunchRequest launch;
    // With -displayfd the server chooses a free display and writes its number, ended by a newline,
    // to the inherited descriptor. -noreset keeps it from resetting when the last client
    // disconnects, and the last two words switch GLX on or off together.
    launch.argv = {"Xvfb",         "-displayfd", std::to_string(fds[1]), "-screen", "0",
                 std::to_string(width) + "x" + std::to_string(height) + "x24",
                 "-nolisten",    "tcp",        "-noreset",             withOpenGL ? "+extension" : "-extension",
                 "GLX"};
    if (!server_.Start(launch, problem)) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    // With our copy of the write end closed, a server that dies early ends the read below at once
    // instead of using up the 20 seconds.
    close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The newline marks a complete number, so a partial "1" of "12" is not taken for the display.
    // Each poll gets just the time left, which keeps the whole wait within one deadline.
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char c;
        if (read(fds[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        server_.Kill();
        // The server's error text arrives through the reader thread, so that has to finish before
        // Stderr() is put into the message.
        server_.FinishOutput(std::chrono::milliseconds(200));
        *problem = "Xvfb did not report a display number: " + server_.Stderr();
        return false;
    }
    number.pop_back();
    display_ = ":" + number;
    width_ = width;
    height_ = height;
    // Set before the keeper starts, because Stop() returns early without it and would leave the
    // server running if the keeper fails.
    running_ = true;
    if (!keeper_.Start(display_, problem)) {
        Stop();
        return false;
    }
    return true;
}

void VirtualScreen::Stop()
{
    if (!running_)
        return;
    // The keeper closes its connection while the server is still alive; Xlib treats a lost
    // connection as fatal and exits the program.
    keeper_.Stop();
    server_.Kill();
    running_ = false;
}

XSession::XSession() = default;

XSession::~XSession() { Close(); }

void XSession::Close()
{
    if (display_)
        XCloseDisplay(D(display_));
    display_ = nullptr;
}

bool XSession::Open(const std::string& display, std::string* problem)
{
    Close();
    // The handler belongs to the process, not to one connection, so it also applies to the other
    // displays opened here.
    XSetErrorHandler(IgnoreXError);
    display_ = XOpenDisplay(display.c_str());
    if (!display_) {
        *problem = "cannot open X display " + display;
        return false;
    }
    int event, error, major, minor;
    // The fake keys and pointer moves depend on XTEST. When it is absent the connection stays open
    // until the next Close() or the destructor.
    if (!XTestQueryExtension(D(display_), &event, &error, &major, &minor)) {
        *problem = "the X server has no XTEST extension";
        return false;
    }
    return true;
}


std::string XSession::Title(WindowId window)
{
    Display* d = D(display_);
    const Atom netWmName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The UTF-8 title is preferred. The length of 1024 counts 32-bit units, so up to 4096 bytes
    // are read; a property of another type or format is ignored, but its data is still freed
    // below.
    if (XGetWindowProperty(d, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == utf8 && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data)
        XFree(data);
    if (!title.empty())
        return title;
    char* name = nullptr;
    // Falls back to the older WM_NAME. A window with neither name, or one that has vanished, gives
    // an empty title.
    if (XFetchName(d, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

Rect XSession::Geometry(WindowId window)
{
    Display* d = D(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes))
        return Rect{};
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent window, so the window's own origin is
    // translated to root coordinates to get its place on the screen.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return Rect{x, y, attributes.width, attributes.height};
}

bool XSession::IsMapped(WindowId window)
{
    XWindowAttributes attributes;
    // IsViewable also requires the ancestors to be mapped, so a mapped window inside an unmapped
    // one does not count.
    return XGetWindowAttributes(D(display_), window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<WindowInfo> XSession::TopLevelWindows()
{
    Display* d = D(display_);
    std::vector<WindowInfo> windows;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return windows;
    // Children come in stacking order, bottom first. Each query is a separate request, so a window
    // that vanishes in between stays in the list with an empty title, no size and mapped false.
    for (unsigned int i = 0; i < count; ++i) {
        WindowInfo info;
        info.id = children[i];
        info.title = Title(children[i]);
        info.geometry = Geometry(children[i]);
        info.mapped = IsMapped(children[i]);
        windows.push_back(info);
    }
    if (children)
        XFree(children);
    return windows;
}

std::vector<WindowInfo> XSession::MappedWindowsTitled(const std::string& title)
{
    std::vector<WindowInfo> found;
    for (const WindowInfo& w : TopLevelWindows())
        if (w.mapped && w.title == title)
            found.push_back(w);
    return found;
}

bool XSession::WaitForWindow(const std::string& title, std::chrono::milliseconds bound, WindowInfo* found)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Looking comes before the deadline check, so even a bound of zero gives one look.
    do {
        const std::vector<WindowInfo> windows = MappedWindowsTitled(title);
        if (!windows.empty()) {
            // When several windows share the title, the one lowest in the stacking order is
            // returned.
            if (found)
                *found = windows.front();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Tells whether the window lists WM_DELETE_WINDOW among its protocols, which is the message
// RequestClose sends. A window without a protocol list gives false.
bool XSession::TakesDeleteRequests(WindowId window)
{
    Display* d = D(display_);
    Atom* protocols = nullptr;
    int count = 0;
    bool takes = false;
    if (XGetWMProtocols(d, window, &protocols, &count)) {
        const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
        for (int i = 0; i < count; ++i)
            takes = takes || protocols[i] == deleteWindow;
        XFree(protocols);
    }
    return takes;
}

Image XSession::GrabScreen()
{
    Display* d = D(display_);
    const Window root = DefaultRootWindow(d);
    XWindowAttributes attributes;
    XGetWindowAttributes(d, root, &attributes);
    XImage* shot = XGetImage(d, root, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    Image image;
    // A failed grab gives an empty image, which SavePng then refuses with a message.
    if (!shot)
        return image;
    image = Image(attributes.width, attributes.height);
    // Counts the zero bits below a channel's mask: 0xff0000 gives 16. Working from the masks makes
    // the conversion follow the server's channel order, and the check for a zero mask keeps the
    // loop from running forever.
    auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    const int rs = shiftOf(shot->red_mask), gs = shiftOf(shot->green_mask), bs = shiftOf(shot->blue_mask);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            image.At(x, y) = Rgb{uint8_t((p & shot->red_mask) >> rs), uint8_t((p & shot->green_mask) >> gs),
                                 uint8_t((p & shot->blue_mask) >> bs)};
        }
    // This frees the pixel data together with the XImage structure.
    XDestroyImage(shot);
    return image;
}

void XSession::Focus(WindowId window)
{
    Display* d = D(display_);
    const Rect g = Geometry(window);
    // The pointer goes to the middle of the window before it gets the keyboard focus, so both
    // kinds of input are directed there.
    XTestFakeMotionEvent(d, DefaultScreen(d), g.x + g.width / 2, g.y + g.height / 2, CurrentTime);
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    // Wine makes the window active only once it has handled the FocusIn;
    // keys sent before that go nowhere.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

static void FakeKey(Display* d, const char* keysymName, bool down)
{
    const KeySym sym = XStringToKeysym(keysymName);
    // XTEST sends keys, not characters, so the symbol is mapped to the key that carries it. No
    // modifier is pressed along with it; a shifted symbol needs Shift pressed separately.
    const KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    // XSync waits until the server has handled the event, so the pauses in TapKey and HoldKey are
    // measured from a key that is really down.
    XSync(d, False);
}

void XSession::PressKey(const char* keysymName) { FakeKey(D(display_), keysymName, true); }
void XSession::ReleaseKey(const char* keysymName) { FakeKey(D(display_), keysymName, false); }

void XSession::TapKey(const char* keysymName)
{
    PressKey(keysymName);
    // Without a pause the press and release would arrive back to back, and a program that samples
    // the key state could miss the tap.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ReleaseKey(keysymName);
}

void XSession::HoldKey(const char* keysymName, std::chrono::milliseconds duration)
{
    PressKey(keysymName);
    std::this_thread::sleep_for(duration);
    ReleaseKey(keysymName);
}

bool XSession::AutoRepeatOn()
{
    XKeyboardState state;
    XGetKeyboardControl(D(display_), &state);
    // This is the server's global setting, so it shows changes made by other clients too.
    return state.global_auto_repeat == AutoRepeatModeOn;
}

void XSession::MovePointer(int x, int y)
{
    Display* d = D(display_);
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XSync(d, False);
}

void XSession::Click(unsigned button)
{
    Display* d = D(display_);
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    XSync(d, False);
}

WindowId XSession::CreatePlainWindow(Rect where, Rgb colour)
{
    Display* d = D(display_);
    const unsigned long pixel = (unsigned long)colour.r << 16 | (unsigned long)colour.g << 8 | colour.b;
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), where.x, where.y, unsigned(where.width),
                                              unsigned(where.height), 0, 0, pixel);
    // Placed where asked, with no window manager to move it.
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    XChangeWindowAttributes(d, window, CWOverrideRedirect, &attributes);
    XMapWindow(d, window);
    XSync(d, False);
    return window;
}

void XSession::DestroyPlainWindow(WindowId window)
{
    Display* d = D(display_);
    XDestroyWindow(d, window);
    XSync(d, False);
}

bool XSession::CursorVisible()
{
    XFixesCursorImage* cursor = XFixesGetCursorImage(D(display_));
    if (!cursor)
        return false;
    bool visible = false;
    // ARGB, one pixel per unsigned long; a hidden cursor is all transparent.
    for (size_t i = 0; i < static_cast<size_t>(cursor->width) * cursor->height && !visible; ++i)
        visible = ((cursor->pixels[i] >> 24) & 0xff) != 0;
    XFree(cursor);
    return visible;
}

// Sends the message a window manager sends when the user clicks the close button. It is a request:
// the program decides itself whether to close, so callers have to wait for the effect.
void XSession::RequestClose(WindowId window)
{
    Display* d = D(display_);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it has selected.
    XSendEvent(d, window, False, NoEventMask, &event);
    XSync(d, False);
}

} // namespace e2e

namespace e2e {

bool WindowStateKeeper::Start(const std::string& display, std::string* problem)
{
    Stop();
    // The keeper gets its own connection, so its thread does not compete with an XSession for
    // events or for Xlib's per-connection state.
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
        *problem = "cannot open X display " + display + " for the window states";
        return false;
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    // Once this returns the server has registered the selection, so windows mapped after Start()
    // are reported. Connection and stop flag are set before the thread starts, because Run() reads
    // both.
    XSync(d, False);
    display_ = d;
    stop_ = false;
    thread_ = std::thread(&WindowStateKeeper::Run, this);
    return true;
}

void WindowStateKeeper::Stop()
{
    stop_ = true;
    // The thread must have ended before its connection is closed. With nothing running both steps
    // are skipped, which lets Start() call this first.
    if (thread_.joinable())
        thread_.join();
    if (display_)
        XCloseDisplay(D(display_));
    display_ = nullptr;
}

// Does one part of a window manager's work: it records on each top-level window whether it is
// shown, in the WM_STATE property that clients read.
void WindowStateKeeper::Run()
{
    Display* d = D(display_);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    auto setState = [&](Window window, long state) {
        // Xlib takes 32-bit property data as an array of long, even where long has 64 bits. The
        // second value is the icon window, of which there is none.
        const long value[2] = {state, static_cast<long>(None)};
        XChangeProperty(d, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), 2);
        XFlush(d);
    };
    while (!stop_) {
        // XPending looks at Xlib's own queue first, since events already read from the socket
        // would not wake poll. The 20 ms limit keeps the thread responsive to stop_, and
        // XNextEvent below is reached only with an event waiting, so it does not block.
        if (!XPending(d)) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(d, &event);
        // Only top-level windows (children of the root) that a window
        // manager would manage: override-redirect ones are the client's own.
        if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(d) && !event.xmap.override_redirect)
            setState(event.xmap.window, NormalState);
        else if (event.type == UnmapNotify && event.xunmap.event == DefaultRootWindow(d))
            setState(event.xunmap.window, WithdrawnState);
    }
}

} // namespace e2e
