// The screensaver's entry and its window: full screen over every monitor
// until the person comes back (a key, a button, the pointer moved more than
// a few pixels), or as a child of the settings dialog's preview until that
// goes away; /c shows the one box of settings there is. The start-up, the
// frames and the teardown are the card's shell's (RenderContext.cpp,
// FrameCycle.cpp); only the window and its ending are the screensaver's.
#include "Screensaver.h"
#include "Shell.h"

namespace {

const char* const ScreensaverClassName = "NewYearCardScreensaver";
// The card's own title (MainWindow.cpp, which holds the .exe's WinMain).
const char* const ScreensaverTitle = "Happy New Year, Tarmoven!!! :)";
const char* const SettingsText =
    "This screensaver has nothing to set: it plays the card with the pictures in the Data folder "
    "beside it, or with its own.";

// The screensaver's own state beside the shell's.
struct ScreensaverState {
    ScreensaverMode mode = ScreensaverMode::FullScreen;
    HWND previewParent = nullptr;
    bool pointerSeen = false; // the first position the pointer was seen at
    POINT firstPointer = {};
};
ScreensaverState TheScreensaver;

// Whether this pointer position is the person moving the mouse, rather than
// the small moves Windows itself sends as the window comes up.
bool PointerMoved(POINT at)
{
    ScreensaverState& saver = TheScreensaver;
    if (!saver.pointerSeen) {
        saver.pointerSeen = true;
        saver.firstPointer = at;
        return false;
    }
    const long dx = at.x - saver.firstPointer.x;
    const long dy = at.y - saver.firstPointer.y;
    return dx > PointerStillPixels || dx < -PointerStillPixels || dy > PointerStillPixels ||
           dy < -PointerStillPixels;
}

LRESULT CALLBACK ScreensaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool fullScreen = TheScreensaver.mode == ScreensaverMode::FullScreen;
    switch (message) {
    case WM_CREATE:
        return StartUp(window);
    case WM_DESTROY:
        return TearDown();
    case WM_PAINT:
        RunFrame();
        // The dialog destroys its preview window's children with it; a
        // preview whose window went some other way ends here.
        if (!fullScreen && !IsWindow(TheScreensaver.previewParent))
            DestroyWindow(window);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        if (fullScreen) {
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (fullScreen) {
            POINT at;
            GetCursorPos(&at);
            if (PointerMoved(at))
                PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_SETCURSOR:
        if (fullScreen) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_SYSCOMMAND:
        // Not a second screensaver over this one.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE)
            return 0;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Creates the window; the whole start-up runs inside. No window when it
// could not start.
HWND CreateScreensaverWindow(HINSTANCE instance, const ScreensaverArguments& arguments)
{
    if (arguments.mode == ScreensaverMode::Preview) {
        RECT size = {};
        GetClientRect(TheScreensaver.previewParent, &size);
        HWND window = CreateWindowExA(0, ScreensaverClassName, ScreensaverTitle, WS_CHILD | WS_VISIBLE, 0, 0,
                                      size.right, size.bottom, TheScreensaver.previewParent, nullptr, instance,
                                      nullptr);
        // The pointer stays where it is over the settings dialog.
        if (window)
            ShowCursor(TRUE);
        return window;
    }
    // The virtual screen: every monitor, the primary one's top left at 0, 0.
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return CreateWindowExA(WS_EX_TOPMOST, ScreensaverClassName, ScreensaverTitle, WS_POPUP, x, y, width, height, nullptr,
                           nullptr, instance, nullptr);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, LPSTR commandLine, int /*showCommand*/)
{
    const ScreensaverArguments arguments = ReadScreensaverArguments(commandLine);
    HWND given = reinterpret_cast<HWND>(arguments.window);
    if (arguments.mode == ScreensaverMode::Settings) {
        MessageBoxA(given && IsWindow(given) ? given : GetForegroundWindow(), SettingsText, ScreensaverTitle,
                    MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    TheScreensaver.mode = arguments.mode;
    if (arguments.mode == ScreensaverMode::Preview) {
        if (!given || !IsWindow(given))
            return 0;
        TheScreensaver.previewParent = given;
    }
    // A picture problem never reaches a box: the built-in pictures stand in.
    // (A display without OpenGL is still said as the card says it.)
    TheShell.startCard = StartScreensaverCard;

    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ScreensaverWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = ScreensaverClassName;
    if (!RegisterClassExA(&windowClass))
        return 0;

    if (!CreateScreensaverWindow(instance, arguments))
        return 0;
    if (arguments.mode == ScreensaverMode::FullScreen) {
        ShowWindow(TheShell.MainWindow, SW_SHOW);
        SetForegroundWindow(TheShell.MainWindow);
    }
    UpdateWindow(TheShell.MainWindow);

    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
