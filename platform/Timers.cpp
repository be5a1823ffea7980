// The multimedia timer, periodic events with a callback function as the card
// asks for: each event runs its callback on its own thread, at fixed
// multiples of the delay from its start, until it is killed. Killing waits
// for that thread, so no callback runs once timeKillEvent returns. Delays
// outside Windows' range are refused as Windows refuses them; the card's own
// 0 ms is one of those.
#include "Win32Platform.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

void KillAllTimers();

namespace {

// Windows' accepted range of event delays, in milliseconds.
constexpr UINT MinimumDelay = 1;
constexpr UINT MaximumDelay = 1000000;

struct TimerEvent {
    std::mutex mutex;
    std::condition_variable stopSignal;
    bool stop = false;
    std::thread thread;
};

struct TimerTable {
    std::mutex mutex;
    std::map<UINT, std::shared_ptr<TimerEvent>> events;
    UINT nextId = 1;
};

// Never destroyed, like the window core; KillAllTimers ends the threads.
TimerTable& Timers()
{
    static TimerTable* table = new TimerTable;
    return *table;
}

void RunTimer(std::shared_ptr<TimerEvent> event, UINT id, UINT delay, LPTIMECALLBACK callback, DWORD_PTR user)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(delay);
    auto due = Clock::now() + period;
    std::unique_lock<std::mutex> lock(event->mutex);
    for (;;) {
        if (event->stopSignal.wait_until(lock, due, [&] { return event->stop; }))
            return;
        lock.unlock();
        callback(id, 0, user, 0, 0);
        lock.lock();
        due += period;
        // After a callback that overran whole periods, skip the missed ones
        // instead of firing them back to back.
        auto now = Clock::now();
        if (due < now)
            due += period * ((now - due) / period + 1);
    }
}

void StopAndJoin(const std::shared_ptr<TimerEvent>& event)
{
    {
        std::lock_guard<std::mutex> lock(event->mutex);
        event->stop = true;
    }
    event->stopSignal.notify_all();
    // Killed from inside its own callback: the thread ends when the callback
    // returns, and nothing else may wait for it.
    if (event->thread.get_id() == std::this_thread::get_id())
        event->thread.detach();
    else if (event->thread.joinable())
        event->thread.join();
}

struct TimerShutdown {
    ~TimerShutdown() { KillAllTimers(); }
} shutdownAtExit;

}  // namespace

void KillAllTimers()
{
    std::vector<std::shared_ptr<TimerEvent>> events;
    {
        TimerTable& table = Timers();
        std::lock_guard<std::mutex> lock(table.mutex);
        for (auto& entry : table.events)
            events.push_back(entry.second);
        table.events.clear();
    }
    for (auto& event : events)
        StopAndJoin(event);
}

extern "C" {

MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent)
{
    // Only periodic callbacks are offered; one-shot events and the
    // event-object forms are not.
    if (uDelay < MinimumDelay || uDelay > MaximumDelay || !lpTimeProc || fuEvent != TIME_PERIODIC)
        return 0;
    auto event = std::make_shared<TimerEvent>();
    TimerTable& table = Timers();
    std::lock_guard<std::mutex> lock(table.mutex);
    UINT id = table.nextId++;
    if (table.nextId == 0)
        table.nextId = 1;
    // The thread is started under the table's lock, so a kill of this id
    // cannot come before the thread object is in place.
    event->thread = std::thread(RunTimer, event, id, uDelay, lpTimeProc, dwUser);
    table.events[id] = event;
    return id;
}

MMRESULT WINAPI timeKillEvent(UINT uTimerID)
{
    std::shared_ptr<TimerEvent> event;
    {
        TimerTable& table = Timers();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.events.find(uTimerID);
        if (it == table.events.end())
            return MMSYSERR_INVALPARAM;
        event = it->second;
        table.events.erase(it);
    }
    StopAndJoin(event);
    return TIMERR_NOERROR;
}

}  // extern "C"
