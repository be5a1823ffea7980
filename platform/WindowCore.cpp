// The shared window core: class registry, window records, each thread's
// message queue (posted messages, translated input, the quit flag),
// paint-when-idle, synchronous send, default handling, device and rendering
// context handles, cursor count and message boxes. The window system itself
// is behind Backend.h.
#include "Backend.h"
#include "CoreState.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

void KillAllTimers();

namespace {

struct ClassRecord {
    std::string name;
    ATOM atom;
    WNDPROC proc;
};

struct WindowRecord {
    std::string className;
    std::string title;
    DWORD style = 0;
    RECT rect{};
    WNDPROC proc = nullptr;
    std::thread::id owner;
    BackendWindow* backend = nullptr;
    bool visible = false;
    bool updatePending = false;
    bool destroying = false;
    bool pixelFormatSet = false;
};

struct ContextRecord {
    BackendContext* backend = nullptr;
    bool current = false;
    std::thread::id currentOn;
};

struct ThreadQueue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quitPending = false;
    int quitCode = 0;
    bool waitingOnBackend = false;
};

// Windows' own limit on posted messages per queue.
constexpr size_t PostedMessageLimit = 10000;
// One format is offered: double-buffered RGBA, no depth or stencil buffer.
constexpr int OnlyPixelFormat = 1;

struct Core {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<ClassRecord> classes;
    ATOM nextAtom = 0xC000;
    // Keyed by the handle's value; handles are never reused, so a stale
    // handle finds nothing instead of another window.
    std::map<uintptr_t, WindowRecord> windows;
    uintptr_t nextWindowId = 0x10010;
    std::map<uintptr_t, ContextRecord> contexts;
    uintptr_t nextContextId = 0x20000;
    std::map<std::thread::id, ThreadQueue> queues;
    int cursorCount = 0;
};

// Never destroyed: the timer thread may still call in while the process
// runs its static destructors.
Core& TheCore()
{
    static Core* core = new Core;
    return *core;
}

uintptr_t Key(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }
uintptr_t Key(HDC hdc) { return reinterpret_cast<uintptr_t>(hdc); }
HWND WindowHandle(uintptr_t key) { return reinterpret_cast<HWND>(key); }

WindowRecord* FindWindowRecord(Core& core, uintptr_t key)
{
    auto it = core.windows.find(key);
    return it == core.windows.end() ? nullptr : &it->second;
}

bool SameName(const std::string& a, const char* b)
{
    size_t n = a.size();
    if (std::char_traits<char>::length(b) != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsAtomName(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

ClassRecord* FindClass(Core& core, LPCSTR name)
{
    if (!name)
        return nullptr;
    for (ClassRecord& c : core.classes) {
        if (IsAtomName(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)) : SameName(c.name, name))
            return &c;
    }
    return nullptr;
}

void WakeQueue(Core& core, ThreadQueue& queue)
{
    core.wake.notify_all();
    if (queue.waitingOnBackend)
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

bool Matches(const MSG& msg, HWND filter, UINT low, UINT high)
{
    if (filter && msg.hwnd != filter)
        return false;
    if (low == 0 && high == 0)
        return true;
    return msg.message >= low && msg.message <= high;
}

bool ThreadOwnsWindows(const Core& core, std::thread::id thread)
{
    for (const auto& entry : core.windows)
        if (entry.second.owner == thread)
            return true;
    return false;
}

bool TakeFrom(std::deque<MSG>& queue, MSG* out, HWND filter, UINT low, UINT high, bool remove)
{
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (Matches(*it, filter, low, high)) {
            *out = *it;
            if (remove)
                queue.erase(it);
            return true;
        }
    }
    return false;
}

// The next message for the calling thread in Windows' order: posted
// messages, then window-system input, then the quit message, then a paint
// for a visible window whose update region is not empty. Returns false when
// nothing is due.
bool NextMessage(Core& core, ThreadQueue& queue, MSG* out, HWND filter, UINT low, UINT high, bool remove)
{
    if (TakeFrom(queue.posted, out, filter, low, high, remove))
        return true;
    // Input for a window that has gone since it was queued is dropped.
    queue.input.erase(std::remove_if(queue.input.begin(), queue.input.end(),
                                     [&](const MSG& m) { return !FindWindowRecord(core, Key(m.hwnd)); }),
                      queue.input.end());
    if (TakeFrom(queue.input, out, filter, low, high, remove))
        return true;
    MSG quit = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
    if (queue.quitPending && !filter && Matches(quit, nullptr, low, high)) {
        *out = quit;
        if (remove)
            queue.quitPending = false;
        return true;
    }
    std::thread::id self = std::this_thread::get_id();
    for (auto& entry : core.windows) {
        const WindowRecord& w = entry.second;
        if (w.owner != self || !w.visible || !w.updatePending || w.destroying)
            continue;
        MSG paint = MakeMessage(WindowHandle(entry.first), WM_PAINT, 0, 0);
        if (Matches(paint, filter, low, high)) {
            *out = paint;
            return true;
        }
    }
    return false;
}

WNDPROC ProcOf(HWND hwnd)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hwnd));
    return w ? w->proc : nullptr;
}

