// The Win32 subset that the card's shell calls, declared for Linux with the
// values and signatures that Windows documents, so that the same app code
// compiles unchanged. The implementation lives in this folder (core +
// backend); a backend for another system provides exactly this list.
//
// The contract: each function the shell calls, and what the shell relies on
// from it (the arguments are the ones the shell passes).
//   WinMain                   the program's; main calls it with an instance, an empty command line and SW_SHOWDEFAULT
//   LoadIconA                 (nullptr, IDI_APPLICATION): a handle; nothing draws with it
//   LoadCursorA               (nullptr, IDC_ARROW): a handle; the card hides the cursor
//   GetStockObject            WHITE_BRUSH: a handle; the window is never erased with it
//   RegisterClassExA          records name and procedure; 0 for a name already registered (any case) or a record without size, name or procedure
//   MessageBoxA               writes "caption: text" to standard error, shows the box where there is a display, returns IDOK once it is closed
//   GetSystemMetrics          SM_CXSCREEN, SM_CYSCREEN: the primary screen's size in pixels
//   CreateWindowExA           a hidden borderless window of the class at the rectangle given; WM_CREATE is sent inside the call; -1 from it destroys the window (WM_DESTROY) and gives nullptr
//   ShowWindow                any command but SW_HIDE shows the window and makes a paint due
//   UpdateWindow              a shown window with a paint due gets WM_PAINT inside the call
//   GetMessageA               (msg, nullptr, 0, 0): waits without spinning, then hands out window-system input in order, then WM_QUIT (returns FALSE), then WM_PAINT for a shown window with a paint due; a paint stays due until the window is hidden or destroyed
//   TranslateMessage          nothing the card sees (no character messages)
//   DispatchMessageA          calls the window's procedure and returns its result
//   SendMessageA              calls the window's procedure at once and returns its result; 0 for a window that is gone
//   DefWindowProcA            WM_CLOSE destroys the window (WM_DESTROY before the call returns); WM_SYSKEYDOWN of Alt+F4 becomes WM_SYSCOMMAND SC_CLOSE, which becomes WM_CLOSE; 0 for everything else
//   PostQuitMessage           the next GetMessageA without input due gives WM_QUIT with the code
//   ShowCursor                adds 1 (TRUE) or -1 (FALSE) to the display count and returns it; the cursor shows while the count is 0 or more
//   InvalidateRect            (window, nullptr, FALSE), also from the timer thread: a paint is due and a waiting GetMessageA wakes
//   GetDC                     the window's device context, valid until the window is destroyed; each is counted until released
//   ReleaseDC                 1 for the window's own device context while one is held; 0 (counted as a wrong give-back) otherwise
//   ChoosePixelFormat         the card's request (version 1, RGBA, double-buffered, window, OpenGL): format 1; 0 for a record of the wrong size or version, or when the display offers no such format (last error set, with the reason)
//   SetPixelFormat            format 1, once per window: TRUE; anything else FALSE (last error set, with the reason, when the backend refuses)
//   wglCreateContext          an OpenGL compatibility context for a window with its pixel format, not yet current; nullptr when none can be made (last error set, with the reason)
//   wglMakeCurrent            (dc, rc) makes it current, and the viewport is the window's client area at the first bind; (nullptr, nullptr) releases it; FALSE with the last error set when it cannot be made current
//   wglDeleteContext          deletes a context, released first if current; FALSE (counted as a wrong give-back) for one unknown
//   SetLastError              (0) before each OpenGL step, so that an older error is never taken for its reason
//   GetLastError              the thread's last error: nonzero after one of the four OpenGL steps above failed
//   FormatMessageA            (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer, size, nullptr): the reason the library underneath gave for the thread's last error; 0 when it gave none
//   SwapBuffers               shows the frame drawn, without waiting for the vertical blank
//   GetModuleFileNameA        (nullptr, buffer, size): the program's own path, truncated and terminated as Windows does when it does not fit
//   GetCurrentDirectoryA      the working directory; too small a buffer gives the size needed, terminator included
//   GetFileAttributesA        FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for anything else, INVALID_FILE_ATTRIBUTES when nothing is there
//   GetTickCount              milliseconds of a monotonic clock, wrapping at 2^32
//   QueryPerformanceFrequency a fixed number of counts per second
//   QueryPerformanceCounter   a count that never decreases
//   timeSetEvent              TIME_PERIODIC with 1..1000000 ms: the callback on a thread of its own every delay until killed; 0 ms (what the card passes) is refused with 0, as Windows refuses it
//   timeKillEvent             stops the timer, with no callback after it returns; MMSYSERR_INVALPARAM for an unknown id, 0 included
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Calling conventions only matter on 32-bit Windows.
#define WINAPI
#define CALLBACK
#ifndef APIENTRY // <GL/gl.h> may have defined it already
#define APIENTRY
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef int64_t LONGLONG;
typedef WORD ATOM;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef UINT MMRESULT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Distinct handle types, as Windows declares them in its strict mode.
#define CARD_DECLARE_HANDLE(name) \
    struct name##__;              \
    typedef struct name##__* name
CARD_DECLARE_HANDLE(HINSTANCE);
CARD_DECLARE_HANDLE(HWND);
CARD_DECLARE_HANDLE(HDC);
CARD_DECLARE_HANDLE(HGLRC);
CARD_DECLARE_HANDLE(HICON);
CARD_DECLARE_HANDLE(HBRUSH);
CARD_DECLARE_HANDLE(HMENU);
#undef CARD_DECLARE_HANDLE
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
typedef void* HGDIOBJ;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK TIMECALLBACK)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);
typedef TIMECALLBACK* LPTIMECALLBACK;

#define MAKEINTRESOURCEA(i) ((LPSTR)((uintptr_t)((WORD)(i))))

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel format record is 40 bytes on every platform");

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// Window messages.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCOMMAND 0x0112
#define WM_USER 0x0400

#define SC_CLOSE 0xF060

// Virtual-key codes. Letters and digits are their upper-case ASCII values.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B

// Class and window styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define WS_POPUP 0x80000000

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOW 5
#define SW_SHOWDEFAULT 10

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

#define WHITE_BRUSH 0

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDC_ARROW MAKEINTRESOURCEA(32512)

#define MB_OK 0x00000000
#define IDOK 1

#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_TYPE_RGBA 0

// FormatMessageA.
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080

// Multimedia timer.
#define TIME_PERIODIC 0x0001
#define MMSYSERR_INVALPARAM 11
#define TIMERR_NOERROR 0

extern "C" {

// The program's entry point; the program defines it, our main calls it.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HGDIOBJ WINAPI GetStockObject(int i);
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
int WINAPI GetSystemMetrics(int nIndex);

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam);
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI UpdateWindow(HWND hWnd);
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
int WINAPI ShowCursor(BOOL bShow);

HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd);
BOOL WINAPI SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* ppfd);
BOOL WINAPI SwapBuffers(HDC hdc);
HGLRC WINAPI wglCreateContext(HDC hdc);
BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC hglrc);
BOOL WINAPI wglDeleteContext(HGLRC hglrc);

// The calling thread's last error, and its text (FORMAT_MESSAGE_FROM_SYSTEM)
// in the words of the library under this layer.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                            DWORD nSize, va_list* Arguments);

// Where the program and its working directory are, and whether a path is a
// folder: how the shell finds its pictures when it is started from elsewhere.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);

DWORD WINAPI GetTickCount(void);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser,
                             UINT fuEvent);
MMRESULT WINAPI timeKillEvent(UINT uTimerID);

}  // extern "C"
