// The page's side of the shell, in JavaScript.
#include "Page.h"

#include <emscripten/emscripten.h>

namespace {

// clang-format off
EM_JS(void, PageNameCanvas, (), {
    Module["canvas"].id = "newyear-card-canvas";
});

EM_JS(int, PageFitCanvas, (), {
    const canvas = Module["canvas"];
    const clip = Module["cardClip"];
    const scale = Math.min(window.devicePixelRatio || 1, 2);
    const width = clip ? clip["width"] : Math.max(1, Math.round(canvas.clientWidth * scale));
    const height = clip ? clip["height"] : Math.max(1, Math.round(canvas.clientHeight * scale));
    if (canvas.width === width && canvas.height === height) return 0;
    canvas.width = width;
    canvas.height = height;
    return 1;
});

EM_JS(void, PageShowCursor, (int visible), {
    Module["canvas"].style.cursor = visible ? "" : "none";
});

EM_JS(void, PageGesture, (int touch), {
    const gesture = Module["cardGesture"];
    if (gesture) {
        // The page's own handler replaces the full-screen request below rather than adding to it.
        gesture(touch !== 0);
        return;
    }
    const page = document.documentElement;
    if (!document.fullscreenElement && page.requestFullscreen) page.requestFullscreen().catch(() => {});
});

EM_JS(void, PageStandsStill, (int still), {
    const told = Module["cardStandsStill"];
    if (told) told(still !== 0);
});

EM_JS(int, PageClipRate, (), {
    const clip = Module["cardClip"];
    return clip ? clip["framesPerSecond"] : 0;
});

EM_JS(int, PageWaitsForPlay, (), {
    return Module["cardWaitsForPlay"] ? 1 : 0;
});

// The timeout lets the current callback return first. The shell left main with the runtime kept
// alive, so both keep-alive variables are cleared; otherwise exit would leave the runtime up and
// its exit handlers would not run.
EM_JS(void, PageEndSoon, (int status), {
    setTimeout(() => {
        runtimeKeepaliveCounter = 0;
        noExitRuntime = false;
        exit(status);
    });
});

// Both strings are copied out of program memory before this returns, so the caller may free them
// while the dialog is open. Without a message box the promise is already settled and the program
// simply ends.
EM_JS(void, PageMessageThenEnd, (const char* caption, const char* text), {
    const show = Module["cardMessageBox"];
    const shown = show ? show(UTF8ToString(caption), UTF8ToString(text)) : Promise.resolve();
    shown.then(() => {
        runtimeKeepaliveCounter = 0;
        noExitRuntime = false;
        exit(0);
    });
});
// clang-format on

} // namespace

const char* NameCanvas()
{
    // The id set here and the selector returned below must stay the same name.
    PageNameCanvas();
    return "#newyear-card-canvas";
}

bool FitCanvasToPage() { return PageFitCanvas() != 0; }

void ShowCursorOverCanvas(bool visible) { PageShowCursor(visible ? 1 : 0); }

void TellPageOfGesture(bool touch) { PageGesture(touch ? 1 : 0); }

void TellPageCardStandsStill(bool still) { PageStandsStill(still ? 1 : 0); }

int PageClipFramesPerSecond() { return PageClipRate(); }

bool PageWantsFirstFrameStill() { return PageWaitsForPlay() != 0; }

void ShowMessageThenEnd(const char* caption, const char* text) { PageMessageThenEnd(caption, text); }

void EndProgramSoon(int status) { PageEndSoon(status); }
