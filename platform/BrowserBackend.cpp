// The browser backend: the one window is the page's canvas, which fills the
// page at the device's pixel resolution; input comes from the page's key
// and pointer events; the message box is a modal dialog of the page; the
// pixel format and context are a WebGL 1 context through our GL 1.1 layer.
//
// The program's blocking message loop runs unchanged: the build suspends the
// WebAssembly stack (the compiler's ASYNCIFY) wherever this file waits, so
// the browser gets its turn. GetMessageA gives way once per swap until the
// next animation frame, which is when the browser shows what was drawn and
// delivers the events that came meanwhile.
//
// The page provides, on the module object: `canvas` (the card's canvas) and
// `cardMessageBox(caption, text)` (a promise that settles when the dialog
// is dismissed).
#include "Backend.h"
#include "KeyMessages.h"

#include <GL/gl.h>
#include <emscripten/emscripten.h>

#include "Gl11Context.h"

struct BackendWindow {
    HWND hwnd;
};

struct BackendContext {
    Gl11Context* gl;
};

namespace {

bool SwappedSinceLastYield = false;
BackendWindow* TheWindow = nullptr;

// clang-format off
EM_JS(void, PageStartInput, (), {
    const canvas = Module["canvas"];
    const input = { queue: [], wake: null, fullScreenAsked: false };
    Module["cardInput"] = input;
    const wake = () => { const w = input.wake; input.wake = null; if (w) w(); };
    input.wakeNow = wake;
    // Browsers allow full screen only in answer to the user, so the first
    // click, tap or key other than Escape asks for it.
    const askFullScreen = () => {
        if (input.fullScreenAsked || document.fullscreenElement) return;
        input.fullScreenAsked = true;
        const page = document.documentElement;
        if (page.requestFullscreen) page.requestFullscreen().catch(() => {});
    };
    input.onKey = (event) => {
        const vk = event.keyCode || (event.key === "Escape" ? 27 : 0);
        if (!vk) return;
        const down = event.type === "keydown";
        if (down && vk !== 27) askFullScreen();
        input.queue.push([down ? 1 : 0, vk, event.repeat ? 1 : 0, event.altKey ? 1 : 0]);
        wake();
    };
    input.onPointer = () => askFullScreen();
    input.onResize = () => wake();
    window.addEventListener("keydown", input.onKey);
    window.addEventListener("keyup", input.onKey);
    canvas.addEventListener("pointerdown", input.onPointer);
    window.addEventListener("resize", input.onResize);
});

// Ends a wait for input (a timer's callback posted or invalidated).
EM_JS(void, PageWake, (), {
    const input = Module["cardInput"];
    if (input) input.wakeNow();
});

EM_JS(void, PageStopInput, (), {
    const input = Module["cardInput"];
    if (!input) return;
    window.removeEventListener("keydown", input.onKey);
    window.removeEventListener("keyup", input.onKey);
    Module["canvas"].removeEventListener("pointerdown", input.onPointer);
    window.removeEventListener("resize", input.onResize);
    input.wakeNow();
    Module["cardInput"] = null;
});

// One queued key event: down, virtual key, repeat, alt. False when none.
EM_JS(int, PageTakeKey, (int* down, int* vk, int* repeat, int* alt), {
    const input = Module["cardInput"];
    if (!input || input.queue.length === 0) return 0;
    const e = input.queue.shift();
    HEAP32[down >> 2] = e[0];
    HEAP32[vk >> 2] = e[1];
    HEAP32[repeat >> 2] = e[2];
    HEAP32[alt >> 2] = e[3];
    return 1;
});

// Makes the drawing buffer the canvas's size in device pixels; true when it
// changed (which also cleared it).
EM_JS(int, PageFitCanvas, (), {
    const canvas = Module["canvas"];
    const scale = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * scale));
    const height = Math.max(1, Math.round(canvas.clientHeight * scale));
    if (canvas.width === width && canvas.height === height) return 0;
    canvas.width = width;
    canvas.height = height;
    return 1;
});

// The canvas gets an id, by which WebGL's context is asked for.
EM_JS(void, PageNameCanvas, (), {
    Module["canvas"].id = "newyear-card-canvas";
});

EM_JS(int, PageCanvasWidth, (), { return Module["canvas"].width; });
EM_JS(int, PageCanvasHeight, (), { return Module["canvas"].height; });