void SetUpdatePending(Core& core, WindowRecord& w)
{
    if (!w.visible || w.destroying)
        return;
    w.updatePending = true;
    auto q = core.queues.find(w.owner);
    if (q != core.queues.end())
        WakeQueue(core, q->second);
}

bool IntersectsClient(const WindowRecord& w, const RECT& r)
{
    LONG width = w.rect.right - w.rect.left;
    LONG height = w.rect.bottom - w.rect.top;
    return r.right > std::max<LONG>(r.left, 0) && r.bottom > std::max<LONG>(r.top, 0) && r.left < width &&
           r.top < height;
}

BOOL PeekOrGet(LPMSG msg, HWND filter, UINT low, UINT high, bool wait, bool remove)
{
    if (!msg)
        return FALSE;
    Core& core = TheCore();
    std::thread::id self = std::this_thread::get_id();
    if (wait)
        BackendYieldAfterSwap();
    for (;;) {
        // Translating window-system events may call back into the core.
        BackendPumpInput();
        std::unique_lock<std::mutex> lock(core.mutex);
        ThreadQueue& queue = core.queues[self];
        if (NextMessage(core, queue, msg, filter, low, high, remove))
            return msg->message == WM_QUIT && wait ? FALSE : TRUE;
        if (!wait)
            return FALSE;
        if (ThreadOwnsWindows(core, self)) {
            queue.waitingOnBackend = true;
            lock.unlock();
            BackendWaitForInput();
            lock.lock();
            core.queues[self].waitingOnBackend = false;
        } else {
            core.wake.wait(lock);
        }
    }
}

}  // namespace

void CoreQueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hwnd));
    if (!w)
        return;
    ThreadQueue& queue = core.queues[w->owner];
    queue.input.push_back(MakeMessage(hwnd, message, wParam, lParam));
    WakeQueue(core, queue);
}

void CoreReset()
{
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
        core.queues.clear();
        core.cursorCount = 0;
    }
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

HWND CoreFirstWindow()
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    return core.windows.empty() ? nullptr : WindowHandle(core.windows.begin()->first);
}

extern "C" {

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    // Only the shared standard icons exist here (IDI_APPLICATION and its kin).
    uintptr_t id = reinterpret_cast<uintptr_t>(lpIconName);
    if (hInstance || id < 32512 || id > 32518)
        return nullptr;
    return reinterpret_cast<HICON>(0x30000 + id);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    uintptr_t id = reinterpret_cast<uintptr_t>(lpCursorName);
    if (hInstance || id < 32512 || id > 32651)
        return nullptr;
    return reinterpret_cast<HCURSOR>(0x40000 + id);
}

