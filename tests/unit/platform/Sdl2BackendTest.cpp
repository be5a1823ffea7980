// The SDL2 backend on a real X server: a private Xvfb started for this test
// program. Checks what the window system sees (title, size, visibility, the
// picture) and what comes back from it (XTest keys as virtual keys with the
// repeat flag, the window manager's close request as WM_CLOSE).
#include "CoreState.h"
#include "SdlKeys.h"
#include "TestWindow.h"

// GoogleTest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Drives the platform layer's window, message, OpenGL, cursor and message-box calls against an X
// server and checks the outcome, partly through a second X connection that SDL knows nothing of.
// The global environment starts the server and sets DISPLAY before the first test, so both
// connections reach the same screen. The fixture resets the shared Received and Behaviour for each
// test, but not the backend, so a test that makes a window also gets it closed through WM_CLOSE.
// Tests find their window by title, cause events from the X side or a timer, and read the
// resulting messages with NextInput or GetMessageA.
extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr int ScreenWidth = 800;
constexpr int ScreenHeight = 600;
const char* const CardTitle = "Happy New Year, Tarmoven!!! :)";

// Starts Xvfb on a display number it picks itself (-displayfd) and points
// DISPLAY at it for the whole test program.
class PrivateXvfb : public ::testing::Environment {
public:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The child inherits the pipe's write end under the same descriptor number, so that number
        // as text is all Xvfb needs to report through it.
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        posix_spawn_file_actions_adddup2(&actions, devnull, STDERR_FILENO);
        // posix_spawnp searches PATH and returns an error number instead of setting errno, so 0
        // means the process was started.
        int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(devnull);
        // The parent must drop its own write end before reading. Otherwise a server that exits
        // without writing would never produce end of file, and the read below would block for
        // good.
        close(fds[1]);
        ASSERT_EQ(spawned, 0) << "cannot start Xvfb";
        std::string number;
        char c;
        // Reading also serves as the wait for the server to come up. The number ends at the
        // newline, so "99\n" becomes ":99"; end of file or an error ends the loop too and leaves
        // the text empty if nothing came before.
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
    }
    void TearDown() override
    {
        // pid_ is still -1 if SetUp failed before the spawn, and kill(-1, ...) would signal every
        // process this user may signal. The waitpid reaps the child so that no zombie is left.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The test's own connection to the server, for looking at the window.
class XConnection {
public:
    XConnection() : display_(XOpenDisplay(nullptr)) {}
    ~XConnection()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    Display* get() const { return display_; }

    // The top-level window whose title (_NET_WM_NAME or WM_NAME) is title.
    Window FindByTitle(const char* title) { return Search(DefaultRootWindow(display_), title); }

private:
    // Depth-first search that tests a window before its children and stops at the first match; 0
    // means that no window in the subtree has the title. Starting from the root, it also finds a
    // window nested inside another one.
    Window Search(Window w, const char* title)
    {
        if (TitleOf(w) == title)
            return w;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display_, w, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i)
                found = Search(children[i], title);
            // Xlib allocates the child list and leaves it null for a window without children; the
            // caller has to free it, after the recursion has used it.
            if (children)
                XFree(children);
        }
        return found;
    }
    std::string TitleOf(Window w)
    {
        Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
        Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        std::string title;
        // A window that lacks the property still yields Success, but with null data, so both are
        // checked before falling back to WM_NAME. The length 1024 counts 32-bit units, which
        // allows titles of up to 4096 bytes.
        if (XGetWindowProperty(display_, w, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
                Success &&
            data) {
            title.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
            return title;
        }
        char* name = nullptr;
        if (XFetchName(display_, w, &name) && name) {
            title = name;
            XFree(name);
        }
        return title;
    }

    Display* display_;
};

class Sdl2Backend : public ::testing::Test {
protected:
    void SetUp() override
    {
        Received.clear();
        Behaviour = TestWindowBehaviour{};
        // Windows are closed at the end of each test; the next one needs
        // no quit message left over.
        Behaviour.quitOnDestroy = false;
        RegisterTestClass("Display3D");
    }

