// The frame clock every shell feeds, through its table of cases
// (FrameClockCases.h): the frame time bit for bit, the cap, standing still
// and counters that wrap.
#include <gtest/gtest.h>

#include <cstring>

#include "FrameClockCases.h"

namespace {

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(FrameClock, HandsEachFrameItsTimeCappedAndLessTheSpansStoodStill)
{
    for (const FrameClockCase& c : FrameClockCases()) {
        SCOPED_TRACE(c.name);
        const FrameClock clock = RunClockCase(c);
        EXPECT_EQ(Bits(clock.FrameDelta), Bits(c.frameDelta)) << clock.FrameDelta << ", expected " << c.frameDelta;
        EXPECT_EQ(clock.TickCount(c.tickAsked), c.tickCount);
        EXPECT_EQ(clock.CounterFrequency, c.frequency);
    }
}

} // namespace
