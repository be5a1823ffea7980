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
