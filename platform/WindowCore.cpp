// The shared window core: class registry, window records, the message queue
// (window-system input, the quit flag, paint-when-idle), synchronous send,
// default handling, device and rendering context handles, cursor count and
// message boxes. The window system itself is behind Backend.h.
//
// One thread runs the windows, the loop and OpenGL, as in the card; the only
// call that may come from another thread is InvalidateRect, from a timer
// callback.
#include "Backend.h"
#include "CoreState.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Keeps the state behind the window, message and OpenGL calls in one Core object guarded by a
// mutex, and finds its records by the numeric value of their handles. Window procedures run with
// the mutex released, because they call back into these same functions and the mutex is not
// recursive. Messages are ranked by NextMessage, which GetMessageA calls in a loop, sleeping while
// nothing is due. A window needs a registered class first, then a pixel format before it can have
// an OpenGL context or swap buffers. DestroyWindowRecord takes it out again in stages.
void KillAllTimers();

namespace {

// Windows copy the name and procedure when they are created, so no window points into the class
// list, whose elements move as it grows.
struct ClassRecord {
    std::string name;
    WNDPROC proc;
};

struct WindowRecord {
    std::string className;
    std::string title;
    RECT rect{};
    WNDPROC proc = nullptr;
    // Null from the moment the record is inserted until BackendCreateWindow has returned and
    // CreateWindowExA stores the result.
    BackendWindow* backend = nullptr;
    bool visible = false;
    // Handing out or handling WM_PAINT does not clear this. Hiding or destroying the window does,
    // and so does CoreClearPaintDue.
    bool updatePending = false;
    // Set for as long as WM_DESTROY is being handled: the record can still be found, but showing,
    // painting and a second destroy are refused.
    bool destroying = false;
    bool pixelFormatSet = false;
    int deviceContextsHeld = 0;
};

struct ContextRecord {
    BackendContext* backend = nullptr;
    // True for one context at most, since wglMakeCurrent rewrites the flag of every record when it
    // succeeds.
    bool current = false;
};

// One format is offered: double-buffered RGBA, no depth or stencil buffer.
constexpr int OnlyPixelFormat = 1;

// The mutex guards all the other fields. References and pointers into the containers are to be
// used only while it is held.
struct Core {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<ClassRecord> classes;
    ATOM nextAtom = 0xC000;
    // Keyed by the handle's value; handles are never reused, so a stale
    // handle finds nothing instead of another window.
    std::map<uintptr_t, WindowRecord> windows;
    // Handles go up in steps of 4: 0x10010, then 0x10014. CoreReset leaves both id counters alone,
    // so handles from before a reset stay unknown after it.
    uintptr_t nextWindowId = 0x10010;
    std::map<uintptr_t, ContextRecord> contexts;
    uintptr_t nextContextId = 0x20000;
    std::deque<MSG> input;
    bool quitPending = false;
    int quitCode = 0;
    // True while GetMessageA sleeps in the backend instead of on the condition variable, which
    // tells WakeQueue that it must call BackendWake too.
    bool waitingOnBackend = false;
    int cursorCount = 0;
    // Device contexts got and not yet released, over all windows (also those
    // destroyed since), and releases of something not held.
    int deviceContextsHeld = 0;
    // Counts ReleaseDC calls that do not match a held device context and wglDeleteContext calls
    // for an unknown context.
    int refusedGiveBacks = 0;
};

// Windows' codes for the failures this layer reports through GetLastError.
constexpr DWORD ErrorInvalidPixelFormat = 2000;
constexpr DWORD ErrorNotSupported = 50;

// Each thread's last error, with the text the backend gave for it.
thread_local DWORD LastError = 0;
thread_local std::string LastErrorText;

// Code and text are set together, because FormatMessageA hands out the text only for the code that
// is current on the same thread.
void SetLastFailure(DWORD code, const std::string& text)
{
    LastError = code;
    LastErrorText = text;
}

// Never destroyed: the timer thread may still call in while the process
// runs its static destructors.
Core& TheCore()
{
    // The language makes the first call of a local static's initialiser thread-safe, so a timer
    // thread and the main thread may both arrive here first.
    static Core* core = new Core;
    return *core;
}

uintptr_t Key(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }
uintptr_t Key(HDC hdc) { return reinterpret_cast<uintptr_t>(hdc); }
HWND WindowHandle(uintptr_t key) { return reinterpret_cast<HWND>(key); }

// Call with the mutex held. The pointer survives other insertions into the map but not the erasure
// of this window, so callers copy what they need before they unlock.
WindowRecord* FindWindowRecord(Core& core, uintptr_t key)
{
    auto it = core.windows.find(key);
    return it == core.windows.end() ? nullptr : &it->second;
}

bool WindowExists(HWND hwnd)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    return FindWindowRecord(core, Key(hwnd)) != nullptr;
}

