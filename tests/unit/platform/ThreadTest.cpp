// Where a second thread meets the platform: the multimedia timer (refused
// delays, the card's 0 ms among them; periodic callbacks on their own thread,
// nothing after the kill), and waking a GetMessageA that waits by
// InvalidateRect from the timer's callback. Built as its own test program so
// it can run under ThreadSanitizer.
#include "HeadlessControl.h"
#include "HeadlessTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>


namespace {

using namespace std::chrono_literals;

class Threads : public HeadlessTest {};

// Injects a marker key into a window if the test has not finished within the
// limit, so that a GetMessageA that is never woken fails the test instead of
// hanging it. It comes as window-system input, not through the wake-up that
// the tests check.
class Watchdog {
public:
    static constexpr WPARAM MarkerKey = 0xFF;
    explicit Watchdog(HWND hwnd)
        : thread_([this, hwnd] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, 5s, [this] { return finished_; }))
                  HeadlessInjectKeyDown(hwnd, MarkerKey, false);
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

struct TimerProbe {
    std::atomic<int> calls{0};
    std::atomic<UINT> lastId{0};
    std::atomic<DWORD_PTR> lastUser{0};
    std::atomic<bool> onOtherThread{false};
    std::thread::id mainThread = std::this_thread::get_id();
};

void CALLBACK CountingCallback(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* probe = reinterpret_cast<TimerProbe*>(user);
    probe->lastId = id;
    probe->lastUser = user;
    probe->onOtherThread = std::this_thread::get_id() != probe->mainThread;
    ++probe->calls;
}

bool WaitFor(const std::atomic<int>& value, int atLeast)
{
    for (int i = 0; i < 2000 && value < atLeast; ++i)
        std::this_thread::sleep_for(1ms);
    return value >= atLeast;
}

TEST_F(Threads, DelaysOutsideWindowsRangeOneShotsAndBadIdsAreRefused)
{
    TimerProbe probe;
    DWORD_PTR user = reinterpret_cast<DWORD_PTR>(&probe);
    // The card's own call: Windows refuses a 0 ms delay, and so does this.
    EXPECT_EQ(timeSetEvent(0, 0, CountingCallback, user, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(1000001, 0, CountingCallback, user, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(5, 0, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(1, 0, CountingCallback, user, 0), 0u) << "one-shot events are not offered";
    EXPECT_EQ(timeKillEvent(0), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
    EXPECT_EQ(timeKillEvent(12345), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(probe.calls, 0);
}

TEST_F(Threads, PeriodicTimerRunsOnItsOwnThreadUntilKilled)
{
    TimerProbe probe;
    DWORD_PTR user = reinterpret_cast<DWORD_PTR>(&probe);
    MMRESULT id = timeSetEvent(1, 0, CountingCallback, user, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitFor(probe.calls, 3));
    EXPECT_EQ(probe.lastId, id);
    EXPECT_EQ(probe.lastUser, user);
    EXPECT_TRUE(probe.onOtherThread);

    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
    int afterKill = probe.calls;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(probe.calls, afterKill) << "a callback ran after timeKillEvent returned";
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

std::atomic<MMRESULT> selfKillId{0};
std::atomic<int> selfKillCalls{0};
std::atomic<MMRESULT> selfKillResult{1};

void CALLBACK KillsItself(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    ++selfKillCalls;
    selfKillResult = timeKillEvent(id);
}

TEST_F(Threads, ACallbackMayKillItsOwnTimer)
{
    MMRESULT id = timeSetEvent(1, 0, KillsItself, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitFor(selfKillCalls, 1));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(selfKillCalls, 1);
    EXPECT_EQ(selfKillResult, static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

TEST_F(Threads, InvalidateRectFromTheTimerThreadWakesAWaitingGetMessage)
{
    HWND hwnd = CreateTestWindow();
    ShowWindow(hwnd, SW_SHOW);
    HeadlessClearPaintDue(hwnd);  // nothing is due now
    MSG msg{};
    ASSERT_FALSE(HeadlessTakeMessage(&msg));

    InvalidatedWindow = hwnd;
    Watchdog watchdog(hwnd);
    double cpuBefore = ThreadCpuSeconds();
    auto wallBefore = std::chrono::steady_clock::now();
    MMRESULT id = timeSetEvent(200, 0, InvalidatesTheWindow, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    double cpu = ThreadCpuSeconds() - cpuBefore;
    auto waited = std::chrono::steady_clock::now() - wallBefore;
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_PAINT)) << "not woken; the watchdog's key ended the wait";
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_GE(waited, 150ms);
    // Waiting means sleeping: the waiting thread used a small part of the wait.
    EXPECT_LT(cpu, 0.05) << "GetMessageA spun while it waited";
    timeKillEvent(id);
}

TEST_F(Threads, PeriodicInvalidationKeepsPaintsComingAndStopsAtTheKill)
{
    HWND hwnd = CreateTestWindow();
    ShowWindow(hwnd, SW_SHOW);
    HeadlessClearPaintDue(hwnd);
    InvalidatedWindow = hwnd;
    Watchdog watchdog(hwnd);
    MMRESULT id = timeSetEvent(2, 0, InvalidatesTheWindow, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    MSG msg{};
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        ASSERT_EQ(msg.message, static_cast<UINT>(WM_PAINT)) << "not woken; the watchdog's key ended the wait";
        DispatchMessageA(&msg);
        // Painted as a validating window would be, so only the timer makes
        // the next paint due.
        HeadlessClearPaintDue(hwnd);
    }
    timeKillEvent(id);
    HeadlessClearPaintDue(hwnd);
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(HeadlessTakeMessage(&msg)) << "a callback ran after the kill";
}

}  // namespace
