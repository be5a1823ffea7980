// One frame per WM_PAINT, back to back: the window is never validated, so a
// paint is always due and the loop draws again as soon as nothing else is
// queued. The scene advances by the measured time of the frame before, at
// most the frame clock's cap.
#include "Shell.h"

WindowsShell TheShell;

LRESULT RunFrame()
{
    // Clear, update by the frame time measured last, draw; then present.
    FrameClock& clock = TheShell.clock;
    RunCardFrame(TheShell.card, clock.FrameDelta, clock.TickCount(GetTickCount()));
    PassSoundEvents(TheShell);
    if (TheShell.beforeSwap)
        TheShell.beforeSwap();
    SwapBuffers(TheShell.WindowDC);

    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    clock.FrameShown(now.QuadPart);
    // No BeginPaint/EndPaint/ValidateRect: the update region stays non-empty.
    return 0;
}

void CALLBACK FrameTimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    InvalidateRect(TheShell.MainWindow, nullptr, FALSE);
}
