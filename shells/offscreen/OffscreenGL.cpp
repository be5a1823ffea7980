// The one EGL set-up of the project: Mesa's surfaceless display, the RGBA8
// pbuffer config, compatibility-profile contexts and pbuffers.
#include "OffscreenGL.h"

#include <EGL/eglext.h>

#include <algorithm>

// Brings up EGL in a fixed order, each step needing the one before: display, config, pbuffer,
// context, then making the context current. The OffscreenGL constructor stops at the first step
// that fails, keeps its reason in error_ and leaves ok_ false. Handles not yet made keep their
// EGL_NO_ values, and the destructor goes by those to release just what exists. The two Create
// functions also work alone, for callers that hold their own OffscreenDisplay.
bool OpenOffscreenDisplay(OffscreenDisplay& out, std::string& problem)
{
    out = OffscreenDisplay{};
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        problem = "EGL has no eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        problem = "cannot initialise Mesa's surfaceless EGL display";
        return false;
    }
    // Stored before the steps that can still fail; with EGL_NO_DISPLAY here the destructor would
    // return early and never terminate the display.
    out.display = display;
    // The bound API is state of the calling thread and starts as OpenGL ES; eglCreateContext makes
    // a context for whichever API is bound.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        problem = "EGL cannot bind desktop OpenGL";
        return false;
    }
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_DEPTH_SIZE, 0, EGL_STENCIL_SIZE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Finding no match is not an error to EGL: the call succeeds with a count of 0, so both are
    // checked.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
        problem = "no RGBA8 pbuffer config";
        return false;
    }
    out.config = config;
    return true;
}

EGLContext CreateOffscreenContext(const OffscreenDisplay& display, EGLContext share)
{
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    return eglCreateContext(display.display, display.config, share, attributes);
}

EGLSurface CreateOffscreenSurface(const OffscreenDisplay& display, int width, int height)
{
    // A request for 0 x 0 yields a 1 x 1 pbuffer, while width() and height() still report the
    // requested numbers.
    const EGLint attributes[] = {EGL_WIDTH, std::max(width, 1), EGL_HEIGHT, std::max(height, 1), EGL_NONE};
    return eglCreatePbufferSurface(display.display, display.config, attributes);
}

OffscreenGL::OffscreenGL(int width, int height) : width_(width), height_(height)
{
    if (!OpenOffscreenDisplay(display_, error_))
        return;
    surface_ = CreateOffscreenSurface(display_, width, height);
    if (surface_ == EGL_NO_SURFACE) {
        error_ = "cannot create a pbuffer surface";
        return;
    }
    context_ = CreateOffscreenContext(display_);
    if (context_ == EGL_NO_CONTEXT) {
        error_ = "cannot create a compatibility-profile context";
        return;
    }
    if (!eglMakeCurrent(display_.display, surface_, surface_, context_)) {
        error_ = "cannot make the context current";
        return;
    }
    ok_ = true;
}

OffscreenGL::~OffscreenGL()
{
    if (display_.display == EGL_NO_DISPLAY)
        return;
    // Unbound first, because EGL puts off destroying a context or surface for as long as it is
    // current.
    eglMakeCurrent(display_.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT)
        eglDestroyContext(display_.display, context_);
    if (surface_ != EGL_NO_SURFACE)
        eglDestroySurface(display_.display, surface_);
    eglTerminate(display_.display);
}
