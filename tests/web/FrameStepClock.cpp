// The page's test build: the browser shell on the stepped clock at 60
// frames/s, which stands still between frames and moves on by one sixtieth
// of a second at each frame, so that it draws exactly the frames card-render
// draws at 60 frames/s, whatever pace the browser keeps.
//
// The frames the test names in window.cardTestFrames are read back as each
// is drawn, before the browser shows it, into window.cardTestPictures[frame]
// as { width, height, rgba } (base64, rows bottom first, as GL reads them).
#include <GL/gl.h>
#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

#include "BrowserShell.h"

namespace {

constexpr int FramesPerSecond = 60;

PageClock Stepped = {};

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

void FrameDrawn()
{
    Stepped.frameDrawn();
    KeepFrameIfWanted(int(Stepped.counter()));
}

} // namespace

int main()
{
    Stepped = SteppedClock(FramesPerSecond);
    PageClock clock = Stepped;
    clock.frameDrawn = FrameDrawn;
    RunBrowserShell(clock);
}
