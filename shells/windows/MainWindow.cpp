// The entry point and the window procedure: registers the class, creates the
// full-screen popup (the whole start-up runs inside that call), draws the
// first frame inside UpdateWindow and runs the message loop until WM_QUIT.
#include "Shell.h"
#include "StartupProblems.h"

const char* const WindowClassName = "Display3D";
const char* const WindowTitle = "Happy New Year, Tarmoven!!! :)";

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/, int showCommand)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = WindowClassName;
    windowClass.hIconSm = nullptr;

    if (!RegisterClassExA(&windowClass)) {
        MessageBoxA(nullptr, StartupProblemText(StartupProblem::WindowClassNotRegistered).c_str(), ProblemCaption,
                    MB_OK);
        return 0;
    }

    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);

    HWND window = CreateWindowExA(0, WindowClassName, WindowTitle, WS_POPUP, 0, 0, width, height, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) {
        // Nothing would ever end the loop without a window, so stop here. A
        // start-up that refused to go on has already said why.
        if (!TheShell.StartupProblemShown)
            MessageBoxA(nullptr, StartupProblemText(StartupProblem::NoWindow).c_str(), ProblemCaption, MB_OK);
        return 0;
    }

    ShowWindow(TheShell.MainWindow, showCommand);
    UpdateWindow(TheShell.MainWindow);

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return StartUp(window);
    case WM_DESTROY:
        return TearDown();
    case WM_PAINT:
        return RunFrame();
    case WM_KEYDOWN:
        // Escape closes the window, M (pressed, not held) switches the
        // sound off and on; every other key-down is swallowed.
        if (wParam == VK_ESCAPE)
            SendMessageA(window, WM_CLOSE, 0, 0);
        else if (wParam == 'M' && (lParam & (1 << 30)) == 0)
            ToggleSound(TheShell);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
