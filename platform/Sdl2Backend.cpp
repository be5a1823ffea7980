// The SDL2 backend: real borderless windows with an OpenGL compatibility
// context, key and close events translated to Windows messages, the cursor,
// the desktop size and a real message box. SDL's video calls are made only on
// the thread that first used it (the program's main thread); other threads
// only push the wake event, which SDL allows from anywhere.
#include "Backend.h"
#include "EndSignals.h"
#include "KeyMessages.h"
#include "SdlKeys.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

struct BackendWindow {
    SDL_Window* window;
    HWND hwnd;
    // Why the window has no OpenGL (SDL's words); empty when it has.
    std::string glProblem;
};

struct BackendContext {
    SDL_GLContext context;
    bool swapIntervalSet = false;
};

namespace {

std::atomic<bool> videoReady{false};
std::atomic<Uint32> wakeEventType{0};
std::thread::id videoThread;
bool videoFailed = false;
std::string videoProblem;
std::atomic<bool> cursorVisible{true};
bool cursorApplied = true;
// SDL window ids to our handles; touched on the video thread only.
std::map<Uint32, HWND> windowsById;
// A signal asked the program to end, and its windows have not been told yet.
std::atomic<bool> closeRequested{false};

bool OnVideoThread() { return videoReady && std::this_thread::get_id() == videoThread; }

void ApplyCursor()
{
    bool visible = cursorVisible;
    if (visible != cursorApplied) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        cursorApplied = visible;
    }
}

bool IsSet(const char* value) { return value && *value; }

// The video drivers to try: those that show the card to a person and whose
// display the environment names (the default Wayland socket is not guessed,
// so nothing else is tried and nothing else complains), or the one the
// person chose. Empty: there is no display to try.
std::string VideoDrivers()
{
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (IsSet(chosen))
        return chosen;
    std::string drivers;
    if (IsSet(std::getenv("DISPLAY")))
        drivers = "x11";
    if (IsSet(std::getenv("WAYLAND_DISPLAY")))
        drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

std::string DescribeMissingDisplay(const std::string& sdlError)
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    std::string text = "cannot open a display to show the card on";
    if (IsSet(chosen))
        text += std::string(" (SDL_VIDEODRIVER is ") + chosen + ")";
    else if (!IsSet(x11) && !IsSet(wayland))
        return text + ": neither DISPLAY nor WAYLAND_DISPLAY is set";
    else if (IsSet(x11) && IsSet(wayland))
        text += std::string(" (DISPLAY is ") + x11 + ", WAYLAND_DISPLAY is " + wayland + ")";
    else if (IsSet(x11))
        text += std::string(" (DISPLAY is ") + x11 + ")";
    else
        text += std::string(" (WAYLAND_DISPLAY is ") + wayland + ")";
    return text + ": " + sdlError;
}

bool EnsureVideo()
{
    if (videoReady)
        return std::this_thread::get_id() == videoThread;
    if (videoFailed)
        return false;
    // Only a driver that shows the card to a person: SDL would otherwise
    // fall back to an offscreen one and play the card to nobody.
    const std::string drivers = VideoDrivers();
    if (drivers.empty()) {
        videoProblem = DescribeMissingDisplay("");
        videoFailed = true;
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        videoProblem = DescribeMissingDisplay(SDL_GetError());
        videoFailed = true;
        return false;
    }
    Uint32 type = SDL_RegisterEvents(1);
    wakeEventType = type == static_cast<Uint32>(-1) ? static_cast<Uint32>(SDL_USEREVENT) : type;
    videoThread = std::this_thread::get_id();
    videoReady = true;
    ApplyCursor();
    return true;
}

HWND WindowFor(Uint32 id)
{
    auto it = windowsById.find(id);
    if (it != windowsById.end())
        return it->second;
    // Keys can arrive without a window id; they belong to our first window.
    return windowsById.empty() ? nullptr : windowsById.begin()->second;
}

void Translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        WPARAM vk = VirtualKeyFromSdl(e.key.keysym.sym);
        HWND hwnd = WindowFor(e.key.windowID);
        if (!vk || !hwnd)
            return;
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        KeyMessage key = KeyMessageFor(e.type == SDL_KEYDOWN, vk, e.key.repeat != 0, alt);
        CoreQueueInput(hwnd, key.message, vk, key.lParam);
        return;
    }
    case SDL_WINDOWEVENT: {
        auto it = windowsById.find(e.window.windowID);
        if (it == windowsById.end())
            return;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            CoreQueueInput(it->second, WM_CLOSE, 0, 0);
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
            InvalidateRect(it->second, nullptr, FALSE);
        return;
    }
    case SDL_QUIT:
        // The last window was closed or the process was asked to end: every
        // window gets the close request (a second one for a window already
        // closed finds it gone and is dropped).
        for (const auto& entry : windowsById)
            CoreQueueInput(entry.second, WM_CLOSE, 0, 0);
        return;
    default:
        return;
    }
}

}  // namespace

namespace {

// On the signal thread: a box that is up goes at once (its start-up is
// refused then, and the program ends); otherwise every window gets the
// close request, as from the window manager.
void EndOnSignal()
{
    EndChildProcess();
    closeRequested = true;
    BackendWake();
}

}  // namespace

