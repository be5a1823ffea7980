// The recording window procedure shared by the platform tests.
#include "TestWindow.h"

#include <algorithm>

#include <time.h>

// Gives tests a window whose procedure logs each message in Received and then acts as the global
// Behaviour says, plus helpers to query the log, request a pixel format, invalidate a window from
// a timer and measure CPU time. Both globals outlive a test, so fixtures must reset them before
// creating a window.
std::vector<ReceivedMessage> Received;
TestWindowBehaviour Behaviour;

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the hook runs, because the hook may send further messages that re-enter this
    // procedure; the outer message thus precedes the ones it causes.
    Received.push_back({hwnd, message, wParam, lParam});
    if (Behaviour.onMessage)
        Behaviour.onMessage(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        // As in Win32, a result of -1 here makes the window's creation fail.
        return Behaviour.createResult;
    case WM_PAINT:
        return 0;
    case WM_DESTROY:
        if (Behaviour.quitOnDestroy)
            PostQuitMessage(Behaviour.quitCode);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

ATOM RegisterTestClass(const char* name)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TestWindowProc;
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = name;
    return RegisterClassExA(&wc);
}

HWND CreateTestWindow(int width, int height)
{
    RegisterTestClass("TestClass");
    return CreateWindowExA(0, "TestClass", "test window", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                           nullptr);
}

std::vector<UINT> ReceivedMessageNumbers()
{
    std::vector<UINT> numbers;
    for (const ReceivedMessage& m : Received)
        numbers.push_back(m.message);
    return numbers;
}

size_t CountReceived(UINT message)
{
    return static_cast<size_t>(std::count_if(Received.begin(), Received.end(),
                                             [&](const ReceivedMessage& m) { return m.message == message; }));
}

PIXELFORMATDESCRIPTOR CardRequest()
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    // These flags combine to 0x04 | 0x20 | 0x01 = 0x25. The zeroed depth and stencil fields ask
    // for neither buffer.
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    return pfd;
}

HWND InvalidatedWindow = nullptr;

void CALLBACK InvalidatesTheWindow(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    InvalidateRect(InvalidatedWindow, nullptr, FALSE);
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Joins whole seconds and nanoseconds: 1 s and 500,000,000 ns give 1.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