HGDIOBJ WINAPI GetStockObject(int i)
{
    if (i < 0 || i > 19)
        return nullptr;
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x50000 + i));
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    if (IsAtomName(wc->lpszClassName) || !*wc->lpszClassName)
        return 0;
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    if (FindClass(core, wc->lpszClassName))
        return 0;
    ATOM atom = core.nextAtom++;
    core.classes.push_back({wc->lpszClassName, atom, wc->lpfnWndProc});
    return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    ClassRecord* c = FindClass(core, lpClassName);
    if (!c)
        return FALSE;
    for (const auto& entry : core.windows)
        if (SameName(entry.second.className, c->name.c_str()))
            return FALSE;
    core.classes.erase(core.classes.begin() + (c - core.classes.data()));
    return TRUE;
}

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT)
{
    const char* text = lpText ? lpText : "";
    const char* caption = lpCaption ? lpCaption : "Error";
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

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam)
{
    Core& core = TheCore();
    if (X == CW_USEDEFAULT)
        X = Y = 0;
    if (nWidth == CW_USEDEFAULT) {
        nWidth = 640;
        nHeight = 480;
    }
    nWidth = std::max(nWidth, 0);
    nHeight = std::max(nHeight, 0);
    HWND hwnd = nullptr;
    BackendWindowInfo info{};
    std::string className;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        ClassRecord* c = FindClass(core, lpClassName);
        if (!c)
            return nullptr;
        uintptr_t key = core.nextWindowId;
        core.nextWindowId += 4;
        hwnd = WindowHandle(key);
        WindowRecord& w = core.windows[key];
        w.className = c->name;
        w.title = lpWindowName ? lpWindowName : "";
        w.style = dwStyle;
        w.rect = {X, Y, X + nWidth, Y + nHeight};
        w.proc = c->proc;
        w.owner = std::this_thread::get_id();
        className = c->name;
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

    CREATESTRUCTA cs{};
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.x = X;
    cs.y = Y;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = className.c_str();
    cs.dwExStyle = dwExStyle;
    LRESULT created = SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (created == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd))
        return nullptr;
    if (dwStyle & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    Core& core = TheCore();
    WNDPROC proc = nullptr;
    BackendWindow* backend = nullptr;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        WindowRecord* w = FindWindowRecord(core, Key(hWnd));
        // Only the thread that created a window may destroy it, and only once.
        if (!w || w->destroying || w->owner != std::this_thread::get_id())
            return FALSE;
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
        core.windows.erase(Key(hWnd));
    }
    BackendDestroyWindow(backend);
    return TRUE;
}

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

BOOL WINAPI IsWindow(HWND hWnd)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    return FindWindowRecord(core, Key(hWnd)) ? TRUE : FALSE;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    ClassRecord* c = nullptr;
    if (lpClassName) {
        c = FindClass(core, lpClassName);
        if (!c)
            return nullptr;
    }
    for (const auto& entry : core.windows) {
        const WindowRecord& w = entry.second;
        if (w.destroying)
            continue;
        if (c && !SameName(w.className, c->name.c_str()))
            continue;
        if (lpWindowName && w.title != lpWindowName)
            continue;
        return WindowHandle(entry.first);
    }
    return nullptr;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (!lpString || nMaxCount <= 0)
        return 0;
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hWnd));
    if (!w) {
        lpString[0] = '\0';
        return 0;
    }
    size_t n = std::min(w->title.size(), static_cast<size_t>(nMaxCount - 1));
    w->title.copy(lpString, n);
    lpString[n] = '\0';
    return static_cast<int>(n);
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hWnd));
    if (!w || !lpRect)
        return FALSE;
    // A popup has no frame: the client area is the whole window.
    *lpRect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hWnd));
    if (!w || !lpRect)
        return FALSE;
    *lpRect = w->rect;
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    if (!hWnd) {
        for (auto& entry : core.windows)
            SetUpdatePending(core, entry.second);
        return TRUE;
    }
    WindowRecord* w = FindWindowRecord(core, Key(hWnd));
    if (!w)
        return FALSE;
    if (!lpRect || IntersectsClient(*w, *lpRect))
        SetUpdatePending(core, *w);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hWnd));
    if (!w)
        return FALSE;
    // The update region is kept as all or nothing, so only a rectangle that
    // covers the whole client area empties it.
    LONG width = w->rect.right - w->rect.left;
    LONG height = w->rect.bottom - w->rect.top;
    if (!lpRect ||
        (lpRect->left <= 0 && lpRect->top <= 0 && lpRect->right >= width && lpRect->bottom >= height))
        w->updatePending = false;
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    return PeekOrGet(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true);
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    return PeekOrGet(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, false, (wRemoveMsg & PM_REMOVE) != 0);
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg)
        return FALSE;
    UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP)
        return FALSE;
    if (m == WM_KEYUP || m == WM_SYSKEYUP)
        return TRUE;
    // Characters for the keys that have one without a keyboard layout; the
    // shift state is not tracked, so letters come out in lower case.
    WPARAM vk = lpMsg->wParam;
    WPARAM ch = 0;
    if (vk >= 'A' && vk <= 'Z')
        ch = vk - 'A' + 'a';
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK ||
             vk == VK_TAB)
        ch = vk;
    if (ch)
        PostMessageA(lpMsg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, lpMsg->lParam);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    if (!lpMsg || !lpMsg->hwnd)
        return 0;
    WNDPROC proc = ProcOf(lpMsg->hwnd);
    return proc ? proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = ProcOf(hWnd);
    return proc ? proc(hWnd, Msg, wParam, lParam) : 0;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    std::thread::id target = std::this_thread::get_id();
    if (hWnd) {
        WindowRecord* w = FindWindowRecord(core, Key(hWnd));
        if (!w)
            return FALSE;
        target = w->owner;
    }
    ThreadQueue& queue = core.queues[target];
    if (queue.posted.size() >= PostedMessageLimit)
        return FALSE;
    queue.posted.push_back(MakeMessage(hWnd, Msg, wParam, lParam));
    WakeQueue(core, queue);
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT:
        ValidateRect(hWnd, nullptr);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4, the system's close keystroke.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_NCCREATE:
        return TRUE;
    default:
        return 0;
    }
}

