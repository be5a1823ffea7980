// Start-up and teardown of the window: device and rendering contexts, the
// fixed view, the textures, the scene, the frame timer and the clocks, in
// the order the rest of the program relies on.
#include <string>

#include "Fireworks.h"
#include "Scene.h"
#include "Shell.h"
#include "PictureFolder.h"
#include "TextureSetLoad.h"
#include "View.h"

HDC WindowDC = nullptr;
HGLRC RenderContext = nullptr;

namespace {
bool SceneInitialised = false;
}

void SetupPixelFormat(HDC deviceContext)
{
    // Everything else zero: RGBA, main plane, no depth or stencil buffer, and
    // the colour depth left to the platform.
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    const int format = ChoosePixelFormat(deviceContext, &request);
    SetPixelFormat(deviceContext, format, &request);
}

LRESULT StartUp(HWND window)
{
    MainWindow = window;
    WindowDC = GetDC(MainWindow);
    SetupPixelFormat(WindowDC);
    RenderContext = wglCreateContext(WindowDC);
    wglMakeCurrent(WindowDC, RenderContext);

    SetupView();

    // A picture that cannot be read is never drawn with: say once what is
    // wrong with every file, and where the pictures were looked for, and
    // refuse the window. Creation then fails, the
    // window is destroyed and the teardown gives back what was acquired.
    std::string problems;
    if (!LoadCardPictures(problems)) {
        MessageBoxA(nullptr, problems.c_str(), "Error", MB_OK);
        TheShell.StartupProblemShown = true;
        return -1;
    }

    InitScene();
    SceneInitialised = true;

    // The card has always asked for a 0 ms delay, below the 1 ms that Windows
    // accepts, so this gives 0 and no timer runs; the request stays as it is,
    // since the frames never depended on it.
    TheShell.FrameTimerId = timeSetEvent(0, 0, FrameTimerCallback, 0, TIME_PERIODIC);
    ShowCursor(FALSE);
    TheScene.LastBurstTick = GetTickCount();

    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&counter);
    TheShell.CounterFrequency = counter.QuadPart;
    QueryPerformanceCounter(&counter);
    TheShell.PreviousCounter = counter.QuadPart;
    TheShell.FrameDelta = 1.0f / 60.0f;
    return 0;
}

LRESULT TearDown()
{
    timeKillEvent(TheShell.FrameTimerId);
    TheShell.FrameTimerId = 0;
    if (SceneInitialised) {
        ReleaseScene();
        SceneInitialised = false;
    }
    DeleteTextureSet();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(RenderContext);
    RenderContext = nullptr;
    ReleaseDC(MainWindow, WindowDC);
    WindowDC = nullptr;
    PostQuitMessage(0);
    return 0;
}