    // Asks for a popup the size of the screen, without WS_VISIBLE, so tests have to call
    // ShowWindow before they can expect it on the display.
    HWND CreateCardWindow()
    {
        return CreateWindowExA(0, "Display3D", CardTitle, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                               GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
    }

    // The next message that is not a paint, within a time limit; paints are
    // dispatched on the way and the update region emptied after them, so
    // that only the window system makes the next one due.
    bool NextInput(MSG* msg, std::chrono::milliseconds limit = 3000ms)
    {
        // The deadline covers the whole call, not each message, so a steady stream of paints
        // cannot extend it. A false return means that no other message came in time, which some
        // tests use just to let early events drain.
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (CoreTakeMessage(msg)) {
                if (msg->message != WM_PAINT)
                    return true;
                DispatchMessageA(msg);
                CoreClearPaintDue(msg->hwnd);
            } else {
                std::this_thread::sleep_for(2ms);
            }
        }
        return false;
    }

    // GoogleTest builds a new fixture object for each test, after the global environment's SetUp,
    // so this opens a new connection to the private server each time and closes it with the test.
    XConnection x;
};

TEST(SdlKeys, SdlKeysBecomeWindowsVirtualKeys)
{
    // Letters map to their upper-case codes, so SDLK_a (97) becomes 'A' (65), and keypad 5 becomes
    // 0x60 + 5 = 0x65. The last entry expects 0 for a key without a mapping.
    const std::pair<int32_t, WPARAM> cases[] = {
        {SDLK_ESCAPE, 27},     {SDLK_a, 'A'},       {SDLK_z, 'Z'},        {SDLK_0, '0'},      {SDLK_9, '9'},
        {SDLK_F1, VK_F1},      {SDLK_F12, VK_F12},  {SDLK_SPACE, VK_SPACE}, {SDLK_RETURN, VK_RETURN},
        {SDLK_LEFT, VK_LEFT},  {SDLK_UP, VK_UP},    {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN},
        {SDLK_LALT, VK_MENU},  {SDLK_KP_5, VK_NUMPAD0 + 5}, {SDLK_WWW, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromSdl(c.first), c.second) << SDL_GetKeyName(c.first);
    EXPECT_EQ(VK_ESCAPE, 27);
    EXPECT_EQ(VK_F1, 0x70);
}

TEST_F(Sdl2Backend, TheWindowHasTheTitleAndTheScreensRectangleAndShowsOnlyWhenShown)
{
    ASSERT_NE(x.get(), nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), ScreenWidth);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), ScreenHeight);
    HWND hwnd = CreateCardWindow();
    ASSERT_NE(hwnd, nullptr);
    XSync(x.get(), False);
    Window w = x.FindByTitle(CardTitle);
    ASSERT_NE(w, 0u) << "no X window with the exact title";
    XWindowAttributes attributes{};
    XGetWindowAttributes(x.get(), w, &attributes);
    // Creation alone must not map the window. The attributes are a snapshot, so the loop below has
    // to fetch them again to see the change.
    EXPECT_NE(attributes.map_state, IsViewable);

    ShowWindow(hwnd, SW_SHOWDEFAULT);
    XSync(x.get(), False);
    // Mapping happens asynchronously in the server, so this polls for up to 200 × 5 ms, about one
    // second, and leaves the verdict to the check after it.
    for (int i = 0; i < 200 && attributes.map_state != IsViewable; ++i) {
        std::this_thread::sleep_for(5ms);
        XGetWindowAttributes(x.get(), w, &attributes);
    }
    EXPECT_EQ(attributes.map_state, IsViewable);
    int rootX = -1, rootY = -1;
    Window child;
    // The x and y in the attributes are relative to the parent window, so the window's own (0, 0)
    // is translated into root coordinates to get its place on the screen.
    XTranslateCoordinates(x.get(), w, DefaultRootWindow(x.get()), 0, 0, &rootX, &rootY, &child);
    EXPECT_EQ(rootX, 0);
    EXPECT_EQ(rootY, 0);
    EXPECT_EQ(attributes.width, ScreenWidth);
    EXPECT_EQ(attributes.height, ScreenHeight);
    // Has to be an assertion that stops the test, because the next lines index the first element.
    ASSERT_EQ(CoreWindows().size(), 1u);
    EXPECT_EQ(CoreWindows()[0].rect.right, ScreenWidth);
    EXPECT_EQ(CoreWindows()[0].rect.bottom, ScreenHeight);

    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    // SDL's own connection destroys the X window; on a loaded machine the
    // server may take a moment to show that on ours.
    Window left = x.FindByTitle(CardTitle);
    for (int i = 0; i < 400 && left != 0; ++i) {
        std::this_thread::sleep_for(5ms);
        XSync(x.get(), False);
        left = x.FindByTitle(CardTitle);
    }
    EXPECT_EQ(left, 0u);
}

