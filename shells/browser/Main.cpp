// The program of the shipped page: the browser shell on the browser's clock.
#include "BrowserShell.h"

int main()
{
    RunBrowserShell(BrowserClock());
}
