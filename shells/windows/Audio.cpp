// The card's sound on winmm's waveOut: 48 kHz stereo 16-bit PCM in two
// buffers that a thread of the shell fills with the card's samples and
// hands back to the device in turn, woken by the device's event whenever
// one has been played. No device, or a device that fails, is a silent card
// and nothing is shown. The frame and the sound thread meet only in the
// card's synthesiser, under the shell's critical section.
#include "Shell.h"

#include "CardSound.h"

namespace {

DWORD WINAPI FillSoundBuffers(LPVOID)
{
    WindowsShell& shell = TheShell;
    static float samples[2 * SoundBufferSamples];
    while (InterlockedCompareExchange(&shell.SoundEnding, 0, 0) == 0) {
        for (int i = 0; i < SoundBuffers; ++i) {
            WAVEHDR& header = shell.SoundHeaders[i];
            if ((header.dwFlags & WHDR_INQUEUE) != 0)
                continue;
            EnterCriticalSection(&shell.SoundLock);
            RenderCardSound(shell.card, samples, SoundBufferSamples);
            LeaveCriticalSection(&shell.SoundLock);
            SoundToInt16(samples, shell.SoundSamples[i], SoundBufferSamples);
            header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
            waveOutWrite(shell.WaveOut, &header, sizeof header);
        }
        WaitForSingleObject(shell.SoundEvent, 100);
    }
    return 0;
}

void CloseDevice(WindowsShell& shell)
{
    waveOutReset(shell.WaveOut);
    for (WAVEHDR& header : shell.SoundHeaders)
        if ((header.dwFlags & WHDR_PREPARED) != 0)
            waveOutUnprepareHeader(shell.WaveOut, &header, sizeof header);
    waveOutClose(shell.WaveOut);
    shell.WaveOut = nullptr;
    CloseHandle(shell.SoundEvent);
    shell.SoundEvent = nullptr;
    DeleteCriticalSection(&shell.SoundLock);
    shell.card.soundOnDevice = false;
}

} // namespace

void StartCardSound(WindowsShell& shell)
{
    if (shell.card.sound.choice == SoundChoice::None)
        return;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = SoundRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = SoundRate * 4;
    shell.SoundEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!shell.SoundEvent)
        return;
    if (waveOutOpen(&shell.WaveOut, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(shell.SoundEvent), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        shell.WaveOut = nullptr;
        CloseHandle(shell.SoundEvent);
        shell.SoundEvent = nullptr;
        return;
    }
    InitializeCriticalSection(&shell.SoundLock);
    shell.card.soundOnDevice = true;
    bool prepared = true;
    for (int i = 0; i < SoundBuffers; ++i) {
        WAVEHDR& header = shell.SoundHeaders[i];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(shell.SoundSamples[i]);
        header.dwBufferLength = sizeof shell.SoundSamples[i];
        prepared = waveOutPrepareHeader(shell.WaveOut, &header, sizeof header) == MMSYSERR_NOERROR && prepared;
    }
    shell.SoundEnding = 0;
    if (prepared)
        shell.SoundThread = CreateThread(nullptr, 0, FillSoundBuffers, nullptr, 0, nullptr);
    if (!shell.SoundThread)
        CloseDevice(shell);
}

void PassSoundEvents(WindowsShell& shell)
{
    if (!shell.SoundThread)
        return;
    EnterCriticalSection(&shell.SoundLock);
    PassCardSoundEvents(shell.card);
    LeaveCriticalSection(&shell.SoundLock);
}

void ToggleSound(WindowsShell& shell)
{
    if (!shell.SoundThread)
        return;
    EnterCriticalSection(&shell.SoundLock);
    SetSoundHeard(shell.card.sound, !shell.card.sound.heard);
    LeaveCriticalSection(&shell.SoundLock);
}

void StopCardSound(WindowsShell& shell)
{
    if (!shell.SoundThread)
        return;
    // Down to silence over the glide and the buffers played out, then the
    // device goes: no click and no tail after the window.
    EnterCriticalSection(&shell.SoundLock);
    SetSoundHeard(shell.card.sound, false);
    LeaveCriticalSection(&shell.SoundLock);
    Sleep(1000 * (GainGlideSamples + SoundBuffers * SoundBufferSamples) / SoundRate + 1);
    InterlockedExchange(&shell.SoundEnding, 1);
    SetEvent(shell.SoundEvent);
    WaitForSingleObject(shell.SoundThread, INFINITE);
    CloseHandle(shell.SoundThread);
    shell.SoundThread = nullptr;
    CloseDevice(shell);
}
