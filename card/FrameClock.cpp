// The frame clock's arithmetic: counter differences to seconds, the cap, and
// the spans the card stood still.
#include "FrameClock.h"

namespace {

// a - b as the counter's ticks in between, also across a wrap of the 64-bit
// value (signed overflow is undefined; the unsigned difference is not).
int64_t TicksBetween(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

} // namespace

void FrameClock::Start(int64_t frequency, int64_t counter)
{
    CounterFrequency = frequency;
    PreviousCounter = TicksBetween(counter, stoodStillCounter);
    FrameDelta = FirstFrameDelta;
}

void FrameClock::FrameShown(int64_t counter)
{
    const int64_t now = TicksBetween(counter, stoodStillCounter);
    const float measured = ElapsedSeconds(now, PreviousCounter);
    // Written so that a time that is no number (a counter without a rate)
    // is capped as well, rather than reaching the scene.
    FrameDelta = measured <= LongestFrameDelta ? measured : LongestFrameDelta;
    PreviousCounter = now;
}

float FrameClock::ElapsedSeconds(int64_t now, int64_t previous) const
{
    const int64_t difference = TicksBetween(now, previous);
    return static_cast<float>(static_cast<double>(difference) / static_cast<double>(CounterFrequency));
}

uint32_t FrameClock::TickCount(uint32_t tickCount) const { return tickCount - stoodStillTicks; }

void FrameClock::StandStill(unsigned reason, int64_t counter, uint32_t tickCount)
{
    if (stillReasons == 0) {
        stillSinceCounter = counter;
        stillSinceTick = tickCount;
    }
    stillReasons |= reason;
}

void FrameClock::MoveOn(unsigned reason, int64_t counter, uint32_t tickCount)
{
    if ((stillReasons & reason) == 0)
        return;
    stillReasons &= ~reason;
    if (stillReasons != 0)
        return;
    stoodStillCounter = static_cast<int64_t>(static_cast<uint64_t>(stoodStillCounter) +
                                             static_cast<uint64_t>(TicksBetween(counter, stillSinceCounter)));
    stoodStillTicks += tickCount - stillSinceTick;
}
