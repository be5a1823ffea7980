// The frame clock's cases, run by the card's tests and, built for Windows,
// by the Windows shell's checks under Wine: the time a frame hands the card
// (divided in double and rounded once, capped), the spans it stands still,
// and counters that wrap. Each case starts a clock, runs its steps and
// names the FrameDelta and the tick count that follow.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "FrameClock.h"

struct ClockStep {
    enum Kind { Frame, Still, On } kind;
    int64_t counter;
    uint32_t tickCount;
    unsigned reason;
};

struct FrameClockCase {
    const char* name;
    int64_t frequency;
    int64_t startCounter;
    std::vector<ClockStep> steps;
    float frameDelta;   // FrameDelta after the steps
    uint32_t tickAsked; // the platform's tick count then ...
    uint32_t tickCount; // ... and the card's
};

inline ClockStep Frame(int64_t counter) { return {ClockStep::Frame, counter, 0, 0}; }
inline ClockStep Still(unsigned reason, int64_t counter, uint32_t tickCount)
{
    return {ClockStep::Still, counter, tickCount, reason};
}
inline ClockStep On(unsigned reason, int64_t counter, uint32_t tickCount)
{
    return {ClockStep::On, counter, tickCount, reason};
}

constexpr int64_t Nanoseconds = 1000000000;
constexpr int64_t Highest = std::numeric_limits<int64_t>::max();
constexpr int64_t Lowest = std::numeric_limits<int64_t>::min();

inline const std::vector<FrameClockCase>& FrameClockCases()
{
    static const std::vector<FrameClockCase> cases = {
        {"the first frame is a sixtieth however long the start took", Nanoseconds, 5, {}, 1.0f / 60.0f, 7, 7},
        {"no time between two frames is none", 10000000, 1000, {Frame(1000)}, 0.0f, 0, 0},
        {"divided in double and rounded once", Nanoseconds, 0, {Frame(16666667)},
         static_cast<float>(16666667.0 / 1e9), 0, 0},
        {"the difference taken before anything is rounded", 8, int64_t{1} << 40, {Frame((int64_t{1} << 40) + 1)},
         0.125f, 0, 0},
        {"a sixth of a second", 6, 0, {Frame(1)}, static_cast<float>(1.0 / 6.0), 0, 0},
        {"a card at 10 frames/s keeps its frame time", 10000000, 0, {Frame(1000000)}, 0.1f, 0, 0},
        {"a frame of twice that as well", 300000000, 0, {Frame(60000001)}, static_cast<float>(60000001.0 / 3e8), 0,
         0},
        {"the cap itself is kept", 1000, 0, {Frame(250)}, 0.25f, 0, 0},
        {"a ten-millionth of a second over the cap is capped", 10000000, 0, {Frame(2500001)}, 0.25f, 0, 0},
        {"a stop of 12 s goes on by the cap", Nanoseconds, 0, {Frame(12 * Nanoseconds)}, 0.25f, 0, 0},
        {"an hour asleep goes on by the cap", 10000000, 0, {Frame(int64_t{3600} * 10000000)}, 0.25f, 0, 0},
        {"after the pause the next frame is its own time again", 1000, 0, {Frame(12000), Frame(12016)}, 0.016f, 0,
         0},
        {"a counter without a rate gives the cap, never a time that is no number", 0, 0, {Frame(0)}, 0.25f, 0, 0},
        {"the counter wraps around", 1000, Highest - 4, {Frame(Lowest + 5)}, 0.01f, 0, 0},
        {"a span stood still is counted neither in the frame time nor in the ticks", 1000, 0,
         {Frame(16), Still(1, 20, 1020), On(1, 10020, 11020), Frame(10036)}, 0.02f, 11036, 1036},
        {"it stands still until the last of two reasons is gone", 1000, 0,
         {Still(1, 100, 100), Still(2, 200, 200), On(1, 300, 300), On(2, 400, 400), Frame(450)}, 0.15f, 450, 150},
        {"moving on for a reason it does not stand still for changes nothing", 1000, 0,
         {On(2, 5, 5), Frame(16)}, 0.016f, 16, 16},
        {"standing still and moving on again and again adds up the spans", 1000, 0,
         {Still(4, 10, 10), On(4, 20, 20), Still(4, 30, 30), On(4, 40, 40), Frame(60)}, 0.04f, 60, 40},
        {"a long span stood still is no pause", 1000, 0, {Still(1, 10, 10), On(1, 60010, 60010), Frame(60026)},
         0.026f, 60026, 26},
        {"the tick count and the counter wrap while it stands still", 1000, Highest - 9,
         {Still(1, Highest, 0xFFFFFF00u), On(1, Lowest + 0x1FF, 0x100u), Frame(Lowest + 0x1FF + 16)}, 0.025f,
         0x210u, 0x10u},
    };
    return cases;
}

// The clock of a case after its steps.
inline FrameClock RunClockCase(const FrameClockCase& c)
{
    FrameClock clock;
    clock.Start(c.frequency, c.startCounter);
    for (const ClockStep& step : c.steps) {
        if (step.kind == ClockStep::Frame)
            clock.FrameShown(step.counter);
        else if (step.kind == ClockStep::Still)
            clock.StandStill(step.reason, step.counter, step.tickCount);
        else
            clock.MoveOn(step.reason, step.counter, step.tickCount);
    }
    return clock;
}
