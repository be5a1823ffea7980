// Tick count and performance counter, both from the monotonic clock so that
// they never go backwards when the wall clock is set.
#include "CoreState.h"

#include <ctime>

namespace {

uint64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

DWORD TickCountFromMilliseconds(uint64_t milliseconds)
{
    // Windows' tick count is the low 32 bits: it wraps after 49.7 days.
    return static_cast<DWORD>(milliseconds & 0xFFFFFFFFu);
}

extern "C" {

DWORD WINAPI GetTickCount(void) { return TickCountFromMilliseconds(MonotonicNanoseconds() / 1000000u); }

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    lpFrequency->QuadPart = 1000000000;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(MonotonicNanoseconds());
    return TRUE;
}

}  // extern "C"
