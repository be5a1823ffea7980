// The screensaver's entry and its window: full screen over every monitor
// until the person comes back (a key, a button, the pointer moved more than
// a few pixels), or as a child of the settings dialog's preview until that
// goes away; /c shows the settings box (whether the card's sound plays).
// The start-up, the frames and the teardown are the card's shell's
// (RenderContext.cpp, FrameCycle.cpp); only the window, its ending, its
// sound setting and what a start-up that cannot go on does are the
// screensaver's.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Screensaver.h"
#include "ScreensaverSettings.h"
#include "Shell.h"
#include "Utf16.h"

#include <GL/gl.h>

namespace {

const char* const ScreensaverClassName = "NewYearCardScreensaver";
// The card's own title (MainWindow.cpp, which holds the .exe's WinMain).
const char* const ScreensaverTitle = "Happy New Year, Tarmoven!!! :)";

// Test hook: the end-to-end test of the preview sets this variable to a
// path without its ending, and the preview then writes what it drew, read
// back from its own framebuffer at its window's size, to PATH-1.ppm and
// PATH-2.ppm, half a second and a second and a half after its first frame.
// (Under Wine what one process draws into another's child window never
// reaches the screen, so the test cannot see it there.) Unset, as anywhere
// but in that test, the preview only plays.
const char* const ReadbackVariable = "CARD_TEST_PREVIEW_READBACK";
const DWORD ReadbackMoments[] = {500, 1500}; // ms after the first frame

// The screensaver's own state beside the shell's.
struct ScreensaverState {
    ScreensaverMode mode = ScreensaverMode::FullScreen;
    HWND previewParent = nullptr;
    bool soundOn = false; // the setting: the card's own sound, or none at all
    bool pointerSeen = false; // the first position the pointer was seen at
    POINT firstPointer = {};
    // The test hook's: where to write (empty: nowhere), when the first
    // frame was, and how many pictures are written.
    std::string readbackPath;
    DWORD firstFrameTick = 0;
    bool framesStarted = false;
    int readbacksWritten = 0;
};
ScreensaverState TheScreensaver;

// Says why the card cannot start where a box would wait for nobody at
// night: on standard error and to a debugger. The screensaver then ends.
void SayStartupProblemQuietly(const std::string& text)
{
    const std::string line = "newyear-card.scr: " + text + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    OutputDebugStringW(Utf16FromUtf8(line).c_str());
    TheShell.StartupProblemShown = true;
}

// The card as the screensaver finds it; with the sound set off it is
// silent whatever its folder chose, and no sound device is opened.
bool StartScreensaverCardAsSet(Card& card, std::string& problems)
{
    if (!StartScreensaverCard(card, problems))
        return false;
    if (!TheScreensaver.soundOn)
        StartSynth(card.sound, SoundChoice::None);
    return true;
}

// Writes the frame just drawn, before it is shown (the back buffer, the
// window's whole client area), as a binary PPM, top row first, through a file beside it
// so that a reader never sees half of one.
bool WriteShownPicture(HWND window, const std::string& path)
{
    RECT client = {};
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return false;
    std::vector<unsigned char> rows(static_cast<size_t>(width) * height * 3);
    GLint packAlignment = 4, readBuffer = GL_BACK;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glReadBuffer(static_cast<GLenum>(readBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

    const std::string partial = path + ".part";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out)
        return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    bool written = true;
    for (int y = height - 1; y >= 0 && written; --y) // OpenGL's rows run bottom up
        written = std::fwrite(rows.data() + rowBytes * y, 1, rowBytes, out) == rowBytes;
    written = std::fclose(out) == 0 && written;
    return written && MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The test hook's part of a preview frame (see ReadbackVariable), called
// before the frame is shown.
void ReadBackForTest()
{
    HWND window = TheShell.MainWindow;
    ScreensaverState& saver = TheScreensaver;
    if (saver.readbackPath.empty() || saver.readbacksWritten == 2)
        return;
    const DWORD now = GetTickCount();
    if (!saver.framesStarted) {
        saver.framesStarted = true;
        saver.firstFrameTick = now;
    }
    if (now - saver.firstFrameTick < ReadbackMoments[saver.readbacksWritten])
        return;
    ++saver.readbacksWritten;
    WriteShownPicture(window, saver.readbackPath + "-" + std::to_string(saver.readbacksWritten) + ".ppm");
}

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
    case WM_ACTIVATEAPP:
        // Another program's window took the focus: the person is back.
        if (fullScreen && !wParam)
            PostMessageA(window, WM_CLOSE, 0, 0);
        break;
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
        ShowSettingsBox(instance, given && IsWindow(given) ? given : GetForegroundWindow(), ScreensaverTitle);
        return 0;
    }
    TheScreensaver.mode = arguments.mode;
    TheScreensaver.soundOn = ReadSoundSetting();
    if (arguments.mode == ScreensaverMode::Preview) {
        if (!given || !IsWindow(given))
            return 0;
        TheScreensaver.previewParent = given;
        if (const char* readback = std::getenv(ReadbackVariable)) {
            TheScreensaver.readbackPath = readback;
            TheShell.beforeSwap = ReadBackForTest;
        }
    }
    // A picture problem never reaches a box: the built-in pictures stand in.
    // Nor does a display without OpenGL: the screensaver says so where no
    // one has to answer it, and ends with 0 as Windows expects.
    TheShell.startCard = StartScreensaverCardAsSet;
    TheShell.sayStartupProblem = SayStartupProblemQuietly;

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
