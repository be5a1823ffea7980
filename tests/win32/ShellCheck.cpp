// The Windows shell in-process against the real Win32 API (under Wine in the
// tests): WinMain from class registration to the end of its message loop,
// watched through window hooks. A CBT hook reads and dismisses every message
// box, a call-return hook looks at the state right after WM_CREATE and after
// the first frame (the paint UpdateWindow sends), and a get-message hook
// counts the paints of the loop and posts input between frames.
//
//   shell_check.exe run <folder>   <folder>\Data holds the card's pictures;
//                                  <folder>\fifo\Data holds them with
//                                  Star3.tex a named pipe of the host
//   shell_check.exe far-away       run as a copy in Загрузки\Νέος φάκελος
//                                  \新建文件夹\🎆 Анна with Data beside it
//                                  (a greeting too), started from elsewhere
//   shell_check.exe no-opengl      on a display that offers no OpenGL
//
// Exit status 0 when every check held; each failure is one line.
#include <windows.h>

#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FrameClockCases.h"
#include "RandomState.h"
#include "RegularFile.h"
#include "Shell.h"
#include "Texture.h"
#include "Utf16.h"

namespace {

// Failed checks counted over the whole process. A failed check does not stop the run, so one pass
// lists all it finds; main turns the count into the exit status.
int Failures = 0;

// The caller builds `what` before the call even when the check holds, so the message must be
// computable in both cases; CheckFullRun, for one, tests boxes.empty() before it puts
// boxes[0].text into a message. The flush gets each failure out at once, so it is not lost in the
// buffer if a later WinMain hangs or crashes.
void Check(bool holds, const std::string& what)
{
    if (!holds) {
        ++Failures;
        std::printf("FAILED: %s\n", what.c_str());
        std::fflush(stdout);
    }
}

// Copying the bytes is the defined way to read a float's representation; reading through a cast
// pointer would break the aliasing rules.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Eight digits with leading zeros, so two values line up in a failure line: the bits of 0.8f print
// as 3f4ccccd. With the terminator that is 9 of the 16 bytes.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Equality here is of bit patterns, stricter than ==: a result one step away in the last place
// fails, and so does -0 where +0 is expected. An expected value must therefore be computed with
// the same float operations as the value it is held against.
void CheckBits(float seen, float expected, const std::string& what)
{
    Check(Bits(seen) == Bits(expected), what + ": " + Hex(Bits(seen)) + ", expected " + Hex(Bits(expected)));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The cursor's display count, read without changing it.
int CursorCount()
{
    // ShowCursor returns the count after its change. From a count of 0 the TRUE call gives 1, less
    // one is 0, and the FALSE call puts the count back to 0.
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

// One message box as OnCbt read it, kept in the order in which the boxes were activated.
struct Box {
    std::string caption, text;
};

// What one run of WinMain showed and left behind.
struct Run {
    // Called as the loop takes a WM_PAINT, with the number of frames drawn
    // before it (1 for the first one the loop takes: the first frame came
    // from UpdateWindow).
    std::function<void(int paint)> onLoopPaint;

    // Several start values in this struct are ones the checks reject, such as this -1, timerId 1,
    // depthTest GL_TRUE and exStyle -1. If a hook never fires, its fields then fail their checks
    // instead of passing by accident.
    int result = -1;
    std::vector<Box> boxes;
    int frames = 0; // the paint UpdateWindow sent plus those the loop took
    HWND created = nullptr;

    // Right after WM_CREATE.
    bool startedUp = false;
    // Neither 0 nor -1, the two usual answers to WM_CREATE, so an untouched field can be told from
    // a real one.
    LRESULT createResult = -2;
    bool visibleDuringStartUp = true;
    bool contextCurrent = false;
    float savedView[16] = {};
    GLboolean texture2D = GL_FALSE, blend = GL_FALSE, depthTest = GL_TRUE;
    GLint matrixMode = 0;
    float projection[16] = {};
    // A copy of the names, because the shell's own fields are expected to be 0 again by the time
    // WinMain has returned.
    TextureSet textures;
    bool texturesExist = false;
    int32_t starHistory = 0;
    UINT timerId = 1;
    int cursorCount = 0;
    uint32_t lastBurstTick = 0;
    // Read just after WM_CREATE was handled; together with a tick count taken before the run it
    // brackets the value lastBurstTick may have.
    DWORD tickAfterStartUp = 0;
    float frameDeltaAtStart = 0.0f;
    int64_t counterFrequency = 0, counterAtStart = 0;

    // After the first frame (the paint UpdateWindow sent), and after the
    // second (seen as the loop takes the paint of the third).
    float sceneTimeAfterFirst = -1.0f, sceneTimeAfterSecond = -1.0f;
    float frameDeltaAfterFirst = -1.0f;
    int64_t counterAfterFirst = 0;
    bool visibleAtFirstFrame = false;
    RECT rect = {};
    LONG style = 0, exStyle = -1;
    char className[64] = {}, title[64] = {};
    std::string unicodeTitle; // the same title held in UTF-16, as UTF-8
    GLint viewport[4] = {};
    PIXELFORMATDESCRIPTOR pixelFormat = {};
};

// Windows gives a hook procedure no pointer of the caller's, so the three hooks reach the run
// under test through this one. It is null outside RunCard, and then they only pass the call on.
Run* Current = nullptr;
HHOOK CbtHook = nullptr, ReturnHook = nullptr, MessageHook = nullptr;

// The hooks see messages for all windows of the thread, message boxes and their controls included;
// the class name picks out the card's window even during WM_CREATE, before CreateWindowEx has
// returned a handle.
bool IsCardWindow(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return std::strcmp(name, "Display3D") == 0;
}

// In UTF-16, so that a path in any script reads as it is shown.
std::string WindowText(HWND window)
{
    wchar_t text[4096] = {};
    const int length = GetWindowTextW(window, text, sizeof text / sizeof text[0]);
    return Utf8FromUtf16(text, size_t(length > 0 ? length : 0));
}

// Callback for EnumChildWindows; `found` carries the address of the std::string that gathers the
// result. A message box may hold a static control for its icon as well as one for its text, so the
// longer text wins. Class names ignore case in Windows, hence lstrcmpiA.
BOOL CALLBACK LongestStatic(HWND child, LPARAM found)
{
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    std::string& text = *reinterpret_cast<std::string*>(found);
    if (lstrcmpiA(name, "Static") == 0 && WindowText(child).size() > text.size())
        text = WindowText(child);
    // TRUE keeps the enumeration going; FALSE would stop it at the first child, which may be the
    // icon.
    return TRUE;
}

// A message box is a dialog of class #32770: its caption, its text (the
// longest static control), then dismissed with OK.
LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam)
{
    // At HCBT_ACTIVATE the dialog and its controls already exist, so their texts can be read;
    // wParam is the handle of the window about to become active.
    if (code == HCBT_ACTIVATE && Current) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char name[32] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::strcmp(name, "#32770") == 0) {
            Box box;
            box.caption = WindowText(window);
            EnumChildWindows(window, LongestStatic, reinterpret_cast<LPARAM>(&box.text));
            Current->boxes.push_back(box);
            // Posted, not sent, so that the box finishes its activation and its own message loop
            // then takes the OK. Without this WinMain would stay inside the box and the test would
            // wait for a click.
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        }
    }
    // The result has to be passed back: a nonzero answer to a CBT activation would forbid it.
    return CallNextHookEx(CbtHook, code, wParam, lParam);
}

