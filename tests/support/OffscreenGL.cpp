/*
 * Brings up EGL one step at a time and leaves the new context current on the constructing thread.
 * The constructor stops at the first step that fails, with the reason in error_, and sets ok_ only
 * after the last one. Each handle is stored as soon as it is valid, so the destructor can release
 * a half-finished start as well as a complete one.
 */
#include "OffscreenGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

OffscreenGL::OffscreenGL(int width, int height) : width_(width), height_(height)
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error_ = "EGL has no eglGetPlatformDisplayEXT";
        return;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error_ = "cannot initialise Mesa's surfaceless EGL display";
        return;
    }
    display_ = display;
    // Must precede eglCreateContext, which makes a context for whichever API is bound.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "EGL cannot bind desktop OpenGL";
        return;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 0, EGL_STENCIL_SIZE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call succeeds even when no config matches, so count is checked too.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
        error_ = "no RGBA8 pbuffer config";
        return;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        error_ = "cannot create a pbuffer surface";
        return;
    }
    surface_ = surface;
    // The compatibility profile keeps the fixed-function calls, which a core profile drops.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error_ = "cannot create a compatibility-profile context";
        return;
    }
    context_ = context;
    if (!eglMakeCurrent(display, surface, surface, context)) {
        error_ = "cannot make the context current";
        return;
    }
    ok_ = true;
}

OffscreenGL::~OffscreenGL()
{
    if (display_) {
        // Unbinding comes first, because EGL puts off destroying a context or surface while it is
        // current. The display goes last, since both destroy calls need it initialised.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_)
            eglDestroyContext(display_, context_);
        if (surface_)
            eglDestroySurface(display_, surface_);
        eglTerminate(display_);
    }
}
