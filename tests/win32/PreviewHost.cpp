// Stands in for the Screen Saver Settings dialog: a small white window, and
// the screensaver started in it the way the dialog starts it ("/p HWND").
// It looks for the screensaver's window among its children: one child, of
// the screensaver's process, covering the whole client area ("child: ..."
// on standard output once seen). The window stays until a file named
// "destroy" appears in the working directory (the test's signal); then it
// is destroyed and the screensaver must end by itself.
//
//   preview_host.exe SCREENSAVER [x y width height]
//
// Exit status: 0 when the child was right and the screensaver ended with 0
// after the window went; 1 when it ended otherwise, 2 when it was still
// running 20 s later (it is ended then), 3 when nothing could be started,
// 4 when no child of the screensaver's came, 5 when the child was wrong.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const HostTitle = "newyear-card preview host";
HWND Host = nullptr;
DWORD ScreensaverProcess = 0;
int ChildVerdict = 4; // 0 once the right child was seen, 5 for a wrong one

// The screensaver's window: the host's one child, the screensaver's own,
// exactly as large as the host's client area.
void LookAtChild()
{
    HWND child = GetWindow(Host, GW_CHILD);
    // Judged once shown: during its creation (the card's whole start-up) a
    // window is not visible yet.
    if (ChildVerdict != 4 || !child || !(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE))
        return;
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    RECT client = {}, area = {};
    GetClientRect(Host, &client);
    GetWindowRect(child, &area);
    MapWindowPoints(nullptr, Host, reinterpret_cast<POINT*>(&area), 2);
    const bool covers = area.left == 0 && area.top == 0 && area.right == client.right && area.bottom == client.bottom;
    const bool alone = GetWindow(child, GW_HWNDNEXT) == nullptr;
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    ChildVerdict = owner == ScreensaverProcess && covers && alone && (style & WS_CHILD) ? 0 : 5;
    std::printf("child: %s, %ldx%ld at %ld,%ld of %ldx%ld%s%s\n", owner == ScreensaverProcess ? "the screensaver's" : "another process's",
                area.right - area.left, area.bottom - area.top, area.left, area.top, client.right, client.bottom,
                alone ? "" : ", not alone", (style & WS_CHILD) ? "" : ", not a child window");
    std::fflush(stdout);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        LookAtChild();
        if (GetFileAttributesA("destroy") != INVALID_FILE_ATTRIBUTES) {
            KillTimer(window, 1);
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: preview_host.exe SCREENSAVER [x y width height]\n");
        return 3;
    }
    int x = 100, y = 100, width = 200, height = 150;
    if (argc == 6) {
        x = std::atoi(argv[2]);
        y = std::atoi(argv[3]);
        width = std::atoi(argv[4]);
        height = std::atoi(argv[5]);
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "PreviewHost";
    if (!RegisterClassA(&windowClass))
        return 3;
    // A popup, so that its client area is the whole window where it was put.
    Host = CreateWindowExA(0, "PreviewHost", HostTitle, WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
    if (!Host)
        return 3;
    UpdateWindow(Host);
    SetTimer(Host, 1, 100, nullptr);

    std::string commandLine = std::string("\"") + argv[1] + "\" /p " +
                              std::to_string(reinterpret_cast<uintptr_t>(Host));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", argv[1], GetLastError());
        return 3;
    }
    ScreensaverProcess = process.dwProcessId;
    std::printf("started %s\n", commandLine.c_str());
    std::fflush(stdout);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    int status = 2;
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) {
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        std::printf("the screensaver ended with %lu\n", code);
        status = code != 0 ? 1 : ChildVerdict;
    } else {
        std::printf("the screensaver still runs 20 s after its window went\n");
        TerminateProcess(process.hProcess, 1);
    }
    std::fflush(stdout);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}