LRESULT CALLBACK OnReturn(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT& sent = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && Current && IsCardWindow(sent.hwnd)) {
        Run& run = *Current;
        const WindowsShell& shell = TheShell;
        if (sent.message == WM_CREATE) {
            run.created = sent.hwnd;
            run.createResult = sent.lResult;
            run.startedUp = sent.lResult == 0;
            run.tickAfterStartUp = GetTickCount();
            run.visibleDuringStartUp = IsWindowVisible(sent.hwnd) != FALSE;
            run.contextCurrent = shell.RenderContext && wglGetCurrentContext() == shell.RenderContext &&
                                 wglGetCurrentDC() == shell.WindowDC;
            std::memcpy(run.savedView, shell.card.SavedViewMatrix, sizeof run.savedView);
            run.texture2D = glIsEnabled(GL_TEXTURE_2D);
            run.blend = glIsEnabled(GL_BLEND);
            run.depthTest = glIsEnabled(GL_DEPTH_TEST);
            glGetIntegerv(GL_MATRIX_MODE, &run.matrixMode);
            glGetFloatv(GL_PROJECTION_MATRIX, run.projection);
            run.textures = shell.card.textures;
            const GLuint names[] = {run.textures.star1, run.textures.star2, run.textures.star3, run.textures.sprite};
            run.texturesExist = run.contextCurrent;
            for (GLuint name : names)
                run.texturesExist = run.texturesExist && name != 0 && glIsTexture(name);
            run.starHistory = shell.card.scene.nearLayer().stars[0].particle.historyCapacity;
            run.timerId = shell.FrameTimerId;
            run.cursorCount = CursorCount();
            run.lastBurstTick = shell.card.scene.LastBurstTick;
            run.frameDeltaAtStart = shell.clock.FrameDelta;
            run.counterFrequency = shell.clock.CounterFrequency;
            run.counterAtStart = shell.clock.PreviousCounter;
        } else if (sent.message == WM_PAINT && run.frames == 0) {
            run.frames = 1;
            run.sceneTimeAfterFirst = shell.card.scene.SceneTime;
            run.frameDeltaAfterFirst = shell.clock.FrameDelta;
            run.counterAfterFirst = shell.clock.PreviousCounter;
            run.visibleAtFirstFrame = IsWindowVisible(sent.hwnd) != FALSE;
            GetWindowRect(sent.hwnd, &run.rect);
            run.style = GetWindowLongA(sent.hwnd, GWL_STYLE);
            run.exStyle = GetWindowLongA(sent.hwnd, GWL_EXSTYLE);
            GetClassNameA(sent.hwnd, run.className, sizeof run.className);
            GetWindowTextA(sent.hwnd, run.title, sizeof run.title);
            // As the taskbar reads it, from the window itself: asked through
            // the window's ANSI procedure, the text would come back through
            // the system's code page.
            wchar_t title[256] = {};
            const LRESULT length = DefWindowProcW(sent.hwnd, WM_GETTEXT, sizeof title / sizeof title[0],
                                                  reinterpret_cast<LPARAM>(title));
            run.unicodeTitle = Utf8FromUtf16(title, size_t(length > 0 ? length : 0));
            glGetIntegerv(GL_VIEWPORT, run.viewport);
            DescribePixelFormat(shell.WindowDC, GetPixelFormat(shell.WindowDC), sizeof run.pixelFormat,
                                &run.pixelFormat);
        }
    }
    return CallNextHookEx(ReturnHook, code, wParam, lParam);
}

