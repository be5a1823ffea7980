// Tick count and performance counter: the 32-bit tick count wraps like
// Windows' (so unsigned differences stay right across the wrap), and the
// counters come from one monotonic clock.
#include "CoreState.h"

#include <gtest/gtest.h>

#include <time.h>

namespace {

TEST(Clock, TickCountDifferencesSurviveTheWrap)
{
    const uint64_t wrap = uint64_t{1} << 32;
    struct Case {
        uint64_t earlier;
        uint64_t later;
        DWORD difference;
    };
    // The first case in numbers: the ticks are 4294967286 and 5, and 5 - 4294967286 in 32 bits is
    // 15. The fourth starts just before a later wrap, to show that the number of wraps already
    // passed does not matter.
    const Case cases[] = {
        {wrap - 10, wrap + 5, 15},
        {wrap - 1, wrap, 1},
        {wrap - 801, wrap + 0, 801},
        {3 * wrap - 2, 3 * wrap + 900, 902},
        {1000, 1800, 800},
    };
    for (const Case& c : cases) {
        DWORD earlier = TickCountFromMilliseconds(c.earlier);
        DWORD later = TickCountFromMilliseconds(c.later);
        // The cast keeps the subtraction modulo 2^32, which holds as long as the two moments are
        // less than one wrap apart.
        EXPECT_EQ(static_cast<DWORD>(later - earlier), c.difference) << c.earlier;
        EXPECT_EQ(later, static_cast<DWORD>(c.later % wrap));
    }
}

TEST(Clock, TickCountIsMillisecondsOfTheMonotonicClock)
{
    timespec before{}, after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    DWORD tick = GetTickCount();
    clock_gettime(CLOCK_MONOTONIC, &after);
    auto ms = [](const timespec& t) {
        return TickCountFromMilliseconds(static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000);
    };
    // The tick must lie between the two readings. Both sides are distances from the first reading,
    // so a wrap in between does no harm, while a tick before it would turn into a huge number and
    // fail.
    EXPECT_LE(static_cast<DWORD>(tick - ms(before)), static_cast<DWORD>(ms(after) - ms(before)));
}

TEST(Clock, PerformanceCounterIsFixedFrequencyAndNeverDecreases)
{
    LARGE_INTEGER frequency{}, again{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceFrequency(&again));
    EXPECT_GT(frequency.QuadPart, 0);
    EXPECT_EQ(frequency.QuadPart, again.QuadPart);

    LARGE_INTEGER previous{};
    ASSERT_TRUE(QueryPerformanceCounter(&previous));
    for (int i = 0; i < 1000; ++i) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        // Equal readings are allowed, since two calls may fall within one count.
        ASSERT_GE(now.QuadPart, previous.QuadPart);
        previous = now;
    }
    // The halves of LARGE_INTEGER alias the 64-bit value.
    LARGE_INTEGER split{};
    // Different values in the two halves, so that swapped halves would show.
    split.QuadPart = 0x0000000100000002LL;
    EXPECT_EQ(split.LowPart, 2u);
    EXPECT_EQ(split.HighPart, 1);
    EXPECT_EQ(split.u.LowPart, 2u);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

}  // namespace
