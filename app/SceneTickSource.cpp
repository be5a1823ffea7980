// The scene's clock in the program: the system's millisecond tick count.
// Tests and the headless renderer link a clock they drive instead.
#include "Shell.h"
#include "TickSource.h"

uint32_t ReadTickCount()
{
    return GetTickCount();
}
