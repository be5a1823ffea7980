// The frame clock every shell feeds: the platform's counter readings and
// millisecond tick counts in; the time each frame advances the card by, and
// the tick count the frame hands the card, out. A shell only reads its
// platform's clock (QueryPerformanceCounter, SDL_GetPerformanceCounter,
// performance.now()) and says when the card is to stand still; the
// arithmetic, the cap on a frame's time and the spans stood still are here.
//
//     clock.Start(frequency, counter);                      // at the end of the start-up
//     each frame: RunCardFrame(card, clock.FrameDelta, clock.TickCount(tick));
//                 present; clock.FrameShown(counter);
#pragma once

#include <cstdint>

// The frame time of the first frame, before any has been measured.
constexpr float FirstFrameDelta = 1.0f / 60.0f;

// The most one frame advances the card by. A longer gap between two frames
// (the machine slept, the program was stopped, a long stall) is taken as a
// pause: the card goes on where it was, by this much, instead of by the
// whole gap at once. A card at 10 frames/s takes 0.1 s a frame, so no frame
// of a card running at that rate or faster comes near it, even when a frame
// takes twice its usual time.
constexpr float LongestFrameDelta = 0.25f;

struct FrameClock {
    // Seconds between the two latest frames, as the next frame uses them
    // (1/60 until one has been measured, at most LongestFrameDelta); the
    // counter's ticks per second; and the card's counter reading right after
    // the latest frame was presented.
    float FrameDelta = FirstFrameDelta;
    int64_t CounterFrequency = 0;
    int64_t PreviousCounter = 0;

    // The card's time is the platform's less every span it stood still:
    // while stillReasons is not 0, since the readings stillSince*. The
    // reasons are the shell's own bits (page hidden, waiting, ...); any of
    // them stops the card.
    unsigned stillReasons = 0;
    int64_t stillSinceCounter = 0;
    uint32_t stillSinceTick = 0;
    int64_t stoodStillCounter = 0;
    uint32_t stoodStillTicks = 0;

    // The clock start: the counter's rate, then a reading of it; the first
    // frame's time is FirstFrameDelta.
    void Start(int64_t frequency, int64_t counter);

    // Right after a frame was presented, with the counter read then: the
    // time since the frame before, capped, is the next frame's FrameDelta.
    void FrameShown(int64_t counter);

    // The seconds from previous to now at CounterFrequency: the difference
    // (taken modulo 2^64, so a counter that wraps still gives the time that
    // passed) divided in double and rounded once to float. Not capped.
    float ElapsedSeconds(int64_t now, int64_t previous) const;

    // The tick count a frame hands the card for the platform's tickCount:
    // less the milliseconds stood still (wrapping as the tick count does).
    uint32_t TickCount(uint32_t tickCount) const;

    // The card stands still for `reason` from these readings on, until
    // MoveOn of the same reason; with other reasons still there, it stands
    // on. Neither frames nor fireworks count the time in between.
    void StandStill(unsigned reason, int64_t counter, uint32_t tickCount);
    void MoveOn(unsigned reason, int64_t counter, uint32_t tickCount);
    bool StandsStill() const { return stillReasons != 0; }
};
