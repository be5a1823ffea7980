// Start-up and teardown of the window: device and rendering contexts, the
// card (its view, pictures and scene), the frame timer and the clocks, in
// the order the rest of the program relies on.
#include <string>

#include "Shell.h"
#include "StartupProblems.h"
#include "Utf16.h"

namespace {

// What a start-up that cannot bind OpenGL says (the .exe's one box): which
// step failed, and the system's own reason when it gives one. Read right
// after the failing call, before anything else can change the thread's last
// error; each step clears it first, so that an older error is never given
// as the reason.
bool RefuseOpenGL(StartupProblem failedStep)
{
    const DWORD error = GetLastError();
    wchar_t reason[512] = {};
    const DWORD length = error == 0 ? 0
                                    : FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                                     error, 0, reason, sizeof reason / sizeof reason[0], nullptr);
    std::string said;
    if (length > 0) {
        said = Utf8FromUtf16(reason, length);
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
            said.pop_back();
    }
    TheShell.sayStartupProblem(StartupProblemText(failedStep, said));
    return false;
}

// The rendering context, then the device context, each only when held.
void GiveBackContexts()
{
    WindowsShell& shell = TheShell;
    if (shell.RenderContext) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(shell.RenderContext);
        shell.RenderContext = nullptr;
    }
    if (shell.WindowDC) {
        ReleaseDC(shell.MainWindow, shell.WindowDC);
        shell.WindowDC = nullptr;
    }
}

// WM_CREATE's answer for a start-up that cannot go on: -1, so that Windows
// destroys the window and CreateWindowExA returns no handle.
LRESULT RefuseWindow()
{
    GiveBackContexts();
    return -1;
}

} // namespace

void ShowErrorBox(const std::string& text)
{
    const std::wstring wide = Utf16FromUtf8(text);
    MessageBoxW(nullptr, wide.c_str(), Utf16FromUtf8(ProblemCaption).c_str(), MB_OK);
    TheShell.StartupProblemShown = true;
}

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
        return RefuseOpenGL(StartupProblem::NoPixelFormat);
    SetLastError(0);
    if (!SetPixelFormat(deviceContext, format, &request))
        return RefuseOpenGL(StartupProblem::PixelFormatNotSet);
    return true;
}

LRESULT StartUp(HWND window)
{
    // A refused start-up gives back what it took itself: not every Windows
    // sends WM_DESTROY to a window whose WM_CREATE returned -1 (Wine does
    // not), and the teardown releases only what is still held if it comes.
    WindowsShell& shell = TheShell;
    shell.MainWindow = window;
    shell.WindowDC = GetDC(shell.MainWindow);
    if (!SetupPixelFormat(shell.WindowDC))
        return RefuseWindow();
    SetLastError(0);
    shell.RenderContext = wglCreateContext(shell.WindowDC);
    if (!shell.RenderContext) {
        RefuseOpenGL(StartupProblem::NoRenderingContext);
        return RefuseWindow();
    }
    SetLastError(0);
    if (!wglMakeCurrent(shell.WindowDC, shell.RenderContext)) {
        RefuseOpenGL(StartupProblem::ContextNotCurrent);
        return RefuseWindow();
    }

    // The view, the pictures and the scene. A picture that cannot be read
    // is never drawn with: say once what is wrong with every file, and where
    // the pictures were looked for, and refuse the window.
    std::string problems;
    if (!shell.startCard(shell.card, problems)) {
        shell.sayStartupProblem(problems);
        return RefuseWindow();
    }
    // The sender's greeting names the window, as it names the page. Set in
    // UTF-16 by the default handling itself: the window's procedure is an
    // ANSI one, so SetWindowTextW would pass the text through the system's
    // code page on its way and lose every letter outside it.
    if (!shell.card.greetingTitle.empty()) {
        const std::wstring title = Utf16FromUtf8(shell.card.greetingTitle);
        DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
    }

    // A 0 ms delay is below the 1 ms Windows accepts: this gives 0 and no timer runs.
    shell.FrameTimerId = timeSetEvent(0, 0, FrameTimerCallback, 0, TIME_PERIODIC);
    ShowCursor(FALSE);
    StartCardSound(shell);
    StartBurstClock(shell.card, GetTickCount());

    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    shell.clock.Start(frequency.QuadPart, counter.QuadPart);
    return 0;
}

LRESULT TearDown()
{
    WindowsShell& shell = TheShell;
    timeKillEvent(shell.FrameTimerId);
    shell.FrameTimerId = 0;
    StopCardSound(shell);
    StopCard(shell.card);
    GiveBackContexts();
    PostQuitMessage(0);
    return 0;
}