// Class names compare without regard to case, as on Windows.
bool SameName(const std::string& a, const char* b)
{
    size_t n = a.size();
    // Equal lengths are checked first, so the loop below can index both strings with the same
    // range.
    if (std::char_traits<char>::length(b) != n)
        return false;
    // The casts matter: tolower is undefined for a negative char, which a non-ASCII byte can be.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Call with the mutex held. The result points into a vector and is invalid after the next
// registration.
ClassRecord* FindClass(Core& core, LPCSTR name)
{
    if (!name)
        return nullptr;
    for (ClassRecord& c : core.classes)
        if (SameName(c.name, name))
            return &c;
    return nullptr;
}

// Call with the mutex held, after changing the state that makes a message due. It covers both ways
// GetMessageA can sleep: on the condition variable when there are no windows, and in the backend
// when there are.
void WakeQueue(Core& core)
{
    core.wake.notify_all();
    if (core.waitingOnBackend)
        BackendWake();
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    return msg;
}

// The next message in Windows' order: window-system input, then the quit
// message, then a paint for a visible window whose update region is not
// empty. Returns false when nothing is due.
bool NextMessage(Core& core, MSG* out)
{
    // Input for a window that has gone since it was queued is dropped.
    while (!core.input.empty()) {
        // Copied, not referenced, because pop_front destroys the element.
        const MSG next = core.input.front();
        core.input.pop_front();
        if (FindWindowRecord(core, Key(next.hwnd))) {
            *out = next;
            return true;
        }
    }
    // The flag is cleared as the message is handed out, so several PostQuitMessage calls before
    // that give a single WM_QUIT with the last code.
    if (core.quitPending) {
        *out = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(core.quitCode), 0);
        core.quitPending = false;
        return true;
    }
    // The update flag stays set here, so a paint is due again on the next call unless something
    // clears it. This is what keeps a window repainting while no input is waiting.
    for (auto& entry : core.windows) {
        const WindowRecord& w = entry.second;
        if (w.visible && w.updatePending && !w.destroying) {
            *out = MakeMessage(WindowHandle(entry.first), WM_PAINT, 0, 0);
            return true;
        }
    }
    return false;
}

// Returns a copy of the procedure pointer, so callers can run it after the lock is gone. A window
// that no longer exists gives nullptr.
WNDPROC ProcOf(HWND hwnd)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hwnd));
    return w ? w->proc : nullptr;
}

// Call with the mutex held. A hidden window records nothing, which is why ShowWindow sets the
// visible flag before it calls this.
void SetUpdatePending(Core& core, WindowRecord& w)
{
    if (!w.visible || w.destroying)
        return;
    w.updatePending = true;
    WakeQueue(core);
}

// Destroys in three stages: mark the record under the lock, send WM_DESTROY without it, then erase
// the record and free the backend window. Gives FALSE for an unknown window or one already being
// destroyed.
BOOL DestroyWindowRecord(HWND hWnd)
{
    Core& core = TheCore();
    WNDPROC proc = nullptr;
    BackendWindow* backend = nullptr;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        WindowRecord* w = FindWindowRecord(core, Key(hWnd));
        if (!w || w->destroying)
            return FALSE;
        // Marked before the lock is released, so a procedure that destroys the window again from
        // within WM_DESTROY gets FALSE and does not recurse.
        w->destroying = true;
        w->visible = false;
        w->updatePending = false;
        proc = w->proc;
        backend = w->backend;
    }
    BackendShowWindow(backend, false);
    // The window is still valid while its procedure handles WM_DESTROY.
    proc(hWnd, WM_DESTROY, 0, 0);
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        // Erased before the backend window is destroyed, so that no later lookup can fetch the
        // dead pointer. Device contexts still held stay in the core's total, though their window's
        // own count goes with the record.
        core.windows.erase(Key(hWnd));
    }
    BackendDestroyWindow(backend);
    return TRUE;
}

}  // namespace