void WINAPI PostQuitMessage(int nExitCode)
{
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    ThreadQueue& queue = core.queues[std::this_thread::get_id()];
    queue.quitPending = true;
    queue.quitCode = nExitCode;
    WakeQueue(core, queue);
}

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
    return IsWindow(hWnd) ? reinterpret_cast<HDC>(Key(hWnd)) : nullptr;
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC)
{
    return hDC && Key(hDC) == Key(hWnd) && IsWindow(hWnd) ? 1 : 0;
}

int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd)
{
    if (!ppfd || ppfd->nSize != sizeof(PIXELFORMATDESCRIPTOR) || ppfd->nVersion != 1)
        return 0;
    if (ppfd->iPixelType != PFD_TYPE_RGBA || !IsWindow(WindowHandle(Key(hdc))))
        return 0;
    return OnlyPixelFormat;
}

BOOL WINAPI SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*)
{
    if (format != OnlyPixelFormat)
        return FALSE;
    Core& core = TheCore();
    std::lock_guard<std::mutex> lock(core.mutex);
    WindowRecord* w = FindWindowRecord(core, Key(hdc));
    // As on Windows, a window's pixel format is set once.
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
    BackendContext* context = BackendCreateContext(backend);
    if (!context)
        return nullptr;
    std::lock_guard<std::mutex> lock(core.mutex);
    uintptr_t key = core.nextContextId;
    core.nextContextId += 4;
    core.contexts[key].backend = context;
    return reinterpret_cast<HGLRC>(key);
}

BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC hglrc)
{
    Core& core = TheCore();
    std::thread::id self = std::this_thread::get_id();
    if (!hglrc) {
        BackendMakeCurrent(nullptr, nullptr);
        std::lock_guard<std::mutex> lock(core.mutex);
        for (auto& entry : core.contexts)
            if (entry.second.current && entry.second.currentOn == self)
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
        // A context is current on one thread at a time.
        if (c->second.current && c->second.currentOn != self)
            return FALSE;
        window = w->backend;
        context = c->second.backend;
    }
    if (!BackendMakeCurrent(window, context))
        return FALSE;
    std::lock_guard<std::mutex> lock(core.mutex);
    for (auto& entry : core.contexts)
        if (entry.second.current && entry.second.currentOn == self)
            entry.second.current = false;
    auto c = core.contexts.find(reinterpret_cast<uintptr_t>(hglrc));
    if (c != core.contexts.end()) {
        c->second.current = true;
        c->second.currentOn = self;
    }
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC hglrc)
{
    Core& core = TheCore();
    BackendContext* context = nullptr;
    bool currentHere = false;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        auto c = core.contexts.find(reinterpret_cast<uintptr_t>(hglrc));
        if (c == core.contexts.end())
            return FALSE;
        if (c->second.current && c->second.currentOn != std::this_thread::get_id())
            return FALSE;
        currentHere = c->second.current;
        context = c->second.backend;
        core.contexts.erase(c);
    }
    if (currentHere)
        BackendMakeCurrent(nullptr, nullptr);
    BackendDeleteContext(context);
    return TRUE;
}

}  // extern "C"