// Called as GetMessage or PeekMessage is about to hand over a message, before it is dispatched.
// State read here is therefore that of the frames already finished, not of the paint just taken.
LRESULT CALLBACK OnMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG& message = *reinterpret_cast<const MSG*>(lParam);
    // PM_REMOVE keeps a paint that was merely peeked at from being counted, as the same message
    // comes again when it is really taken.
    if (code == HC_ACTION && wParam == PM_REMOVE && Current && message.message == WM_PAINT &&
        IsCardWindow(message.hwnd)) {
        Run& run = *Current;
        // The paint from UpdateWindow left `frames` at 1, so the loop's first paint gives paint =
        // 1 and frames = 2. At paint = 2 two frames are complete and the third has not begun, so
        // SceneTime is the value after the second.
        const int paint = run.frames++;
        if (paint == 2)
            run.sceneTimeAfterSecond = TheShell.card.scene.SceneTime;
        if (run.onLoopPaint)
            run.onLoopPaint(paint);
    }
    return CallNextHookEx(MessageHook, code, wParam, lParam);
}

// WinMain once, as Windows would start it, from a fresh shell state. The
// class is unregistered afterwards so that the next run can register it.
void RunCard(Run& run)
{
    // The shell is one global object, so what an earlier run left in it would otherwise show in
    // this one. Its state after WinMain stays readable until the next RunCard, and checks on it
    // must come before that.
    TheShell = WindowsShell{};
    // Set before the hooks go in, so that they find the run from their first call.
    Current = &run;
    const DWORD thread = GetCurrentThreadId();
    // The hooks cover this thread only, and their procedures lie in this program, so no module
    // handle is passed.
    CbtHook = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, thread);
    ReturnHook = SetWindowsHookExA(WH_CALLWNDPROCRET, OnReturn, nullptr, thread);
    MessageHook = SetWindowsHookExA(WH_GETMESSAGE, OnMessage, nullptr, thread);
    Check(CbtHook && ReturnHook && MessageHook, "the window hooks are set");
    // Returns only when the card has ended. The hooks must supply whatever ends it, since nobody
    // sits at the keyboard: an Escape, a close request, or the OK of an error box.
    run.result = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    UnhookWindowsHookEx(CbtHook);
    UnhookWindowsHookEx(ReturnHook);
    UnhookWindowsHookEx(MessageHook);
    Current = nullptr;
    // Windows refuses to unregister a class while one of its windows exists, so this has to follow
    // WinMain. It also removes the class that CheckFailedClassRegistration registers ahead of its
    // run.
    UnregisterClassA("Display3D", GetModuleHandleA(nullptr));
    // A quit message posted by a teardown after a refused creation would
    // end the next run's loop at once.
    MSG left;
    while (PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// What every way out leaves: status 0, no window, nothing held.
void CheckEverythingGivenBack(const Run& run, const std::string& name)
{
    Check(run.result == 0, name + ": WinMain returns 0, not " + std::to_string(run.result));
    // `created` stays null when no window was made, as when the class is refused; there is then no
    // handle to ask about.
    Check(!run.created || !IsWindow(run.created), name + ": the window is destroyed");
    Check(FindWindowA("Display3D", nullptr) == nullptr, name + ": no window of the class is left");
    Check(TheShell.RenderContext == nullptr && TheShell.WindowDC == nullptr, name + ": the contexts are given back");
    Check(wglGetCurrentContext() == nullptr, name + ": no context is current");
    Check(TheShell.card.textures.star1 == 0 && TheShell.card.textures.star2 == 0 &&
              TheShell.card.textures.star3 == 0 && TheShell.card.textures.sprite == 0,
          name + ": no texture name is kept");
    Check(!TheShell.card.started, name + ": the card is stopped");
}

// A full run: start-up, the first frames, keys that are swallowed, Escape.
void CheckFullRun()
{
    Run run;
    run.onLoopPaint = [](int paint) {
        HWND window = TheShell.MainWindow;
        if (paint == 1) {
            const WPARAM keys[] = {'A', 'Q', VK_SPACE, VK_RETURN, VK_F1, VK_F12};
            for (WPARAM key : keys) {
                PostMessageA(window, WM_KEYDOWN, key, 1);
                PostMessageA(window, WM_KEYDOWN, key, 0x40000001); // autorepeat
                PostMessageA(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
            }
        }
        // Escape arrives while frame 4 is drawn: no frame comes after it.
        if (paint == 3)
            PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
    };
    const int cursorBefore = CursorCount();
    const uint32_t randomBefore = CurrentRandomState();
    const DWORD tickBefore = GetTickCount();
    RunCard(run);

    Check(run.boxes.empty(), "a good start shows no box" + (run.boxes.empty() ? "" : ": " + run.boxes[0].text));
    Check(run.startedUp && run.createResult == 0, "WM_CREATE returns 0");
    Check(!run.visibleDuringStartUp, "the window is hidden until it is shown");
    Check(run.contextCurrent, "the rendering context is current on the window's DC after start-up");

    const float expectedView[16] = {0.8f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    for (int i = 0; i < 16; ++i)
        CheckBits(run.savedView[i], expectedView[i], "SavedViewMatrix[" + std::to_string(i) + "]");
    Check(Bits(run.savedView[0]) == 0x3f4ccccdu, "SavedViewMatrix[0] is the float nearest 0.8");
    Check(run.texture2D && run.blend && !run.depthTest, "GL_TEXTURE_2D and GL_BLEND on, no depth test");
    Check(run.matrixMode == GL_MODELVIEW, "the matrix mode stays GL_MODELVIEW");
    const double n = 3, f = 100;
    const double projection[16] = {n, 0, 0, 0, 0, n, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    for (int i = 0; i < 16; ++i)
        Check(std::fabs(run.projection[i] - projection[i]) <= 1e-6 * (1 + std::fabs(projection[i])),
              "projection[" + std::to_string(i) + "] is glFrustum(-1, 1, -1, 1, 3, 100)'s");

    Check(run.texturesExist, "the four pictures are textures once the start-up is done");
    Check(run.starHistory > 0, "the scene is built during the start-up");
    Check(CurrentRandomState() != randomBefore, "the scene took its random values");
    Check(run.timerId == 0, "the 0 ms timer request is refused (" + std::to_string(run.timerId) + ")");
    Check(run.cursorCount == cursorBefore - 1, "the cursor is hidden once by the start-up");
    Check(run.lastBurstTick >= tickBefore && run.lastBurstTick <= run.tickAfterStartUp,
          "the burst clock starts at the start-up's tick count");
    CheckBits(run.frameDeltaAtStart, 1.0f / 60.0f, "FrameDelta before the first frame");
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    Check(run.counterFrequency == frequency.QuadPart, "CounterFrequency is the counter's");

    // The first frame: drawn inside UpdateWindow, on the shown window.
    Check(run.visibleAtFirstFrame, "the window is shown when the first frame is drawn");
    CheckBits(run.sceneTimeAfterFirst, 0.0f + 4.0f * (1.0f / 60.0f), "SceneTime after the first frame (1/60 s)");
    Check(run.counterAfterFirst >= run.counterAtStart, "the counter never goes back");
    // Capped like any frame's, should a loaded machine take that long.
    const float measured = static_cast<float>(static_cast<double>(run.counterAfterFirst - run.counterAtStart) /
                                              static_cast<double>(frequency.QuadPart));
    CheckBits(run.frameDeltaAfterFirst, measured <= LongestFrameDelta ? measured : LongestFrameDelta,
              "FrameDelta after the first frame: start-up to first swap");
    CheckBits(run.sceneTimeAfterSecond, run.sceneTimeAfterFirst + 4.0f * run.frameDeltaAfterFirst,
              "the second frame advances by the time measured after the first");

    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    Check(run.rect.left == 0 && run.rect.top == 0 && run.rect.right == width && run.rect.bottom == height,
          "the window covers the screen: " + std::to_string(run.rect.right) + "x" + std::to_string(run.rect.bottom));
    Check(run.viewport[0] == 0 && run.viewport[1] == 0 && run.viewport[2] == width && run.viewport[3] == height,
          "the viewport is the whole window");
    // Windows adds WS_CLIPSIBLINGS to every top-level window.
    Check((static_cast<DWORD>(run.style) & ~WS_CLIPSIBLINGS) == (WS_POPUP | WS_VISIBLE),
          "the style is WS_POPUP alone, shown: " + Hex(static_cast<uint32_t>(run.style)));
    Check(run.exStyle == 0, "the extended style is 0: " + Hex(static_cast<uint32_t>(run.exStyle)));
    Check(std::string(run.className) == "Display3D", "the class is Display3D");
    Check(std::string(run.title) == "Happy New Year, Tarmoven!!! :)", "the title");
    const DWORD wanted = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    Check((run.pixelFormat.dwFlags & wanted) == wanted && run.pixelFormat.iPixelType == PFD_TYPE_RGBA,
          "the pixel format is double-buffered RGBA for a window with OpenGL");

    // Keys other than Escape were swallowed; Escape ended it after frame 4.
    Check(run.frames == 4, "frames drawn: " + std::to_string(run.frames) + ", expected 4");
    CheckEverythingGivenBack(run, "Escape");
    Check(CursorCount() == cursorBefore - 1, "the cursor is never shown again");
    while (CursorCount() < cursorBefore)
        ShowCursor(TRUE);
}

// The class must be read from inside the message loop, because RunCard unregisters it before it
// returns. The lambda writes to locals of this function, which outlive the run.
void CheckClassOfTheWindow()
{
    // The class as registered, read back while it exists.
    Run run;
    WNDCLASSEXA seen = {};
    bool found = false;
    run.onLoopPaint = [&](int) {
        // GetClassInfoExA needs the size filled in beforehand.
        seen.cbSize = sizeof seen;
        found = GetClassInfoExA(GetModuleHandleA(nullptr), "Display3D", &seen) != FALSE;
        // Posted at the first loop paint, so the run is as short as it can be.
        PostMessageA(TheShell.MainWindow, WM_KEYDOWN, VK_ESCAPE, 1);
    };
    RunCard(run);
    Check(found, "the class Display3D is registered");
    Check(seen.style == (CS_HREDRAW | CS_VREDRAW), "the class style is CS_HREDRAW | CS_VREDRAW");
    Check(seen.lpfnWndProc == MainWindowProc, "the class's procedure is MainWindowProc");
    Check(seen.cbClsExtra == 0 && seen.cbWndExtra == 0, "no extra bytes");
    // Stock objects, and the system cursors and icons loaded with a null instance, are shared:
    // asking again gives the same handle, so comparing handles is enough here and below.
    Check(seen.hbrBackground == static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), "the white stock brush");
    Check(seen.hCursor == LoadCursorA(nullptr, IDC_ARROW), "the arrow cursor");
    Check(seen.hIcon == LoadIconA(nullptr, IDI_APPLICATION), "the application icon");
    Check(seen.lpszMenuName == nullptr, "no menu");
    CheckEverythingGivenBack(run, "class");
    while (CursorCount() < 0)
        ShowCursor(TRUE);
}

// The system's close request and Alt+F4 take the default handling's way to
// WM_CLOSE and end the card as Escape does.
void CheckSystemCloseRequests()
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Alt+F4 comes as WM_SYSKEYDOWN; bit 29 of its lParam says that Alt is held, and the low word
    // is a repeat count of 1.
    const Case cases[] = {
        {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, 0},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, 0x20000001},
    };
    for (const Case& c : cases) {
        Run run;
        run.onLoopPaint = [&](int paint) {
            if (paint == 1)
                PostMessageA(TheShell.MainWindow, c.message, c.wParam, c.lParam);
        };
        RunCard(run);
        // Frame 1 comes from UpdateWindow, and the request is posted as the loop takes frame 2. It
        // is handled ahead of the next WM_PAINT, so no third frame is drawn.
        Check(run.frames == 2, std::string(c.name) + ": frames drawn " + std::to_string(run.frames) + ", expected 2");
        Check(run.boxes.empty(), std::string(c.name) + ": no box");
        CheckEverythingGivenBack(run, c.name);
        while (CursorCount() < 0)
            ShowCursor(TRUE);
    }
}

void CheckFailedClassRegistration()
{
    WNDCLASSEXA existing = {};
    existing.cbSize = sizeof existing;
    existing.lpfnWndProc = DefWindowProcA;
    existing.hInstance = GetModuleHandleA(nullptr);
    existing.lpszClassName = "Display3D";
    Check(RegisterClassExA(&existing) != 0, "a class Display3D registered ahead");
    const uint32_t randomBefore = CurrentRandomState();
    Run run;
    RunCard(run);
    Check(run.boxes.size() == 1, "one box when the class cannot be registered");
    if (!run.boxes.empty()) {
        Check(run.boxes[0].text == "Could not register Window Class!", "its text: " + run.boxes[0].text);
        Check(run.boxes[0].caption == "Error", "its caption: " + run.boxes[0].caption);
    }
    Check(run.created == nullptr && run.frames == 0, "no window is made, nothing drawn");
    Check(CurrentRandomState() == randomBefore && TheShell.card.scene.nearLayer().stars[0].particle.historyCapacity == 0,
          "no scene is built");
    CheckEverythingGivenBack(run, "class refused");
    Check(CursorCount() == 0, "the cursor stays shown");
}

// An existing target folder is no obstacle, and files already there are overwritten. The result is
// true only if all four copies succeeded.
bool CopyData(const std::string& from, const std::string& to)
{
    CreateDirectoryA(to.c_str(), nullptr);
    bool copied = true;
    // The copy stands before `&& copied`, so the remaining files are still copied after one has
    // failed.
    for (const char* name : {"Star1.tex", "Star2.tex", "Star3.tex", "Pumaro.texa"})
        copied = CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE) && copied;
    return copied;
}