// Takes the mutex itself, so the backend must call it with the mutex free. That is why input is
// pumped before the lock is taken in GetMessageA and CoreTakeMessage. Messages for unknown windows
// are dropped at once.
void CoreQueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    if (!FindWindowRecord(core, Key(hwnd)))
        return;
    core.input.push_back(MakeMessage(hwnd, message, wParam, lParam));
    WakeQueue(core);
}

// Returns the core to its starting state without running any window procedure: windows vanish with
// no WM_DESTROY.
void CoreReset()
{
    // Comes first and outside the lock: it waits for the timer threads, and a callback may itself
    // be waiting for this mutex in InvalidateRect.
    KillAllTimers();
    Core& core = TheCore();
    std::vector<BackendWindow*> windows;
    std::vector<BackendContext*> contexts;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        for (auto& entry : core.contexts)
            contexts.push_back(entry.second.backend);
        for (auto& entry : core.windows)
            windows.push_back(entry.second.backend);
        core.contexts.clear();
        core.windows.clear();
        core.classes.clear();
        core.input.clear();
        core.quitPending = false;
        core.quitCode = 0;
        core.cursorCount = 0;
        core.deviceContextsHeld = 0;
        core.refusedGiveBacks = 0;
    }
    // Nothing may be current when the contexts are deleted, and the contexts go before the windows
    // they were made for.
    BackendMakeCurrent(nullptr, nullptr);
    for (BackendContext* c : contexts)
        BackendDeleteContext(c);
    for (BackendWindow* w : windows)
        BackendDestroyWindow(w);
    BackendSetCursorVisible(true);
}

int CoreCursorCount()
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    return core.cursorCount;
}

// Gives, in order, the device contexts still held, the rendering contexts not yet deleted and the
// refused releases. After a balanced run all three are 0.
CoreGiveBacks CoreGiveBackCounts()
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    return {core.deviceContextsHeld, static_cast<int>(core.contexts.size()), core.refusedGiveBacks};
}

// Returns copies in ascending handle order, which is creation order, so the caller may keep them
// after the lock is gone. A window still handling WM_DESTROY is included, as not visible.
std::vector<CoreWindowView> CoreWindows()
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    std::vector<CoreWindowView> views;
    for (const auto& entry : core.windows) {
        const WindowRecord& w = entry.second;
        views.push_back({WindowHandle(entry.first), w.className, w.title, w.rect, w.visible, w.updatePending});
    }
    return views;
}

// The way to mark a paint as done without hiding the window; an unknown handle is ignored.
void CoreClearPaintDue(HWND hwnd)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    if (WindowRecord* w = FindWindowRecord(core, Key(hwnd)))
        w->updatePending = false;
}

// Takes one message without waiting. Unlike GetMessageA it returns true for WM_QUIT as well, and
// false only means that nothing was due.
bool CoreTakeMessage(MSG* msg)
{
    BackendPumpInput();
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    return NextMessage(core, msg);
}

extern "C" {

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR)
{
    // Nothing draws with the class icon; any handle will do.
    return reinterpret_cast<HICON>(0x30000 + 32512);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR)
{
    // The card hides the cursor; the class cursor is never shown.
    return reinterpret_cast<HCURSOR>(0x40000 + 32512);
}

HGDIOBJ WINAPI GetStockObject(int i)
{
    if (i < 0 || i > 19)
        return nullptr;
    // The base keeps the handle for index 0, WHITE_BRUSH, from being null.
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x50000 + i));
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    if (FindClass(core, wc->lpszClassName))
        return 0;
    // The name is copied into the record, so the caller's string need not outlive the call. The
    // first class gets atom 0xC000, the next 0xC001.
    core.classes.push_back({wc->lpszClassName, wc->lpfnWndProc});
    return core.nextAtom++;
}

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT)
{
    const char* text = lpText ? lpText : "";
    const char* caption = lpCaption ? lpCaption : "Error";
    // Written and flushed before the box opens, so the text is out even while the box waits to be
    // closed.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    BackendMessageBox(text, caption);
    return IDOK;
}

