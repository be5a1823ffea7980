// SDL's video and the card's window: which driver to start (only one that
// shows the card to a person), the borderless window over the whole screen
// and its OpenGL context. Each OpenGL step that fails says so in one box,
// with SDL's reason, in the card's words for that step (StartupProblems.h).
#include "Shell.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "StartupProblems.h"

namespace {

bool IsSet(const char* value) { return value && *value; }

// The video drivers to try: the one the person chose, or those whose
// display the environment names (the default Wayland socket is not guessed,
// so nothing else is tried and nothing else complains). Empty: there is no
// display to try.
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

bool RefuseOpenGL(StartupProblem failedStep, const std::string& reason)
{
    ShowErrorBox(StartupProblemText(failedStep, reason));
    return false;
}

} // namespace

bool StartVideo(std::string& problem)
{
    // The end signals are the shell's own (CatchEndSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a driver that shows the card to a person: SDL would otherwise
    // fall back to an offscreen one and play the card to nobody.
    const std::string drivers = VideoDrivers();
    if (drivers.empty()) {
        problem = DescribeMissingDisplay("");
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        problem = DescribeMissingDisplay(SDL_GetError());
        return false;
    }
    return true;
}

bool OpenCardWindow(ShellState& shell)
{
    SDL_DisplayMode mode{};
    int width = 1, height = 1;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = std::max(mode.w, 1);
        height = std::max(mode.h, 1);
    }
    // X11 picks the window's visual when it is made, so the attributes go
    // first.
    RequestCardPixelFormat();
    // Hidden until the card has started: a start that fails never shows it.
    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    shell.window = SDL_CreateWindow(WindowTitle, 0, 0, width, height, flags | SDL_WINDOW_OPENGL);
    if (!shell.window) {
        // A display that gives a window, only not one OpenGL can draw in,
        // lacks the pixel format; one that gives none at all lacks a window.
        const std::string reason = SDL_GetError();
        SDL_Window* plain = SDL_CreateWindow(WindowTitle, 0, 0, width, height, flags);
        if (!plain) {
            std::fprintf(stderr, "cannot create the window: %s\n", SDL_GetError());
            ShowErrorBox(StartupProblemText(StartupProblem::NoWindow));
            return false;
        }
        SDL_DestroyWindow(plain);
        return RefuseOpenGL(StartupProblem::NoPixelFormat, reason);
    }
    return StartCardContext(shell);
}

void RequestCardPixelFormat()
{
    // Double-buffered RGB, no depth or stencil buffer, and a context with
    // the fixed-function pipeline.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

bool StartCardContext(ShellState& shell)
{
    shell.context = SDL_GL_CreateContext(shell.window);
    if (!shell.context)
        return RefuseOpenGL(StartupProblem::NoRenderingContext, SDL_GetError());
    if (SDL_GL_MakeCurrent(shell.window, shell.context) != 0)
        return RefuseOpenGL(StartupProblem::ContextNotCurrent, SDL_GetError());
    // Frames run back to back: no waiting for the vertical blank.
    SDL_GL_SetSwapInterval(0);
    return true;
}

void CloseCardWindow(ShellState& shell)
{
    if (shell.context) {
        SDL_GL_MakeCurrent(shell.window, nullptr);
        SDL_GL_DeleteContext(shell.context);
        shell.context = nullptr;
    }
    if (shell.window) {
        SDL_DestroyWindow(shell.window);
        shell.window = nullptr;
    }
}