bool BackendStartProgram(std::string* problem)
{
    // First, so that every thread started later (SDL's too) leaves the
    // signals to the one thread that waits for them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    StartEndSignalThread(EndOnSignal);
    if (!EnsureVideo()) {
        *problem = videoProblem;
        return false;
    }
    return true;
}

BackendWindow* BackendCreateWindow(const BackendWindowInfo& info)
{
    if (!EnsureVideo())
        return nullptr;
    // X11 picks the window's visual at creation, so the GL attributes go first.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    const int width = std::max(info.width, 1);
    const int height = std::max(info.height, 1);
    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    SDL_Window* window =
        SDL_CreateWindow(info.title.c_str(), info.x, info.y, width, height, flags | SDL_WINDOW_OPENGL);
    std::string glProblem;
    if (!window) {
        // A display without (that kind of) OpenGL still gets its window: the
        // pixel format is what fails then, as on Windows, so the shell can
        // say which step failed and why.
        glProblem = SDL_GetError();
        window = SDL_CreateWindow(info.title.c_str(), info.x, info.y, width, height, flags);
    }
    if (!window) {
        std::fprintf(stderr, "cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    windowsById[SDL_GetWindowID(window)] = info.hwnd;
    return new BackendWindow{window, info.hwnd, glProblem};
}

void BackendDestroyWindow(BackendWindow* window)
{
    if (!window)
        return;
    if (OnVideoThread()) {
        windowsById.erase(SDL_GetWindowID(window->window));
        SDL_DestroyWindow(window->window);
    }
    delete window;
}

void BackendShowWindow(BackendWindow* window, bool visible)
{
    if (!window || !OnVideoThread())
        return;
    if (visible) {
        SDL_ShowWindow(window->window);
        SDL_RaiseWindow(window->window);
    } else {
        SDL_HideWindow(window->window);
    }
}

void BackendPumpInput()
{
    if (!OnVideoThread())
        return;
    ApplyCursor();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        Translate(e);
    if (!windowsById.empty() && closeRequested.exchange(false))
        for (const auto& entry : windowsById)
            CoreQueueInput(entry.second, WM_CLOSE, 0, 0);
}

void BackendWaitForInput()
{
    if (!OnVideoThread())
        return;
    // Waits on the display connection; the event stays queued for the pump.
    SDL_WaitEvent(nullptr);
}

void BackendWake()
{
    if (!videoReady)
        return;
    SDL_Event e{};
    e.type = wakeEventType;
    SDL_PushEvent(&e);
}

void BackendYieldAfterSwap()
{
    // A swap here is on the screen when it returns.
}

void BackendScreenSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
    SDL_DisplayMode mode{};
    if (EnsureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    }
}

void BackendSetCursorVisible(bool visible)
{
    cursorVisible = visible;
    if (OnVideoThread())
        ApplyCursor();
}

void BackendMessageBox(const char* text, const char* caption)
{
    // Without a display there is nothing to show it on: the line on standard
    // error is then the whole message box.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return;
    // In a child process of its own, so that a signal can take the box down
    // at once, and so that the box ends with the program however it ends.
    struct Box {
        const char* text;
        const char* caption;
    } box{text, caption};
    RunInChildProcess(
        [](const void* argument) {
            const Box* b = static_cast<const Box*>(argument);
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, b->caption, b->text, nullptr);
        },
        &box);
}

bool BackendOffersPixelFormat(BackendWindow* window, std::string* reason)
{
    if (!window || !window->glProblem.empty()) {
        *reason = window ? window->glProblem : std::string();
        return false;
    }
    return true;
}

// X11 fixes the window's visual when it is created, so the format chosen
// then is the one the window has.
bool BackendSetPixelFormat(BackendWindow* window, std::string*) { return window != nullptr; }

BackendContext* BackendCreateContext(BackendWindow* window, std::string* reason)
{
    if (!window || !OnVideoThread())
        return nullptr;
    // SDL makes a new context current; Windows does not, so the previous
    // binding is put back.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window->window);
    if (!context)
        *reason = SDL_GetError();
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (!context)
        return nullptr;
    return new BackendContext{context};
}

bool BackendMakeCurrent(BackendWindow* window, BackendContext* context, std::string* reason)
{
    if (!videoReady)
        return true;
    if (!window || !context)
        return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    if (SDL_GL_MakeCurrent(window->window, context->context) != 0) {
        if (reason)
            *reason = SDL_GetError();
        return false;
    }
    if (!context->swapIntervalSet) {
        // Frames run back to back: no waiting for the vertical blank.
        SDL_GL_SetSwapInterval(0);
        context->swapIntervalSet = true;
    }
    return true;
}

void BackendDeleteContext(BackendContext* context)
{
    if (!context)
        return;
    if (videoReady)
        SDL_GL_DeleteContext(context->context);
    delete context;
}

bool BackendSwapBuffers(BackendWindow* window)
{
    if (!window || !OnVideoThread())
        return false;
    SDL_GL_SwapWindow(window->window);
    return true;
}
