// The headless backend: windows are records, input is what a test injects,
// and each window draws into an EGL pbuffer of its size on Mesa's
// surfaceless platform, so the shell runs in-process with a real OpenGL.
#include "Backend.h"
#include "CoreState.h"
#include "HeadlessControl.h"
#include "KeyMessages.h"
#include "OffscreenGL.h"

#include <GL/gl.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

// The EGL surface is missing until the window is first made current. It then stays with the
// window, so binding again reuses it, and BackendDestroyWindow gives it up.
struct BackendWindow {
    int width;
    int height;
    EGLSurface surface = EGL_NO_SURFACE;
};

struct BackendContext {
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

struct InjectedInput {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Shared between the thread that runs the shell and any thread that injects input or reads
// results. The accessors lock the mutex for short copies and updates.
struct Headless {
    std::mutex mutex;
    std::condition_variable inputArrived;
    std::deque<InjectedInput> input;
    // Remembers a wake that comes while nobody waits, so the next wait returns at once. Several
    // wakes before a wait count as one.
    bool wakePending = false;
    int screenWidth = 1024;
    int screenHeight = 768;
    bool cursorVisible = true;
    std::vector<HeadlessMessageBox> boxes;
    unsigned swapCount = 0;
    std::function<void(unsigned)> swapHook;
    HeadlessGLStep refusedStep = HeadlessGLStep::None;
    std::string refusalReason;
    // Opened at the first context and kept for the whole process.
    OffscreenDisplay gl;
};

Headless& State()
{
    // Allocated once and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static Headless* state = new Headless;
    return *state;
}

bool EnsureDisplay(Headless& h)
{
    if (h.gl.display == EGL_NO_DISPLAY) {
        std::string ignored;
        OpenOffscreenDisplay(h.gl, ignored);
    }
    // Success is judged by the config: a display that opened without one still counts as a
    // failure, and is not opened again.
    return h.gl.config != nullptr;
}

// Whether the step is the one a test told the backend to refuse; if so the
// reason is given.
bool Refused(HeadlessGLStep step, std::string* reason)
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    // The steps the callers pass are real ones, so the initial None matches none of them. A match
    // does not clear the setting: the step is refused on each try until it is changed or reset.
    if (h.refusedStep != step)
        return false;
    if (reason)
        *reason = h.refusalReason;
    return true;
}

// Picks the window for injected input. A null handle means the oldest window, and stays null when
// no window exists.
HWND Target(HWND hwnd)
{
    if (hwnd)
        return hwnd;
    const std::vector<CoreWindowView> windows = CoreWindows();
    return windows.empty() ? nullptr : windows.front().hwnd;
}

void Inject(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    // The window is chosen now, not when the input is pumped, so one created in between does not
    // change where the event goes.
    h.input.push_back({Target(hwnd), message, wParam, lParam});
    h.inputArrived.notify_all();
}

}  // namespace

BackendWindow* BackendCreateWindow(const BackendWindowInfo& info)
{
    // Only the size is kept from the request. No surface is made yet, because the display is not
    // opened before the first context.
    return new BackendWindow{info.width, info.height};
}

void BackendDestroyWindow(BackendWindow* window)
{
    if (!window)
        return;
    Headless& h = State();
    // EGL keeps a surface that is still current until it is released.
    if (window->surface != EGL_NO_SURFACE)
        eglDestroySurface(h.gl.display, window->surface);
    delete window;
}

void BackendShowWindow(BackendWindow*, bool) {}

void BackendPumpInput()
{
    Headless& h = State();
    std::deque<InjectedInput> input;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        // Taking the whole queue in one swap keeps the events in order and lets the mutex go
        // before the core is called. Input injected during the loop waits for the next pump.
        input.swap(h.input);
    }
    for (const InjectedInput& event : input)
        CoreQueueInput(event.hwnd, event.message, event.wParam, event.lParam);
}

void BackendWaitForInput()
{
    Headless& h = State();
    std::unique_lock<std::mutex> lock(h.mutex);
    // The condition is tested before sleeping and after each wakeup, so earlier input or wakes are
    // not missed and a spurious wakeup does not end the wait. Input stays queued for
    // BackendPumpInput.
    h.inputArrived.wait(lock, [&] { return !h.input.empty() || h.wakePending; });
    h.wakePending = false;
}

void BackendWake()
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.wakePending = true;
    h.inputArrived.notify_all();
}

void BackendYieldAfterSwap()
{
    // A swap here is on the screen when it returns.
}

void BackendScreenSize(int* width, int* height)
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    *width = h.screenWidth;
    *height = h.screenHeight;
}

void BackendSetCursorVisible(bool visible)
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.cursorVisible = visible;
}

void BackendMessageBox(const char* text, const char* caption)
{
    // There is nobody to press OK: the box is recorded and returns at once.
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    // The record holds its own copies of both strings, so the caller's buffers may go afterwards.
    // Neither pointer may be null.
    h.boxes.push_back({text, caption});
}

bool BackendStartProgram(std::string*) { return true; }

bool BackendOffersPixelFormat(BackendWindow*, std::string* reason)
{
    return !Refused(HeadlessGLStep::OfferPixelFormat, reason);
}

bool BackendSetPixelFormat(BackendWindow*, std::string* reason)
{
    return !Refused(HeadlessGLStep::SetPixelFormat, reason);
}

BackendContext* BackendCreateContext(BackendWindow*, std::string* reason)
{
    Headless& h = State();
    if (Refused(HeadlessGLStep::CreateContext, reason))
        return nullptr;
    if (!EnsureDisplay(h)) {
        *reason = "no EGL display";
        return nullptr;
    }
    EGLContext context = CreateOffscreenContext(h.gl);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return new BackendContext{context};
}

