// The process entry for the Linux builds: Windows starts a GUI program at
// WinMain with its instance and show command; here main does the same.
#include "Win32Platform.h"

int main()
{
    // Windows passes the command line without the program name; the card
    // reads none, so it is empty.
    static char commandLine[] = "";
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
    return WinMain(instance, nullptr, commandLine, SW_SHOWDEFAULT);
}