int WINAPI GetSystemMetrics(int nIndex)
{
    if (nIndex != SM_CXSCREEN && nIndex != SM_CYSCREEN)
        return 0;
    int width = 0, height = 0;
    BackendScreenSize(&width, &height);
    return nIndex == SM_CXSCREEN ? width : height;
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD, int X, int Y, int nWidth,
                            int nHeight, HWND, HMENU, HINSTANCE, LPVOID)
{
    Core& core = TheCore();
    // A negative size counts as 0, so the rectangle never has its right edge left of its left
    // edge.
    nWidth = std::max(nWidth, 0);
    nHeight = std::max(nHeight, 0);
    HWND hwnd = nullptr;
    BackendWindowInfo info{};
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        ClassRecord* c = FindClass(core, lpClassName);
        if (!c)
            return nullptr;
        uintptr_t key = core.nextWindowId;
        core.nextWindowId += 4;
        hwnd = WindowHandle(key);
        // The record goes in before the backend window exists, so that calls made with this handle
        // during its creation already find it. If the backend fails, it is erased again below.
        WindowRecord& w = core.windows[key];
        w.className = c->name;
        w.title = lpWindowName ? lpWindowName : "";
        // Right and bottom are one past the last pixel: X = 100 with a width of 640 gives right =
        // 740.
        w.rect = {X, Y, X + nWidth, Y + nHeight};
        w.proc = c->proc;
        info = {hwnd, w.title, X, Y, nWidth, nHeight};
    }
    BackendWindow* backend = BackendCreateWindow(info);
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        if (!backend) {
            core.windows.erase(Key(hwnd));
            return nullptr;
        }
        core.windows[Key(hwnd)].backend = backend;
    }

    // The card's WM_CREATE reads nothing from lParam.
    if (SendMessageA(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindowRecord(hwnd);
        return nullptr;
    }
    // The procedure may have destroyed its own window during WM_CREATE while returning something
    // other than -1, so the handle is checked once more before it is given out.
    return WindowExists(hwnd) ? hwnd : nullptr;
}

// Returns whether the window was visible before the call, not whether the call worked. An unknown
// window also gives FALSE.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    Core& core = TheCore();
    bool wasVisible = false;
    bool visible = nCmdShow != SW_HIDE;
    BackendWindow* backend = nullptr;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        WindowRecord* w = FindWindowRecord(core, Key(hWnd));
        if (!w || w->destroying)
            return FALSE;
        wasVisible = w->visible;
        w->visible = visible;
        // Only the change from hidden to shown makes a paint due; showing a visible window again
        // adds none.
        if (visible && !wasVisible)
            SetUpdatePending(core, *w);
        if (!visible)
            w->updatePending = false;
        backend = w->backend;
    }
    if (visible != wasVisible)
        BackendShowWindow(backend, visible);
    return wasVisible ? TRUE : FALSE;
}

// Calls the procedure directly, ahead of any input waiting in the queue. It returns TRUE for an
// existing window even when no paint was due, and leaves the update flag as it was.
BOOL WINAPI UpdateWindow(HWND hWnd)
{
    Core& core = TheCore();
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        WindowRecord* w = FindWindowRecord(core, Key(hWnd));
        if (!w)
            return FALSE;
        if (w->visible && w->updatePending && !w->destroying)
            proc = w->proc;
    }
    if (proc)
        proc(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL)
{
    // The card invalidates its whole window; the update region is kept as
    // all or nothing.
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hWnd));
    if (!w)
        return FALSE;
    // For a hidden window this does nothing and the call still returns TRUE; showing the window
    // makes a paint due anyway.
    SetUpdatePending(core, *w);
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND, UINT, UINT)
{
    if (!lpMsg)
        return FALSE;
    Core& core = TheCore();
    BackendYieldAfterSwap();
    for (;;) {
        // Translating window-system events may call back into the core.
        BackendPumpInput();
        // Taken afresh on each pass and held from the check to the decision to sleep, so no
        // message can become due unnoticed in between.
        std::unique_lock<std::mutex> lock(core.mutex);
        if (NextMessage(core, lpMsg))
            return lpMsg->message == WM_QUIT ? FALSE : TRUE;
        // Marked under the lock that found nothing due, so a wake-up from
        // now on reaches the backend, which keeps one that comes early.
        if (!core.windows.empty()) {
            core.waitingOnBackend = true;
            // Released for the wait, or neither InvalidateRect nor CoreQueueInput could get in to
            // make something due.
            lock.unlock();
            BackendWaitForInput();
            lock.lock();
            core.waitingOnBackend = false;
        } else {
            // Without windows no input or paint can be due, only a quit, so the condition variable
            // is enough. A spurious wake-up just goes round the loop again.
            core.wake.wait(lock);
        }
    }
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    // The card reads key-downs only: no character messages are made.
    if (!lpMsg)
        return FALSE;
    UINT m = lpMsg->message;
    // As on Windows, TRUE for key messages even though no character message results.
    return m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    // Messages without a window, such as WM_QUIT, have no procedure to go to.
    if (!lpMsg || !lpMsg->hwnd)
        return 0;
    WNDPROC proc = ProcOf(lpMsg->hwnd);
    return proc ? proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
}

