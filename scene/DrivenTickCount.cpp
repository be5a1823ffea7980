// The tick count that tests and the headless renderer drive by hand: the
// scene's clock reads back whatever was set last.
#include "DrivenTickCount.h"
#include "TickSource.h"

namespace {
uint32_t DrivenTicks = 0;
}

void SetDrivenTickCount(uint32_t ticks)
{
    DrivenTicks = ticks;
}

uint32_t ReadTickCount()
{
    return DrivenTicks;
}
