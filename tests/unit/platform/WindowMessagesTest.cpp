// The window core against what the shell relies on: class registration,
// creation and WM_CREATE, the order in which GetMessageA hands out input,
// the quit message and paints, synchronous send, the default handling of
// WM_CLOSE and Alt+F4, cursor and message boxes. The windows and the queue
// are looked at through the headless backend's control interface.
#include "HeadlessControl.h"
#include "HeadlessTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tests drive the window core through Win32 calls and headless injection, then compare what the
// queue hands out and what the window procedure received. The fixture gives them two tools: a loop
// that takes and dispatches whatever is due, and a lookup of a handle in the backend's window
// list. Tests set Behaviour to choose the procedure's answers or run a hook inside it, and read
// Received afterwards. Both are shared with the procedure, so a hook must be in place before the
// call that triggers it, and Received is cleared once setup messages no longer matter.
class WindowMessages : public HeadlessTest {
protected:
    // Takes messages until nothing is due, dispatching each; a WM_PAINT
    // that stays due is taken at most maxPaints times.
    std::vector<UINT> Drain(int maxPaints = 1)
    {
        // Each message is recorded before the checks that may stop the loop, so the result can
        // hold one more entry than was dispatched.
        std::vector<UINT> taken;
        MSG msg{};
        int paints = 0;
        while (HeadlessTakeMessage(&msg)) {
            taken.push_back(msg.message);
            if (msg.message == WM_QUIT)
                break;
            // The paint that goes over the limit is recorded but not dispatched. With maxPaints 5
            // and a paint that stays due, the result holds six WM_PAINTs and the procedure sees
            // five.
            if (msg.message == WM_PAINT && ++paints > maxPaints)
                break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return taken;
    }

    // Reads the backend's list afresh on each call, so a hook can use it in the middle of
    // WM_CREATE or WM_DESTROY to see whether the window is there at that moment.
    static bool Exists(HWND hwnd)
    {
        for (const HeadlessWindow& w : HeadlessWindows())
            if (w.hwnd == hwnd)
                return true;
        return false;
    }
};

TEST_F(WindowMessages, ClassRegistrationRefusesDuplicatesAndBadRecords)
{
    EXPECT_NE(RegisterTestClass("Display3D"), 0);
    // Class names compare without regard to case, as on Windows.
    EXPECT_EQ(RegisterTestClass("Display3D"), 0);
    EXPECT_EQ(RegisterTestClass("DISPLAY3D"), 0);
    EXPECT_NE(RegisterTestClass("Other"), 0);

    // The same record is used for all the refusals with one field wrong at a time (size, then
    // name, then procedure), so a failure points at one check.
    WNDCLASSEXA wc{};
    wc.cbSize = 48;  // the 32-bit record's size is not this record's size
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = "WrongSize";
    // In a 32-bit build 48 is the correct size and the registration would rightly succeed, so the
    // check is skipped there.
    if (sizeof(WNDCLASSEXA) != 48) {
        EXPECT_EQ(RegisterClassExA(&wc), 0);
    }
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.lpszClassName = "";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    wc.lpszClassName = "NoProcedure";
    wc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(RegisterClassExA(nullptr), 0);

    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // A refused registration must leave nothing behind: the name given with a null procedure is as
    // unknown as one never registered.
    EXPECT_EQ(CreateWindowExA(0, "NoProcedure", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_TRUE(Received.empty());
    EXPECT_TRUE(HeadlessWindows().empty());
}

TEST_F(WindowMessages, ResetForgetsClassesAndWindows)
{
    ASSERT_NE(CreateTestWindow(), nullptr);
    HeadlessReset();
    EXPECT_TRUE(HeadlessWindows().empty());
    // A name still registered would be refused with 0, so a non-zero result shows that the reset
    // freed it.
    EXPECT_NE(RegisterTestClass("TestClass"), 0);
}

TEST_F(WindowMessages, CreationDeliversCreateBeforeReturningAndKeepsTheWindowsValues)
{
    RegisterTestClass("Display3D");
    HWND seen = nullptr;
    bool existedDuringCreate = false;
    // The hook runs inside CreateWindowExA, before the handle is returned, so the handle seen
    // there is kept and compared with the returned one afterwards.
    Behaviour.onMessage = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (message == WM_CREATE) {
            seen = hwnd;
            existedDuringCreate = Exists(hwnd);
        }
    };
    HWND hwnd = CreateWindowExA(0, "Display3D", "Happy New Year, Tarmoven!!! :)", WS_POPUP, 0, 0, 1280, 720,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The whole list is compared, so WM_CREATE must be the sole message; Windows itself also sends
    // others, such as WM_NCCREATE, during creation.
    EXPECT_EQ(ReceivedMessageNumbers(), std::vector<UINT>{WM_CREATE});
    EXPECT_EQ(seen, hwnd);
    EXPECT_TRUE(existedDuringCreate);

    const std::vector<HeadlessWindow> windows = HeadlessWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].hwnd, hwnd);
    EXPECT_EQ(windows[0].className, "Display3D");
    EXPECT_EQ(windows[0].title, "Happy New Year, Tarmoven!!! :)");
    EXPECT_EQ(windows[0].rect.left, 0);
    EXPECT_EQ(windows[0].rect.top, 0);
    // Right and bottom are edges, position plus size: 0 + 1280 and 0 + 720.
    EXPECT_EQ(windows[0].rect.right, 1280);
    EXPECT_EQ(windows[0].rect.bottom, 720);
    EXPECT_FALSE(windows[0].visible) << "a window is hidden until ShowWindow";
}

TEST_F(WindowMessages, CreateReturningMinusOneDestroysTheWindowAndReturnsNoHandle)
{
    Behaviour.createResult = -1;
    HWND during = nullptr;
    // The caller gets no handle back, so the one passed with WM_DESTROY is the only evidence that
    // a real window was being torn down.
    Behaviour.onMessage = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (message == WM_DESTROY)
            during = hwnd;
    };
    EXPECT_EQ(CreateTestWindow(), nullptr);
    EXPECT_EQ(ReceivedMessageNumbers(), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    EXPECT_NE(during, nullptr);
    EXPECT_TRUE(HeadlessWindows().empty());
}

TEST_F(WindowMessages, AHiddenWindowGetsNoPaintAndShowingMakesOneDue)
{
    HWND hwnd = CreateTestWindow();
    ASSERT_NE(hwnd, nullptr);
    Received.clear();
    EXPECT_TRUE(Drain().empty());
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_TRUE(Drain().empty()) << "a hidden window has nothing to paint";
    // UpdateWindow succeeds even with nothing to paint; success does not mean that a WM_PAINT was
    // sent.
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_TRUE(Received.empty());

    // ShowWindow returns whether the window was visible before the call, not whether the call
    // worked.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWDEFAULT));  // was hidden
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));          // was visible
    // Showing merely marks a paint as due. Nothing reaches the procedure until the queue is read
    // or UpdateWindow is called.
    EXPECT_TRUE(Received.empty());
    EXPECT_TRUE(HeadlessWindows()[0].paintDue);
    // UpdateWindow paints at once, inside the call.
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(ReceivedMessageNumbers(), std::vector<UINT>{WM_PAINT});

    ShowWindow(hwnd, SW_HIDE);
    EXPECT_FALSE(HeadlessWindows()[0].paintDue);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowMessages, PaintsKeepComingWhileTheWindowIsShownAndInvalidateRectMakesOneDue)
{
    HWND hwnd = CreateTestWindow();
    ShowWindow(hwnd, SW_SHOW);
    Received.clear();
    // The card's frame never validates: a paint is due every time.
    EXPECT_EQ(Drain(5), std::vector<UINT>(6, WM_PAINT));
    EXPECT_EQ(CountReceived(WM_PAINT), 5u);

    // Takes the place of the validation that the procedure never does; without it the next Drain
    // would find a paint again.
    HeadlessClearPaintDue(hwnd);
    EXPECT_TRUE(Drain(5).empty());
    EXPECT_TRUE(InvalidateRect(hwnd, nullptr, FALSE));
    EXPECT_TRUE(HeadlessWindows()[0].paintDue);
    EXPECT_EQ(Drain(1), std::vector<UINT>(2, WM_PAINT));
}