std::string WorkingDirectory()
{
    char here[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof here, here);
    return here;
}

// A start refused for its pictures: one box naming every bad file in
// Windows' own way, no frame, nothing held. `prepare` damages Data\ in the
// working directory first.
Run RunRefused(const std::string& folder, const std::function<void()>& prepare, const std::string& name)
{
    const std::string previous = WorkingDirectory();
    SetCurrentDirectoryA(folder.c_str());
    prepare();
    const uint32_t randomBefore = CurrentRandomState();
    Run run;
    RunCard(run);
    SetCurrentDirectoryA(previous.c_str());
    Check(run.boxes.size() == 1, name + ": one box, not " + std::to_string(run.boxes.size()));
    if (!run.boxes.empty()) {
        Check(run.boxes[0].caption == "Error", name + ": the caption is Error");
        Check(!Contains(run.boxes[0].text, "/"), name + ": every path uses backslashes:\n" + run.boxes[0].text);
        Check(Contains(run.boxes[0].text, "Folders looked in for the pictures:\n" + folder + "\\Data"),
              name + ": the folder looked in is named:\n" + run.boxes[0].text);
    }
    // (Wine's call-return hook reports 0 for a WM_CREATE that returned -1,
    // so the refusal is seen in its effects: the window gone, no frame.)
    Check(run.created && run.frames == 0, name + ": the start-up ran on a window, nothing is drawn (" +
                                              std::to_string(run.frames) + " frames)");
    Check(CurrentRandomState() == randomBefore && TheShell.card.scene.nearLayer().stars[0].particle.historyCapacity == 0,
          name + ": no scene is built");
    Check(CursorCount() == 0, name + ": the cursor stays shown");
    CheckEverythingGivenBack(run, name);
    return run;
}

