// The clock of the page's test build. Time stands still between frames and
// moves on by one sixtieth of a second at each frame, so the test build
// draws exactly the frames card-render draws at 60 frames/s, whatever pace
// the browser keeps. The program reads the performance counter once at
// start-up and once right after each swap, so each reading after the first
// is the end of one more frame.
//
// The frames the test names in window.cardTestFrames are read back at that
// moment, before the browser shows them, into window.cardTestPictures[frame]
// as { width, height, rgba } (base64, rows bottom first, as GL reads them).
#include <GL/gl.h>
#include <emscripten/emscripten.h>

#include <vector>

#include "Win32Platform.h"

namespace {

constexpr int64_t FramesPerSecond = 60;
constexpr DWORD StartTick = 1000; // card-render's first tick

int64_t CounterReadings = 0;

int64_t FramesDone()
{
    return CounterReadings > 0 ? CounterReadings - 1 : 0;
}

// clang-format off
EM_JS(int, TestWantsFrame, (int frame), {
    const wanted = window["cardTestFrames"];
    return wanted && wanted.indexOf(frame) >= 0 ? 1 : 0;
});

EM_JS(void, TestKeepFrame, (int frame, int width, int height, const unsigned char* rgba), {
    const bytes = HEAPU8.subarray(rgba, rgba + width * height * 4);
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    window["cardTestPictures"] = window["cardTestPictures"] || {};
    window["cardTestPictures"][frame] = { width: width, height: height, rgba: btoa(text) };
});
// clang-format on

void KeepFrameIfWanted(int frame)
{
    if (!TestWantsFrame(frame))
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<unsigned char> rgba(size_t(viewport[2]) * size_t(viewport[3]) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    TestKeepFrame(frame, viewport[2], viewport[3], rgba.data());
}

} // namespace

extern "C" {

DWORD WINAPI GetTickCount(void)
{
    // round(frames * 1000 / 60), halves upwards, as card-render counts.
    const int64_t elapsed = (FramesDone() * 2000 + FramesPerSecond) / (2 * FramesPerSecond);
    return StartTick + DWORD(elapsed);
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    lpFrequency->QuadPart = FramesPerSecond;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    ++CounterReadings;
    if (CounterReadings > 1)
        KeepFrameIfWanted(int(FramesDone()));
    lpPerformanceCount->QuadPart = FramesDone();
    return TRUE;
}

} // extern "C"
