// The driven card: the card's start, frame and stop, with time taken from
// the frame count.
#include "DrivenCard.h"

#include <GL/gl.h>

bool DrivenCard::Start(const std::string& dataFolder, std::string& problems)
{
    framesDone = 0;
    if (!StartCard(card, dataFolder, problems))
        return false;
    StartBurstClock(card, DrivenStartTick);
    return true;
}

float DrivenCard::NextFrameDelta() const
{
    if (framesDone == 0)
        return FirstFrameDelta;
    return static_cast<float>(1.0 / static_cast<double>(framesPerSecond));
}

uint32_t DrivenCard::NextFrameTick() const
{
    // round(framesDone * 1000 / fps), halves upwards, in integers.
    const int64_t fps = framesPerSecond;
    const int64_t elapsed = (framesDone * 2000 + fps) / (2 * fps);
    return DrivenStartTick + static_cast<uint32_t>(elapsed);
}

void DrivenCard::RunFrame()
{
    DrawFrame();
    // glFinish stands in for the buffer swap.
    glFinish();
}

void DrivenCard::DrawFrame()
{
    RunCardFrame(card, NextFrameDelta(), NextFrameTick());
    ++framesDone;
}

void DrivenCard::UpdateOnly()
{
    AdvanceCard(card, NextFrameDelta(), NextFrameTick());
    ++framesDone;
}

void DrivenCard::Stop()
{
    StopCard(card);
    card.scene = Scene{};
}
