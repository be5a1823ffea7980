// Start-up and teardown of the window: device and rendering contexts, the
// fixed view, the textures, the scene, the frame timer and the clocks, in
// the order the rest of the program relies on.
#include <string>

#include "Shell.h"

HDC WindowDC = nullptr;
HGLRC RenderContext = nullptr;
Card TheCard;

namespace {

// The one box of a start-up that cannot bind OpenGL: which step failed, and
// the system's own reason when it gives one. Read right after the failing
// call, before anything else can change the thread's last error; each step
// clears it first, so that an older error is never given as the reason.
bool RefuseOpenGL(const char* failedStep)
{
    const DWORD error = GetLastError();
    std::string text = "The card cannot start OpenGL on this display: ";
    text += failedStep;
    text += '.';
    char reason[512] = {};
    if (error != 0 && FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                     reason, sizeof reason, nullptr) > 0) {
        std::string said = reason;
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
            said.pop_back();
        if (!said.empty())
            text += "\nReason: " + said;
    }
    MessageBoxA(nullptr, text.c_str(), "Error", MB_OK);
    TheShell.StartupProblemShown = true;
    return false;
}

} // namespace

bool SetupPixelFormat(HDC deviceContext)
{
    // Everything else zero: RGBA, main plane, no depth or stencil buffer, and
    // the colour depth left to the platform.
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    SetLastError(0);
    const int format = ChoosePixelFormat(deviceContext, &request);
    if (format == 0)
        return RefuseOpenGL("no double-buffered RGBA pixel format is offered for its window");
    SetLastError(0);
    if (!SetPixelFormat(deviceContext, format, &request))
        return RefuseOpenGL("the pixel format of its window cannot be set");
    return true;
}

LRESULT StartUp(HWND window)
{
    // Whatever is acquired here before a failure is given back by the
    // teardown, which runs on the WM_DESTROY that follows a refused
    // WM_CREATE; it releases only what is held.
    MainWindow = window;
    WindowDC = GetDC(MainWindow);
    if (!SetupPixelFormat(WindowDC))
        return -1;
    SetLastError(0);
    RenderContext = wglCreateContext(WindowDC);
    if (!RenderContext) {
        RefuseOpenGL("no OpenGL rendering context can be made for its window");
        return -1;
    }
    SetLastError(0);
    if (!wglMakeCurrent(WindowDC, RenderContext)) {
        RefuseOpenGL("its OpenGL rendering context cannot be made current");
        return -1;
    }

    // The view, the pictures and the scene. A picture that cannot be read
    // is never drawn with: say once what is wrong with every file, and where
    // the pictures were looked for, and refuse the window.
    std::string problems;
    if (!StartCardFromPictureFolder(TheCard, problems)) {
        MessageBoxA(nullptr, problems.c_str(), "Error", MB_OK);
        TheShell.StartupProblemShown = true;
        return -1;
    }

    // The card has always asked for a 0 ms delay, below the 1 ms that Windows
    // accepts, so this gives 0 and no timer runs; the request stays as it is,
    // since the frames never depended on it.
    TheShell.FrameTimerId = timeSetEvent(0, 0, FrameTimerCallback, 0, TIME_PERIODIC);
    ShowCursor(FALSE);
    StartBurstClock(TheCard, GetTickCount());

    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&counter);
    TheShell.CounterFrequency = counter.QuadPart;
    QueryPerformanceCounter(&counter);
    TheShell.PreviousCounter = counter.QuadPart;
    TheShell.FrameDelta = FirstFrameDelta;
    return 0;
}

LRESULT TearDown()
{
    timeKillEvent(TheShell.FrameTimerId);
    TheShell.FrameTimerId = 0;
    StopCard(TheCard);
    if (RenderContext) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(RenderContext);
        RenderContext = nullptr;
    }
    if (WindowDC) {
        ReleaseDC(MainWindow, WindowDC);
        WindowDC = nullptr;
    }
    PostQuitMessage(0);
    return 0;
}