// Damages two of the four pictures in different ways, one cut short and one deleted. The box must
// then name both, each with its own reason, and leave out the two good ones.
void CheckBadPictures(const std::string& pictures, const std::string& work)
{
    const std::string folder = work + "\\damaged";
    CreateDirectoryA(folder.c_str(), nullptr);
    Run run = RunRefused(folder, [&] {
        CopyData(pictures, folder + "\\Data");
        DeleteFileA((folder + "\\Data\\Pumaro.texa").c_str());
        HANDLE file = CreateFileA((folder + "\\Data\\Star2.tex").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // SetEndOfFile cuts the file at the current pointer, so 100 bytes remain.
        SetFilePointer(file, 100, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
        CloseHandle(file);
    }, "damaged pictures");
    const std::string text = run.boxes.empty() ? "" : run.boxes[0].text;
    Check(Contains(text, "Could not load \"Data\\Star2.tex\": "), "the cut picture is named: " + text);
    Check(Contains(text, "Could not load \"Data\\Pumaro.texa\": the file is missing."),
          "the missing picture is named: " + text);
    Check(!Contains(text, "Star1") && !Contains(text, "Star3"), "no good picture is blamed: " + text);
}

// A picture another program holds locked, and one that is a named pipe, are
// refused for what they are, not reported missing.
void CheckPicturesThatCannotBeRead(const std::string& pictures, const std::string& fifoFolder)
{
    // Declared outside the lambda because the lock must last through the whole run: prepare()
    // takes it, and it is released only after RunRefused has returned.
    HANDLE locked = INVALID_HANDLE_VALUE;
    Run run = RunRefused(fifoFolder, [&] {
        // The copy has to come before the lock, which would keep CopyFileA from writing the file.
        CopyFileA((pictures + "\\Star1.tex").c_str(), (fifoFolder + "\\Data\\Star1.tex").c_str(), FALSE);
        // A share mode of 0 refuses every other open while this handle lives, even one from the
        // same process.
        locked = CreateFileA((fifoFolder + "\\Data\\Star1.tex").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        Check(locked != INVALID_HANDLE_VALUE, "Star1.tex is held locked");
    }, "pictures that cannot be read");
    CloseHandle(locked);
    const std::string text = run.boxes.empty() ? "" : run.boxes[0].text;
    Check(Contains(text, "Could not load \"Data\\Star1.tex\": the file could not be opened (Permission denied)."),
          "a locked picture is one that may not be read: " + text);
    Check(Contains(text, "Could not load \"Data\\Star3.tex\": it is a named pipe, not a file."),
          "the host's named pipe is told as one: " + text);
    Check(!Contains(text, "missing"), "nothing is reported missing: " + text);

    // Windows' own named pipes, with a server listening.
    const std::string pipe = "\\\\.\\pipe\\card-shell-check-" + std::to_string(GetCurrentProcessId());
    // The pipe can be opened as soon as it exists; the server need not call ConnectNamedPipe
    // first.
    HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    Check(server != INVALID_HANDLE_VALUE, "a named pipe is made");
    const ReadableFile opened = OpenReadableFile(pipe.c_str());
    Check(opened.file == nullptr && opened.kind && std::string(opened.kind) == "a named pipe",
          std::string("a Windows named pipe is refused as one: ") + (opened.kind ? opened.kind : "(no kind)") +
              ", error " + std::to_string(opened.error));
    if (opened.file)
        std::fclose(opened.file);
    CloseHandle(server);

    // Two sorts of refusal: something that exists but is no regular file has a kind and error 0,
    // while a path that leads nowhere has no kind and an errno value.
    struct Case {
        std::string path;
        const char* kind;
        int error;
    };
    const Case cases[] = {
        {pictures, "a folder", 0},
        {"NUL", "a character device", 0},
        {pictures + "\\NoSuchPicture.tex", nullptr, ENOENT},
        {pictures + "\\NoSuchFolder\\Star1.tex", nullptr, ENOENT},
    };
    for (const Case& c : cases) {
        const ReadableFile file = OpenReadableFile(c.path.c_str());
        // A null kind is compared as a pointer, since building a std::string from null is
        // undefined.
        const bool kindMatches = c.kind ? file.kind && std::string(file.kind) == c.kind : file.kind == nullptr;
        Check(!file.file && kindMatches && file.error == c.error,
              c.path + ": " + (file.kind ? file.kind : "(no kind)") + ", error " + std::to_string(file.error));
        if (file.file)
            std::fclose(file.file);
    }
    const ReadableFile good = OpenReadableFile((pictures + "\\Star1.tex").c_str());
    WIN32_FILE_ATTRIBUTE_DATA attributes = {};
    GetFileAttributesExA((pictures + "\\Star1.tex").c_str(), GetFileExInfoStandard, &attributes);
    // The low half of the size is the whole size for a file below 4 GiB.
    Check(good.file && !good.kind && good.error == 0 && good.length == attributes.nFileSizeLow,
          "a good picture opens with its length");
    if (good.file)
        std::fclose(good.file);
}

// The folder names of FarAwayRun, written as Windows writes the path.
const char* const FarAwayFolder =
    "\\\u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0438\\\u039d\u03ad\u03bf\u03c2 \u03c6\u03ac\u03ba\u03b5\u03bb\u03bf\u03c2\\"
    "\u65b0\u5efa\u6587\u4ef6\u5939\\\U0001F386 \u0410\u043d\u043d\u0430";
const char* const Elsewhere = "\u0420\u0430\u0431\u043e\u0447\u0438\u0439 \u0441\u0442\u043e\u043b";

// The program unzipped into folders no code page holds, started from
// another folder: the card shows with its greeting as the title; with a
// picture gone, the one box names it and the folders looked in with every
// letter as it is.
void CheckFarAwayFolder()
{
    wchar_t module[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, sizeof module / sizeof module[0]);
    const std::string program = Utf8FromUtf16(module, length);
    const std::string folder = program.substr(0, program.find_last_of('\\'));
    if (!Contains(folder, FarAwayFolder)) {
        Check(false, "shell_check.exe far-away runs from a copy in " + std::string(FarAwayFolder) + ", not " + program);
        return;
    }
    const std::string elsewhere = folder + "\\" + Elsewhere;
    CreateDirectoryW(Utf16FromUtf8(elsewhere).c_str(), nullptr);
    Check(SetCurrentDirectoryW(Utf16FromUtf8(elsewhere).c_str()) != FALSE, "the other folder is the working directory");

    Run run;
    run.onLoopPaint = [](int paint) {
        if (paint == 1)
            PostMessageA(TheShell.MainWindow, WM_KEYDOWN, VK_ESCAPE, 1);
    };
    RunCard(run);
    Check(run.boxes.empty(), "no box from the far-away folder" + (run.boxes.empty() ? "" : ": " + run.boxes[0].text));
    Check(run.frames == 2, "frames drawn: " + std::to_string(run.frames) + ", expected 2");
    Check(run.unicodeTitle == "Happy New Year, Anna! \u00b7 \u0421 \u041d\u043e\u0432\u044b\u043c \u0433\u043e\u0434\u043e\u043c! \U0001F386",
          "the greeting is the title: " + run.unicodeTitle);
    CheckEverythingGivenBack(run, "far away");
    while (CursorCount() < 0)
        ShowCursor(TRUE);

    Check(DeleteFileW(Utf16FromUtf8(folder + "\\Data\\Pumaro.texa").c_str()) != FALSE, "Pumaro.texa is taken away");
    Run refused;
    RunCard(refused);
    Check(refused.boxes.size() == 1, "one box for the missing picture, not " + std::to_string(refused.boxes.size()));
    if (!refused.boxes.empty()) {
        const std::string& text = refused.boxes[0].text;
        Check(Contains(text, std::string(FarAwayFolder) + "\\Data\\Pumaro.texa\": the file is missing.\n"),
              "the missing picture is named with its path as it is: " + text);
        Check(Contains(text, "Folders looked in for the pictures:\n") &&
                  Contains(text, std::string("\\") + Elsewhere + "\\Data\n") &&
                  Contains(text, std::string(FarAwayFolder) + "\\Data"),
              "the folders looked in are named as they are: " + text);
        Check(refused.boxes[0].caption == "Error", "the caption is Error");
    }
    CheckEverythingGivenBack(refused, "far away, a picture missing");
}

// The frame clock's cases, as the card's tests run them, in the Windows
// build's arithmetic.
void CheckFrameClock()
{
    for (const FrameClockCase& c : FrameClockCases()) {
        const FrameClock clock = RunClockCase(c);
        CheckBits(clock.FrameDelta, c.frameDelta, std::string("frame clock: ") + c.name);
        Check(clock.TickCount(c.tickAsked) == c.tickCount, std::string("frame clock's tick count: ") + c.name);
    }
}

// Without OpenGL on the display: one box says which step failed, the window
// never shows, and nothing is left held.
void CheckNoOpenGL()
{
    // An unchanged random state after the run shows that no star took a value, so the start-up
    // stopped before the scene.
    const uint32_t randomBefore = CurrentRandomState();
    Run run;
    RunCard(run);
    Check(run.boxes.size() == 1, "one box, not " + std::to_string(run.boxes.size()));
    const std::string steps[] = {
        "no double-buffered RGBA pixel format is offered for its window.",
        "the pixel format of its window cannot be set.",
        "no OpenGL rendering context can be made for its window.",
        "its OpenGL rendering context cannot be made current.",
    };
    if (!run.boxes.empty()) {
        const std::string& text = run.boxes[0].text;
        bool oneStep = false;
        for (const std::string& step : steps) {
            const std::string expected = "The card cannot start OpenGL on this display: " + step;
            const bool reasonOrNothing =
                text.size() == expected.size() || text.compare(expected.size(), 9, "\nReason: ") == 0;
            oneStep = oneStep || (text.compare(0, expected.size(), expected) == 0 && reasonOrNothing);
        }
        Check(oneStep, "the box names the failed step: " + text);
        Check(run.boxes[0].caption == "Error", "the caption is Error");
    }
    // A window must have been created, as a pixel format and a context can only be had for an
    // existing one.
    Check(run.created && run.frames == 0, "the start-up ran on a window, nothing is drawn");
    Check(CurrentRandomState() == randomBefore, "no scene is built");
    Check(CursorCount() == 0, "the cursor stays shown");
    CheckEverythingGivenBack(run, "no OpenGL");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run" && argc == 3) {
        // Paths as Windows writes them, absolute.
        char full[MAX_PATH] = {};
        GetFullPathNameA(argv[2], sizeof full, full, nullptr);
        const std::string work = full;
        const std::string pictures = work + "\\Data";
        const std::string previous = WorkingDirectory();
        SetCurrentDirectoryA(work.c_str());
        CheckFrameClock();
        CheckFullRun();
        CheckClassOfTheWindow();
        CheckSystemCloseRequests();
        CheckFailedClassRegistration();
        SetCurrentDirectoryA(previous.c_str());
        CheckBadPictures(pictures, work);
        CheckPicturesThatCannotBeRead(pictures, work + "\\fifo");
    } else if (mode == "far-away" && argc == 2) {
        CheckFarAwayFolder();
    } else if (mode == "no-opengl" && argc == 2) {
        CheckNoOpenGL();
    } else {
        std::printf("usage: shell_check.exe run <folder> | shell_check.exe far-away | shell_check.exe no-opengl\n");
        return 2;
    }
    std::printf("%s: %d failed\n", mode.c_str(), Failures);
    return Failures == 0 ? 0 : 1;
}
