// One frame per WM_PAINT, back to back: the window is never validated, so a
// paint is always due and the loop draws again as soon as nothing else is
// queued. The scene advances by the measured time of the frame before.
#include "Shell.h"

WindowsShell TheShell;

LRESULT RunFrame()
{
    // Clear, update by the frame time measured last, draw; then present.
    RunCardFrame(TheShell.card, TheShell.FrameDelta, GetTickCount());
    PassSoundEvents(TheShell);
    SwapBuffers(TheShell.WindowDC);

    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    TheShell.FrameDelta = ElapsedSeconds(now.QuadPart, TheShell.PreviousCounter);
    TheShell.PreviousCounter = now.QuadPart;
    // No BeginPaint/EndPaint/ValidateRect: the update region stays non-empty.
    return 0;
}

float ElapsedSeconds(int64_t now, int64_t previous)
{
    const int64_t difference = now - previous;
    return static_cast<float>(static_cast<double>(difference) / static_cast<double>(TheShell.CounterFrequency));
}

void CALLBACK FrameTimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    InvalidateRect(TheShell.MainWindow, nullptr, FALSE);
}
