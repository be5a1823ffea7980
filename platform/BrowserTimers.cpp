// The multimedia timer in the browser, where the program has one thread:
// each event's callback runs on the page's event loop between frames, at
// the delay's period, until it is killed. The requests Windows refuses
// (a delay of 0 among them) are refused the same way.
#include "Win32Platform.h"

#include <emscripten/eventloop.h>

#include <map>

void KillAllTimers();

namespace {

// Windows' accepted range of event delays, in milliseconds.
constexpr UINT MinimumDelay = 1;
constexpr UINT MaximumDelay = 1000000;

struct TimerEvent {
    UINT id;
    LPTIMECALLBACK callback;
    DWORD_PTR user;
    bool periodic;
    long handle;
};

std::map<UINT, TimerEvent>& Events()
{
    static std::map<UINT, TimerEvent> events;
    return events;
}

UINT NextId = 1;

void Fire(void* data)
{
    const UINT id = UINT(reinterpret_cast<uintptr_t>(data));
    auto it = Events().find(id);
    if (it == Events().end())
        return;
    const TimerEvent event = it->second;
    // A one-shot event is over before its callback runs.
    if (!event.periodic)
        Events().erase(it);
    event.callback(event.id, 0, event.user, 0, 0);
}

void Cancel(const TimerEvent& event)
{
    if (event.periodic)
        emscripten_clear_interval(event.handle);
    else
        emscripten_clear_timeout(event.handle);
}

} // namespace

void KillAllTimers()
{
    for (const auto& entry : Events())
        Cancel(entry.second);
    Events().clear();
}

extern "C" {

MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent)
{
    // Only callback functions are offered; the event-object forms are not.
    if (uDelay < MinimumDelay || uDelay > MaximumDelay || !lpTimeProc || (fuEvent & 0x0030))
        return 0;
    const UINT id = NextId++;
    if (NextId == 0)
        NextId = 1;
    TimerEvent event{id, lpTimeProc, dwUser, (fuEvent & TIME_PERIODIC) != 0, 0};
    void* data = reinterpret_cast<void*>(uintptr_t(id));
    event.handle = event.periodic ? emscripten_set_interval(Fire, double(uDelay), data)
                                  : emscripten_set_timeout(Fire, double(uDelay), data);
    Events()[id] = event;
    return id;
}

MMRESULT WINAPI timeKillEvent(UINT uTimerID)
{
    auto it = Events().find(uTimerID);
    if (it == Events().end())
        return MMSYSERR_INVALPARAM;
    Cancel(it->second);
    Events().erase(it);
    return TIMERR_NOERROR;
}

} // extern "C"