TEST_F(WindowMessages, InputThenQuitThenPaint)
{
    HWND hwnd = CreateTestWindow();
    ShowWindow(hwnd, SW_SHOW);
    // The keys are injected after ShowWindow has made a paint due, yet they must come out ahead of
    // it.
    HeadlessInjectKeyDown(hwnd, 'A', false);
    HeadlessInjectKeyDown(hwnd, VK_SPACE, false);
    Received.clear();
    // TranslateMessage adds nothing: the card sees key-downs only.
    EXPECT_EQ(Drain(1), (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_PAINT, WM_PAINT}));

    // Quit is posted before the key on purpose: the key must still be handed out first, so the
    // order follows the kind of message, not the time of posting.
    PostQuitMessage(3);
    HeadlessInjectKeyDown(hwnd, 'B', false);
    MSG msg{};
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    // GetMessageA returns FALSE for WM_QUIT but still fills in the message, which is how the exit
    // code 3 is read from wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    // The quit message is handed out once; the paint is due again after it.
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
}

TEST_F(WindowMessages, InputArrivingDuringAPaintComesBeforeTheNextPaint)
{
    HWND hwnd = CreateTestWindow();
    ShowWindow(hwnd, SW_SHOW);
    int paints = 0;
    Behaviour.onMessage = [&](HWND h, UINT message, WPARAM, LPARAM) {
        // A key is injected on the first paint alone. Drain(2) then takes paint 1, the key and
        // paint 2, and stops at paint 3, which it records without dispatching.
        if (message == WM_PAINT && ++paints == 1)
            HeadlessInjectKeyDown(h, 'Q', false);
    };
    EXPECT_EQ(Drain(2), (std::vector<UINT>{WM_PAINT, WM_KEYDOWN, WM_PAINT, WM_PAINT}));
}

