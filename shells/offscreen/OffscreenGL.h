// A real OpenGL compatibility context without a display: EGL on Mesa's
// surfaceless platform, drawing into pbuffers. card-render, the benchmarks
// and the tests all get their GL from here: the display and its one config,
// contexts and pbuffers (card-render's clip pipeline draws into pbuffers of
// its own), and OffscreenGL, one context current on one pbuffer.
#pragma once

#include <EGL/egl.h>

#include <string>

// The surfaceless display with desktop OpenGL bound, and its one config:
// RGBA8 pbuffers without depth or stencil, the only pixel format the card asks
// for.
struct OffscreenDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
};

// Initialises the display and picks the config. False with a short reason
// when there is none; a display that was initialised is then in `out` all
// the same, so that the caller can terminate it.
bool OpenOffscreenDisplay(OffscreenDisplay& out, std::string& problem);
// A compatibility-profile context for the config, or EGL_NO_CONTEXT. With
// share, it shares textures, buffers and sync objects with that context
// (and can be made current on another thread without a surface).
EGLContext CreateOffscreenContext(const OffscreenDisplay& display, EGLContext share = EGL_NO_CONTEXT);
// A pbuffer of the given size (at least 1 x 1), or EGL_NO_SURFACE.
EGLSurface CreateOffscreenSurface(const OffscreenDisplay& display, int width, int height);

// One context made current on a pbuffer of the requested size, for a whole
// program or test. The destructor releases them and terminates the display.
class OffscreenGL {
public:
    OffscreenGL(int width, int height);
    ~OffscreenGL();
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const OffscreenDisplay& display() const { return display_; }
    EGLContext context() const { return context_; }
    EGLSurface surface() const { return surface_; }

private:
    OffscreenDisplay display_;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    int width_ = 0;
    int height_ = 0;
    bool ok_ = false;
    std::string error_;
};