// Runs the procedure on the calling thread, bypassing the queue, and returns when it does. Must
// not be called with the mutex held, since looking up the procedure takes it.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = ProcOf(hWnd);
    return proc ? proc(hWnd, Msg, wParam, lParam) : 0;
}

// The closing chain goes back through the window's own procedure at each step, so a window can
// stop it by handling WM_SYSCOMMAND or WM_CLOSE itself instead of passing it on here.
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_CLOSE:
        DestroyWindowRecord(hWnd);
        return 0;
    // Bit 29 of lParam is set while Alt is down. F10 arrives as WM_SYSKEYDOWN as well on Windows,
    // so the key is checked too.
    case WM_SYSKEYDOWN:
        // Alt+F4, the system's close keystroke.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command for itself, so they are masked off: 0xF063
        // still counts as SC_CLOSE, 0xF060.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// Only sets a flag, so input already queued is still handed out first. A second call before the
// quit is taken replaces the code.
void WINAPI PostQuitMessage(int nExitCode)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    core.quitPending = true;
    core.quitCode = nExitCode;
    WakeQueue(core);
}

// Calls nest: from 0, two calls with FALSE give -1 and -2, and it then takes two with TRUE to
// reach 0 and show the cursor again.
int WINAPI ShowCursor(BOOL bShow)
{
    Core& core = TheCore();
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        core.cursorCount += bShow ? 1 : -1;
        count = core.cursorCount;
    }
    // The cursor shows while the display count is zero or more.
    BackendSetCursorVisible(count >= 0);
    return count;
}

HDC WINAPI GetDC(HWND hWnd)
{
    // A window's device context shares the window's handle value.
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hWnd));
    if (!w)
        return nullptr;
    // The window's own count lets ReleaseDC refuse one release too many, while the core's total
    // outlives the window.
    ++w->deviceContextsHeld;
    ++core.deviceContextsHeld;
    return reinterpret_cast<HDC>(Key(hWnd));
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hWnd));
    // Handle values are compared because a device context shares its window's value, so one
    // window's context cannot be released through another.
    if (!hDC || Key(hDC) != Key(hWnd) || !w || w->deviceContextsHeld == 0) {
        ++core.refusedGiveBacks;
        return 0;
    }
    --w->deviceContextsHeld;
    --core.deviceContextsHeld;
    return 1;
}

int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd)
{
    // A malformed request returns 0 and leaves the last error untouched; only a refusal by the
    // backend sets it, with its reason.
    if (!ppfd || ppfd->nSize != sizeof(PIXELFORMATDESCRIPTOR) || ppfd->nVersion != 1)
        return 0;
    if (ppfd->iPixelType != PFD_TYPE_RGBA)
        return 0;
    Core& core = TheCore();
    BackendWindow* backend = nullptr;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        WindowRecord* w = FindWindowRecord(core, Key(hdc));
        if (!w)
            return 0;
        backend = w->backend;
    }
    std::string reason;
    if (!BackendOffersPixelFormat(backend, &reason)) {
        SetLastFailure(ErrorInvalidPixelFormat, reason);
        return 0;
    }
    return OnlyPixelFormat;
}

BOOL WINAPI SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*)
{
    if (format != OnlyPixelFormat)
        return FALSE;
    Core& core = TheCore();
    BackendWindow* backend = nullptr;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        WindowRecord* w = FindWindowRecord(core, Key(hdc));
        // As on Windows, a window's pixel format is set once.
        if (!w || w->pixelFormatSet)
            return FALSE;
        backend = w->backend;
    }
    std::string reason;
    if (!BackendSetPixelFormat(backend, &reason)) {
        SetLastFailure(ErrorInvalidPixelFormat, reason);
        return FALSE;
    }
    // The lock was free during the backend call, so the window is looked up again and the flag
    // checked again before it is set.
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hdc));
    if (!w || w->pixelFormatSet)
        return FALSE;
    w->pixelFormatSet = true;
    return TRUE;
}