TEST_F(WindowMessages, SendIsSynchronousAndReturnsTheProceduresResult)
{
    HWND hwnd = CreateTestWindow();
    // Set after the window exists, so that creation itself ran with the fixture's usual answer and
    // only the WM_CREATE sent below gets 42.
    Behaviour.createResult = 42;  // the procedure's own answer to WM_CREATE
    Behaviour.onMessage = [&](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_USER) {
            // The message is already in Received when the hook runs, so the count is 1 during the
            // call, not 0.
            EXPECT_EQ(CountReceived(WM_USER), 1u);
        }
    };
    Received.clear();
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 5, 6), 0);
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0].wParam, 5u);
    EXPECT_EQ(Received[0].lParam, 6);
    EXPECT_EQ(SendMessageA(hwnd, WM_CREATE, 0, 0), 42);
    MSG queued{};
    EXPECT_FALSE(HeadlessTakeMessage(&queued)) << "a sent message never goes through the queue";
}

TEST_F(WindowMessages, DefaultCloseDestroysTheWindowBeforeSendReturns)
{
    HWND hwnd = CreateTestWindow();
    ShowWindow(hwnd, SW_SHOW);
    Behaviour.quitCode = 0;
    bool validDuringDestroy = false;
    Behaviour.onMessage = [&](HWND h, UINT message, WPARAM, LPARAM) {
        if (message == WM_DESTROY) {
            // The window must still be usable while WM_DESTROY is handled: it is listed, and a
            // device context can be taken and released (ReleaseDC gives 1 on success).
            validDuringDestroy = Exists(h) && ReleaseDC(h, GetDC(h)) == 1;
        }
    };
    Received.clear();
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(ReceivedMessageNumbers(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_TRUE(validDuringDestroy);
    EXPECT_FALSE(Exists(hwnd));

    // The old handle reaches nothing, and no paint is due for it.
    Received.clear();
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetDC(hwnd), nullptr);
    EXPECT_FALSE(InvalidateRect(hwnd, nullptr, FALSE));
    EXPECT_TRUE(Received.empty());
    MSG msg{};
    // With the window gone no paint can come first, so the next message is the quit message,
    // carrying quitCode in wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
    // A new window must not get the old handle value, or a stale handle would reach the wrong
    // window.
    EXPECT_NE(CreateTestWindow(), hwnd);
}

struct CloseRoute {
    const char* name;
    std::function<void(HWND)> request;
};

// GoogleTest finds this by argument-dependent lookup and prints the route's name in place of the
// raw bytes of the struct.
void PrintTo(const CloseRoute& route, std::ostream* os) { *os << route.name; }

class CloseRequests : public WindowMessages, public ::testing::WithParamInterface<CloseRoute> {};

// Each close request reaches WM_CLOSE through the queue and then takes the
// default handling's path to WM_DESTROY and the quit message.
TEST_P(CloseRequests, EndTheLoopThroughCloseAndDestroy)
{
    HWND hwnd = CreateTestWindow();
    ShowWindow(hwnd, SW_SHOW);
    Received.clear();
    GetParam().request(hwnd);
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        // Paints stay due while the window is shown, so a lost request would keep this loop going
        // for ever; the assertion leaves the test at the first paint.
        ASSERT_NE(msg.message, static_cast<UINT>(WM_PAINT)) << "the request waited behind a paint";
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(Exists(hwnd));
    std::vector<UINT> seen = ReceivedMessageNumbers();
    ASSERT_GE(seen.size(), 2u);
    // Only the last two messages are compared, because a route may deliver others first, as Alt+F4
    // does with its key-down.
    EXPECT_EQ(seen[seen.size() - 2], static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(seen.back(), static_cast<UINT>(WM_DESTROY));
}

INSTANTIATE_TEST_SUITE_P(
    Routes, CloseRequests,
    ::testing::Values(CloseRoute{"WindowManager", [](HWND h) { HeadlessInjectCloseRequest(h); }},
                      CloseRoute{"AltF4", [](HWND h) { HeadlessInjectKeyDown(h, VK_F4, false, true); }}),
    [](const ::testing::TestParamInfo<CloseRoute>& info) { return std::string(info.param.name); });

TEST_F(WindowMessages, InjectedKeysCarryTheVirtualKeyAndTheRepeatFlag)
{
    HWND hwnd = CreateTestWindow();
    struct Case {
        WPARAM vk;
        bool repeat;
        bool alt;
        UINT message;
        LPARAM lParam;
    };
    // In lParam the low bits hold the repeat count 1, bit 30 says the key was already down and bit
    // 29 that Alt is held, so a repeated Alt+F4 gives 0x40000000 + 0x20000000 + 1 = 0x60000001.
    // F10 is a system key even without Alt, so its bit 29 stays clear.
    const Case cases[] = {
        {VK_ESCAPE, false, false, WM_KEYDOWN, 0x00000001},
        {'A', true, false, WM_KEYDOWN, 0x40000001},
        {VK_F5, false, false, WM_KEYDOWN, 0x00000001},
        {VK_F10, false, false, WM_SYSKEYDOWN, 0x00000001},
        {VK_F4, false, true, WM_SYSKEYDOWN, 0x20000001},
        {VK_F4, true, true, WM_SYSKEYDOWN, 0x60000001},
    };
    for (const Case& c : cases) {
        HeadlessInjectKeyDown(hwnd, c.vk, c.repeat, c.alt);
        MSG msg{};
        ASSERT_TRUE(HeadlessTakeMessage(&msg));
        EXPECT_EQ(msg.hwnd, hwnd);
        EXPECT_EQ(msg.message, c.message) << "vk " << c.vk;
        EXPECT_EQ(msg.wParam, c.vk);
        EXPECT_EQ(msg.lParam, c.lParam) << "vk " << c.vk;
    }
    HeadlessInjectKeyUp(hwnd, VK_ESCAPE);
    MSG up{};
    ASSERT_TRUE(HeadlessTakeMessage(&up));
    EXPECT_EQ(up.message, static_cast<UINT>(WM_KEYUP));
    // A key-up sets bit 31 (released) and bit 30 (was down). The cast keeps the low 32 bits, so
    // sign extension in a wider LPARAM does not matter.
    EXPECT_EQ(static_cast<uint32_t>(up.lParam), 0xC0000001u);
    // Input for a window that is gone is dropped.
    HeadlessInjectKeyDown(hwnd, 'B', false);
    // The key is still queued when the window is destroyed, so the loop below would meet it if
    // destruction left it there.
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    MSG msg{};
    while (HeadlessTakeMessage(&msg))
        EXPECT_NE(msg.message, static_cast<UINT>(WM_KEYDOWN));
}

TEST_F(WindowMessages, ShowCursorKeepsTheDisplayCount)
{
    struct Step {
        BOOL show;
        int count;
        bool visible;
    };
    // The steps build on one another from a count of 0: two hides give -2, and the cursor shows
    // again once the count is back to 0, not at the first show.
    const Step steps[] = {{FALSE, -1, false}, {FALSE, -2, false}, {TRUE, -1, false}, {TRUE, 0, true}, {TRUE, 1, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(ShowCursor(s.show), s.count);
        EXPECT_EQ(HeadlessCursorCount(), s.count);
        EXPECT_EQ(HeadlessCursorVisible(), s.visible);
    }
}

TEST_F(WindowMessages, MessageBoxIsRecordedAndWrittenToStandardError)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Could not register Window Class!", "Error", MB_OK), IDOK);
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "Error: Could not register Window Class!\n");
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not register Window Class!");
    EXPECT_EQ(boxes[0].caption, "Error");
}

TEST_F(WindowMessages, ScreenSizeAndStockObjects)
{
    // Two sizes are tried so that a fixed answer cannot pass, and so that a later change of size
    // is seen to take effect.
    for (auto size : {std::pair<int, int>{1920, 1080}, std::pair<int, int>{800, 600}}) {
        HeadlessSetScreenSize(size.first, size.second);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), size.first);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), size.second);
    }
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
}

}  // namespace
