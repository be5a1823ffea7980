// The SDL2 backend: real borderless windows with an OpenGL compatibility
// context, key and close events translated to Windows messages, the cursor,
// the desktop size and a real message box. SDL's video calls are made only on
// the thread that first used it (the program's main thread); other threads
// only push the wake event, which SDL allows from anywhere.
#include "Backend.h"
#include "KeyMessages.h"
#include "SdlKeys.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

struct BackendWindow {
    SDL_Window* window;
    HWND hwnd;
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
std::atomic<bool> cursorVisible{true};
bool cursorApplied = true;
// SDL window ids to our handles; touched on the video thread only.
std::map<Uint32, HWND> windowsById;

bool OnVideoThread() { return videoReady && std::this_thread::get_id() == videoThread; }

void ApplyCursor()
{
    bool visible = cursorVisible;
    if (visible != cursorApplied) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        cursorApplied = visible;
    }
}

bool EnsureVideo()
{
    if (videoReady)
        return std::this_thread::get_id() == videoThread;
    if (videoFailed)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "cannot open the display: %s\n", SDL_GetError());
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
    SDL_Window* window = SDL_CreateWindow(info.title.c_str(), info.x, info.y, std::max(info.width, 1),
                                          std::max(info.height, 1),
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!window) {
        std::fprintf(stderr, "cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    windowsById[SDL_GetWindowID(window)] = info.hwnd;
    return new BackendWindow{window, info.hwnd};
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
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

BackendContext* BackendCreateContext(BackendWindow* window)
{
    if (!window || !OnVideoThread())
        return nullptr;
    // SDL makes a new context current; Windows does not, so the previous
    // binding is put back.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window->window);
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (!context) {
        std::fprintf(stderr, "cannot create the OpenGL context: %s\n", SDL_GetError());
        return nullptr;
    }
    return new BackendContext{context};
}

bool BackendMakeCurrent(BackendWindow* window, BackendContext* context)
{
    if (!videoReady)
        return true;
    if (!window || !context)
        return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    if (SDL_GL_MakeCurrent(window->window, context->context) != 0)
        return false;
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
