// Stands in for the Screen Saver Settings dialog: a small white window, and
// the screensaver started in it the way the dialog starts it ("/p HWND").
// The window stays until a file named "destroy" appears in the working
// directory (the test's signal); then it is destroyed and the screensaver
// must end by itself.
//
//   preview_host.exe SCREENSAVER [x y width height]
//
// Exit status: 0 when the screensaver ended with 0 after the window went,
// 1 when it ended otherwise, 2 when it was still running 20 s later (it is
// ended then), 3 when nothing could be started.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const HostTitle = "newyear-card preview host";
HWND Host = nullptr;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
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
        status = code == 0 ? 0 : 1;
    } else {
        std::printf("the screensaver still runs 20 s after its window went\n");
        TerminateProcess(process.hProcess, 1);
    }
    std::fflush(stdout);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}