BOOL WINAPI SwapBuffers(HDC hdc)
{
    Core& core = TheCore();
    BackendWindow* backend = nullptr;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        WindowRecord* w = FindWindowRecord(core, Key(hdc));
        if (!w || !w->pixelFormatSet)
            return FALSE;
        backend = w->backend;
    }
    return BackendSwapBuffers(backend) ? TRUE : FALSE;
}

HGLRC WINAPI wglCreateContext(HDC hdc)
{
    Core& core = TheCore();
    BackendWindow* backend = nullptr;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        WindowRecord* w = FindWindowRecord(core, Key(hdc));
        if (!w || !w->pixelFormatSet)
            return nullptr;
        backend = w->backend;
    }
    std::string reason;
    BackendContext* context = BackendCreateContext(backend, &reason);
    if (!context) {
        SetLastFailure(ErrorNotSupported, reason);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(core.mutex);
    uintptr_t key = core.nextContextId;
    core.nextContextId += 4;
    // The new record starts out as not current; only wglMakeCurrent changes that.
    core.contexts[key].backend = context;
    return reinterpret_cast<HGLRC>(key);
}

BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC hglrc)
{
    Core& core = TheCore();
    // A null context means release, whatever device context comes with it, and it always succeeds.
    if (!hglrc) {
        BackendMakeCurrent(nullptr, nullptr);
        std::lock_guard<std::mutex> lock(core.mutex);
        for (auto& entry : core.contexts)
            entry.second.current = false;
        return TRUE;
    }
    BackendWindow* window = nullptr;
    BackendContext* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        WindowRecord* w = FindWindowRecord(core, Key(hdc));
        auto c = core.contexts.find(reinterpret_cast<uintptr_t>(hglrc));
        if (!w || !w->pixelFormatSet || c == core.contexts.end())
            return FALSE;
        window = w->backend;
        context = c->second.backend;
    }
    std::string reason;
    if (!BackendMakeCurrent(window, context, &reason)) {
        SetLastFailure(ErrorNotSupported, reason);
        return FALSE;
    }
    // The flags change only after the backend has agreed, so a failed call leaves the record of
    // which context is current as it was.
    std::lock_guard<std::mutex> lock(core.mutex);
    for (auto& entry : core.contexts)
        entry.second.current = entry.first == reinterpret_cast<uintptr_t>(hglrc);
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC hglrc)
{
    Core& core = TheCore();
    BackendContext* context = nullptr;
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        auto c = core.contexts.find(reinterpret_cast<uintptr_t>(hglrc));
        if (c == core.contexts.end()) {
            ++core.refusedGiveBacks;
            return FALSE;
        }
        current = c->second.current;
        context = c->second.backend;
        // Erased under the lock first, so a second delete of the same handle is counted as refused
        // and never reaches the backend.
        core.contexts.erase(c);
    }
    // A current context is released before it is deleted. The flag was copied out because the
    // record is already gone.
    if (current)
        BackendMakeCurrent(nullptr, nullptr);
    BackendDeleteContext(context);
    return TRUE;
}

DWORD WINAPI GetLastError(void) { return LastError; }

void WINAPI SetLastError(DWORD dwErrCode)
{
    LastError = dwErrCode;
    // The text goes with the old code; otherwise FormatMessageA could pair it with the new one.
    LastErrorText.clear();
}

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize, va_list*)
{
    // Only the texts of this layer's own failures are known, and only while
    // they are the thread's last error.
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer || nSize == 0 || dwMessageId != LastError ||
        LastErrorText.empty())
        return 0;
    // One byte is kept for the terminator: a 25-character text and a size of 10 give 9 characters,
    // and 9 is returned.
    const size_t n = std::min(LastErrorText.size(), static_cast<size_t>(nSize - 1));
    LastErrorText.copy(lpBuffer, n);
    // string::copy adds no terminator of its own.
    lpBuffer[n] = '\0';
    return static_cast<DWORD>(n);
}

}  // extern "C"