TEST_F(Sdl2Backend, TheContextIsDoubleBufferedRgbaWithoutDepthAndFillsTheWindow)
{
    HWND hwnd = CreateCardWindow();
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    HDC dc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd = CardRequest();
    // The pixel format has to be set before wglCreateContext, which needs it to create a context
    // for this device context.
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC rc = wglCreateContext(dc);
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "wglCreateContext must not make the context current";
    ASSERT_TRUE(wglMakeCurrent(dc, rc));

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], ScreenWidth);
    EXPECT_EQ(viewport[3], ScreenHeight);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
    // Starting at -1 keeps a query that writes nothing from passing as the expected 0.
    GLint depthBits = -1, stencilBits = -1, redBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    EXPECT_EQ(depthBits, 0);
    EXPECT_EQ(stencilBits, 0);
    EXPECT_EQ(redBits, 8);
    // Immediate mode is there: a compatibility context.
    glBegin(GL_QUADS);
    glEnd();
    // The error flag stays set until it is read, so this covers the queries above as well as the
    // empty glBegin/glEnd pair.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glClearColor(0.0f, 0.0f, 0.2f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(SwapBuffers(dc));
    glFinish();
    XSync(x.get(), False);
    Window w = x.FindByTitle(CardTitle);
    ASSERT_NE(w, 0u);
    unsigned long pixel = 0;
    // The picture may reach the window some time after SwapBuffers returns, so the pixel is read
    // up to 100 times, 10 ms apart. The bottom-right corner is sampled because a drawable smaller
    // than the window would miss it. The clear's blue of 0.2 × 255 = 51 is 0x33, hence 0x000033;
    // the mask drops the bits above the 24 colour bits.
    for (int attempt = 0; attempt < 100; ++attempt) {
        XImage* image = XGetImage(x.get(), w, ScreenWidth - 1, ScreenHeight - 1, 1, 1, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        if ((pixel & 0xFFFFFF) == 0x000033)
            break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(pixel & 0xFFFFFF, 0x000033u) << "the swapped picture is not the clear colour";

    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_TRUE(wglDeleteContext(rc));
    ReleaseDC(hwnd, dc);
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
}

TEST_F(Sdl2Backend, XTestKeysArriveAsVirtualKeysWithAutorepeat)
{
    HWND hwnd = CreateCardWindow();
    ShowWindow(hwnd, SW_SHOW);
    Window w = x.FindByTitle(CardTitle);
    ASSERT_NE(w, 0u);
    // Key events go to the window with the input focus. Only Xvfb is started here, with no window
    // manager to assign the focus, so the test does it.
    XSetInputFocus(x.get(), w, RevertToParent, CurrentTime);
    XSync(x.get(), False);
    MSG msg{};
    // Let the window settle (map, focus) before the keys.
    NextInput(&msg, 200ms);

    const std::pair<KeySym, WPARAM> keys[] = {{XK_Escape, 27}, {XK_a, 'A'}, {XK_F5, VK_F5}, {XK_space, VK_SPACE}};
    for (const auto& key : keys) {
        KeyCode code = XKeysymToKeycode(x.get(), key.first);
        XTestFakeKeyEvent(x.get(), code, True, CurrentTime);
        // The release follows the press at once, before autorepeat can start, so exactly one
        // key-down and one key-up are expected for each key.
        XTestFakeKeyEvent(x.get(), code, False, CurrentTime);
        XSync(x.get(), False);
        ASSERT_TRUE(NextInput(&msg)) << "no key-down for keysym " << key.first;
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(msg.wParam, key.second);
        EXPECT_EQ(msg.hwnd, hwnd);
        // Bit 30 of a key message's lParam is the previous key state: 0 if the key was up before,
        // 1 if it was already down.
        EXPECT_EQ(msg.lParam & (1 << 30), 0) << "a first press is not a repeat";
        ASSERT_TRUE(NextInput(&msg));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYUP));
        EXPECT_EQ(msg.wParam, key.second);
    }

    // Held down past the server's autorepeat delay: repeated key-downs with
    // the previous-state bit.
    KeyCode b = XKeysymToKeycode(x.get(), XK_b);
    XTestFakeKeyEvent(x.get(), b, True, CurrentTime);
    XSync(x.get(), False);
    std::this_thread::sleep_for(900ms);
    XTestFakeKeyEvent(x.get(), b, False, CurrentTime);
    XSync(x.get(), False);
    int downs = 0, repeats = 0;
    // Ends at the key-up, or after 300 ms without input if the key-up is lost, so the test cannot
    // hang.
    while (NextInput(&msg, 300ms) && msg.message != WM_KEYUP) {
        if (msg.message == WM_KEYDOWN && msg.wParam == 'B') {
            ++downs;
            if (msg.lParam & (1 << 30))
                ++repeats;
        }
    }
    EXPECT_GE(downs, 2);
    // Every key-down but the first must carry the previous-state bit: with five key-downs, four
    // are repeats.
    EXPECT_EQ(repeats, downs - 1);
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
}