EM_JS(void, PageShowCanvas, (int visible), {
    Module["canvas"].style.visibility = visible ? "" : "hidden";
});

EM_JS(void, PageShowCursor, (int visible), {
    Module["canvas"].style.cursor = visible ? "" : "none";
});

EM_ASYNC_JS(void, PageNextAnimationFrame, (), {
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
});

// Until an event arrives or the next animation frame, whichever is first.
EM_ASYNC_JS(void, PageWaitForInput, (), {
    const input = Module["cardInput"];
    await new Promise((resolve) => {
        if (input) input.wake = resolve;
        requestAnimationFrame(() => resolve());
    });
});

EM_ASYNC_JS(void, PageMessageBox, (const char* caption, const char* text), {
    const show = Module["cardMessageBox"];
    if (show) await show(UTF8ToString(caption), UTF8ToString(text));
});
// clang-format on

void FollowCanvasSize()
{
    // The buffer follows the page, and the viewport follows the buffer.
    if (PageFitCanvas() && TheWindow)
        glViewport(0, 0, PageCanvasWidth(), PageCanvasHeight());
}

} // namespace

BackendWindow* BackendCreateWindow(const BackendWindowInfo& info)
{
    // One canvas, one window.
    if (TheWindow)
        return nullptr;
    PageNameCanvas();
    PageFitCanvas();
    PageStartInput();
    TheWindow = new BackendWindow{info.hwnd};
    return TheWindow;
}

void BackendDestroyWindow(BackendWindow* window)
{
    if (!window)
        return;
    PageStopInput();
    if (window == TheWindow)
        TheWindow = nullptr;
    delete window;
}

void BackendShowWindow(BackendWindow* window, bool visible)
{
    if (window)
        PageShowCanvas(visible ? 1 : 0);
}

void BackendPumpInput()
{
    if (!TheWindow)
        return;
    FollowCanvasSize();
    int down = 0, vk = 0, repeat = 0, alt = 0;
    while (PageTakeKey(&down, &vk, &repeat, &alt)) {
        const KeyMessage key = KeyMessageFor(down != 0, WPARAM(vk), repeat != 0, alt != 0);
        CoreQueueInput(TheWindow->hwnd, key.message, WPARAM(vk), key.lParam);
    }
}

void BackendYieldAfterSwap()
{
    if (!SwappedSinceLastYield)
        return;
    SwappedSinceLastYield = false;
    PageNextAnimationFrame();
}

void BackendWaitForInput()
{
    PageWaitForInput();
}

void BackendWake()
{
    PageWake();
}

bool BackendStartProgram(std::string*)
{
    // The page is the display; it is always there.
    return true;
}

void BackendScreenSize(int* width, int* height)
{
    PageFitCanvas();
    *width = PageCanvasWidth();
    *height = PageCanvasHeight();
}

void BackendSetCursorVisible(bool visible)
{
    PageShowCursor(visible ? 1 : 0);
}

void BackendMessageBox(const char* text, const char* caption)
{
    PageMessageBox(caption, text);
}

bool BackendOffersPixelFormat(BackendWindow* window, std::string* reason)
{
    // WebGL's default drawing buffer is the format: RGBA, double-buffered
    // (the browser shows one buffer while the program draws the next).
    if (!window) {
        *reason = "the card has no canvas";
        return false;
    }
    return true;
}

bool BackendSetPixelFormat(BackendWindow* window, std::string*) { return window != nullptr; }

BackendContext* BackendCreateContext(BackendWindow* window, std::string* reason)
{
    if (!window)
        return nullptr;
    Gl11Context* gl = Gl11CreateContext("#newyear-card-canvas");
    if (!gl) {
        *reason = "This browser gives the page no WebGL.";
        return nullptr;
    }
    return new BackendContext{gl};
}

bool BackendMakeCurrent(BackendWindow* /*window*/, BackendContext* context, std::string* reason)
{
    if (Gl11MakeCurrent(context ? context->gl : nullptr))
        return true;
    if (reason)
        *reason = "The page's WebGL context was lost.";
    return false;
}

void BackendDeleteContext(BackendContext* context)
{
    if (!context)
        return;
    Gl11DeleteContext(context->gl);
    delete context;
}

bool BackendSwapBuffers(BackendWindow* window)
{
    if (!window)
        return false;
    Gl11Present();
    SwappedSinceLastYield = true;
    return true;
}
