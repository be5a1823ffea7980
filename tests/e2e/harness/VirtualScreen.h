// A private Xvfb server of a chosen size on a free display number, and an X
// client connection to it: finding windows by title, reading their geometry
// and the screen, sending keys with XTest and close requests the way a window
// manager does.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Image.h"
#include "Process.h"

namespace e2e {

// The one duty of a window manager that Wine waits for: an ICCCM WM_STATE on
// every top-level window, Normal once it is mapped and Withdrawn once it is
// unmapped. Without it Wine waits two seconds for the state whenever it
// hides a full-screen window (so Escape would seem to take seconds).
class WindowStateKeeper {
public:
    ~WindowStateKeeper() { Stop(); }
    bool Start(const std::string& display, std::string* problem);
    void Stop();

private:
    void Run();
    void* display_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

class VirtualScreen {
public:
    VirtualScreen() = default;
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;
    ~VirtualScreen() { Stop(); }

    // Xvfb picks the display number itself (-displayfd), so parallel runs
    // never race for one. Without OpenGL the server offers no GLX at all, as
    // a display without OpenGL support does.
    bool Start(int width, int height, std::string* problem, bool withOpenGL = true);
    void Stop();

    const std::string& DisplayName() const { return display_; } // ":N"
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    ChildProcess server_;
    WindowStateKeeper keeper_;
    std::string display_;
    int width_ = 0, height_ = 0;
    bool running_ = false;
};

using WindowId = unsigned long; // an X window id

struct WindowInfo {
    WindowId id = 0;
    std::string title;
    Rect geometry; // in root coordinates
    bool mapped = false;
};

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool Open(const std::string& display, std::string* problem);
    void Close();

    // Every top-level window (the children of the root; there is no window
    // manager to reparent them), mapped or not.
    std::vector<WindowInfo> TopLevelWindows();
    std::vector<WindowInfo> MappedWindowsTitled(const std::string& title);
    // Waits for a mapped top-level window with exactly this title.
    bool WaitForWindow(const std::string& title, std::chrono::milliseconds bound, WindowInfo* found);

    std::string Title(WindowId window);
    Rect Geometry(WindowId window);
    bool IsMapped(WindowId window);
    // Whether the window lists WM_DELETE_WINDOW in its WM_PROTOCOLS.
    bool TakesDeleteRequests(WindowId window);

    Image GrabScreen();

    // Keys go to the focused window, as typing does: focus and pointer are
    // moved to the window first.
    void Focus(WindowId window);
    void PressKey(const char* keysymName);
    void ReleaseKey(const char* keysymName);
    void TapKey(const char* keysymName);
    // Holds the key down for the duration, so the server's autorepeat runs.
    void HoldKey(const char* keysymName, std::chrono::milliseconds duration);
    // Whether the server repeats held keys (it may be switched off).
    bool AutoRepeatOn();

    void MovePointer(int x, int y);
    // Presses and releases a pointer button (1: the left one) where the pointer is.
    void Click(unsigned button = 1);
    // Whether the pointer shows a cursor with any visible pixel where it is.
    bool CursorVisible();

    // What a window manager sends when the user closes a window.
    void RequestClose(WindowId window);

    // A plain mapped top-level window of this connection, filled with one
    // colour (the window a screensaver is given to draw in), and its end.
    WindowId CreatePlainWindow(Rect where, Rgb colour);
    void DestroyPlainWindow(WindowId window);

private:
    void* display_ = nullptr; // Display*
};

} // namespace e2e