TEST_F(Sdl2Backend, TheWindowManagersCloseRequestBecomesWmClose)
{
    HWND hwnd = CreateCardWindow();
    ShowWindow(hwnd, SW_SHOW);
    Window w = x.FindByTitle(CardTitle);
    ASSERT_NE(w, 0u);
    // Builds the message a window manager sends when the user closes a window: a WM_PROTOCOLS
    // client message with WM_DELETE_WINDOW as its first item and a timestamp as its second. Format
    // 32 is what makes Xlib transmit the data as longs.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(x.get(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x.get(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is SDL's connection and not this one.
    XSendEvent(x.get(), w, False, NoEventMask, &e);
    XSync(x.get(), False);
    MSG msg{};
    ASSERT_TRUE(NextInput(&msg));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(msg.hwnd, hwnd);
    // Dispatching WM_CLOSE leads to the default handling, which destroys the window, so this test
    // needs no closing call of its own.
    DispatchMessageA(&msg);
    EXPECT_TRUE(CoreWindows().empty());
    EXPECT_EQ(CountReceived(WM_DESTROY), 1u);
}

// With a real display the wait is SDL's wait on the X connection; the timer
// thread's InvalidateRect has to end it.
TEST_F(Sdl2Backend, InvalidateRectFromTheTimerThreadEndsTheWaitOnTheDisplay)
{
    HWND hwnd = CreateCardWindow();
    ShowWindow(hwnd, SW_SHOW);
    MSG msg{};
    NextInput(&msg, 200ms);  // the map and focus events pass
    CoreClearPaintDue(hwnd);
    // Shows that nothing is pending, so the GetMessageA below really has to wait for the timer.
    ASSERT_FALSE(CoreTakeMessage(&msg));
    // Set before the timer starts, because the callback reads this plain global from another
    // thread.
    InvalidatedWindow = hwnd;
    double cpuBefore = ThreadCpuSeconds();
    MMRESULT id = timeSetEvent(300, 0, InvalidatesTheWindow, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    double cpu = ThreadCpuSeconds() - cpuBefore;
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    // Only this thread's CPU time is counted. A wait of about 300 ms spent spinning would use
    // close to 0.3 s, well over the limit, while a sleeping wait uses almost none.
    EXPECT_LT(cpu, 0.1) << "GetMessageA spun while it waited";
    // The timer is stopped before the window closes, so that no later callback invalidates a
    // destroyed window.
    timeKillEvent(id);
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
}

TEST_F(Sdl2Backend, ShowCursorFalseHidesTheCursor)
{
    HWND hwnd = CreateCardWindow();
    ShowWindow(hwnd, SW_SHOW);
    // ShowCursor returns a display counter that starts at 0, and the cursor shows while it is not
    // negative. FALSE takes it to -1 and TRUE back to 0, which also leaves it balanced for other
    // tests.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
}

TEST_F(Sdl2Backend, WithoutADisplayTheMessageBoxOnlyWrites)
{
    // Copied into a string because the pointer from getenv may no longer be valid once unsetenv
    // has run.
    std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ::testing::internal::CaptureStderr();
    int answer = MessageBoxA(nullptr, "Could not register Window Class!", "Error", MB_OK);
    std::string written = ::testing::internal::GetCapturedStderr();
    // Restored before the checks, so that tests running after this one can connect to the server
    // again.
    setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(written, "Error: Could not register Window Class!\n");
}

}  // namespace

// GoogleTest takes ownership of the environment object, so it is created with new and not deleted
// here. It has to be registered before RUN_ALL_TESTS, which calls its SetUp ahead of the first
// test and its TearDown after the last.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PrivateXvfb);
    return RUN_ALL_TESTS();
}