bool BackendMakeCurrent(BackendWindow* window, BackendContext* context, std::string* reason)
{
    Headless& h = State();
    // Releasing comes before the refusal check, so a test that refuses MakeCurrent can still
    // unbind. With no display opened there is nothing to release, and that counts as success.
    if (!context || !window) {
        if (h.gl.display != EGL_NO_DISPLAY)
            eglMakeCurrent(h.gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return true;
    }
    if (Refused(HeadlessGLStep::MakeCurrent, reason))
        return false;
    if (window->surface == EGL_NO_SURFACE) {
        // Sized to the window, so the viewport GL sets at the first bind is
        // the window's client area.
        window->surface = CreateOffscreenSurface(h.gl, window->width, window->height);
        if (window->surface == EGL_NO_SURFACE)
            return false;
    }
    // The same pbuffer serves for drawing and reading, which lets HeadlessReadPixels see what was
    // drawn.
    return eglMakeCurrent(h.gl.display, window->surface, window->surface, context->context) == EGL_TRUE;
}

void BackendDeleteContext(BackendContext* context)
{
    if (!context)
        return;
    // EGL puts off destroying a context that is still current until it is released; the record
    // here goes at once.
    eglDestroyContext(State().gl.display, context->context);
    delete context;
}

bool BackendSwapBuffers(BackendWindow*)
{
    Headless& h = State();
    // A pbuffer has a single buffer: finishing the frame is all a swap means.
    glFlush();
    std::function<void(unsigned)> hook;
    unsigned index = 0;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        // Counted up before it is copied, so the first swap gives the hook 1.
        index = ++h.swapCount;
        hook = h.swapHook;
    }
    // Called on a copy with the mutex released, so the hook may use the control functions, even to
    // replace itself, without locking the mutex twice.
    if (hook)
        hook(index);
    return true;
}

void HeadlessReset()
{
    // Done before locking: the mutex is not recursive, and backend functions such as
    // BackendSetCursorVisible lock it themselves.
    CoreReset();
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.input.clear();
    h.wakePending = false;
    // These values repeat the initial ones in Headless and must change with them. The EGL display
    // is left open for the next test.
    h.screenWidth = 1024;
    h.screenHeight = 768;
    h.cursorVisible = true;
    h.boxes.clear();
    h.swapCount = 0;
    h.swapHook = nullptr;
    h.refusedStep = HeadlessGLStep::None;
    h.refusalReason.clear();
}

void HeadlessRefuseGLStep(HeadlessGLStep step, const std::string& reason)
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    // One step is refused at a time: a new call replaces the last, and None lifts the refusal.
    h.refusedStep = step;
    h.refusalReason = reason;
}

HeadlessGiveBacks HeadlessGiveBackCounts()
{
    const CoreGiveBacks counts = CoreGiveBackCounts();
    return {counts.deviceContextsHeld, counts.contextsAlive, counts.refusedGiveBacks};
}

void HeadlessSetScreenSize(int width, int height)
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.screenWidth = width;
    h.screenHeight = height;
}

void HeadlessInjectKeyDown(HWND hwnd, WPARAM virtualKey, bool repeat, bool alt)
{
    // Alt+F4 without repeat gives WM_SYSKEYDOWN with lParam 0x20000001: repeat count 1 and bit 29.
    KeyMessage key = KeyMessageFor(true, virtualKey, repeat, alt);
    Inject(hwnd, key.message, virtualKey, key.lParam);
}

void HeadlessInjectKeyUp(HWND hwnd, WPARAM virtualKey, bool alt)
{
    // A release sets bits 30 and 31 whatever the repeat flag, so a plain key gives WM_KEYUP with
    // the bits 0xC0000001.
    KeyMessage key = KeyMessageFor(false, virtualKey, false, alt);
    Inject(hwnd, key.message, virtualKey, key.lParam);
}

void HeadlessInjectCloseRequest(HWND hwnd) { Inject(hwnd, WM_CLOSE, 0, 0); }

std::vector<HeadlessMessageBox> HeadlessMessageBoxes()
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.boxes;
}

unsigned HeadlessSwapCount()
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.swapCount;
}

int HeadlessCursorCount() { return CoreCursorCount(); }

std::vector<HeadlessWindow> HeadlessWindows() { return CoreWindows(); }

bool HeadlessTakeMessage(MSG* msg) { return CoreTakeMessage(msg); }

void HeadlessClearPaintDue(HWND hwnd) { CoreClearPaintDue(hwnd); }

bool HeadlessCursorVisible()
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.cursorVisible;
}

void HeadlessSetSwapHook(std::function<void(unsigned)> hook)
{
    Headless& h = State();
    std::lock_guard<std::mutex> lock(h.mutex);
    // An empty function turns the hook off. A swap that has already copied the old hook still
    // calls it.
    h.swapHook = std::move(hook);
}

bool HeadlessReadPixels(int x, int y, int width, int height, std::vector<unsigned char>* rgba)
{
    if (!rgba || width <= 0 || height <= 0 || eglGetCurrentContext() == EGL_NO_CONTEXT)
        return false;
    // Four bytes a pixel, so 2 x 3 pixels take 24 bytes. Widening before multiplying avoids int
    // overflow. The vector is left untouched when the checks above fail.
    rgba->assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    // Rows of RGBA bytes are always 4-aligned, so the pack alignment the
    // program may have set does not matter; nothing is changed.
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    return glGetError() == GL_NO_ERROR;
}
