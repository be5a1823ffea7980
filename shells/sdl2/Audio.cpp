// The card's sound on SDL2's audio: a device opened at 48 kHz stereo in
// floats (SDL converts for a device that wants otherwise), whose callback
// takes the card's samples. No device, or no audio at all, is a silent
// card and says nothing. The card's frame and the callback meet only in
// the synthesiser, under SDL's lock of the device.
#include "Shell.h"

#include <SDL.h>

#include "CardSound.h"

namespace {

// The device asks for this many samples at a time: about 10.7 ms, the most
// a burst waits after its frame before its bang is in the device's buffer.
constexpr int CallbackSamples = 512;

void SDLCALL TakeCardSamples(void* userdata, Uint8* stream, int length)
{
    Card& card = *static_cast<Card*>(userdata);
    RenderCardSound(card, reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

} // namespace

void StartCardSound(ShellState& shell)
{
    if (shell.card.sound.choice == SoundChoice::None)
        return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = SoundRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = CallbackSamples;
    want.callback = TakeCardSamples;
    want.userdata = &shell.card;
    SDL_AudioSpec have;
    shell.card.soundOnDevice = true;
    shell.audioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (shell.audioDevice == 0) {
        shell.card.soundOnDevice = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(shell.audioDevice, 0);
}

void PassSoundEvents(ShellState& shell)
{
    if (shell.audioDevice == 0)
        return;
    SDL_LockAudioDevice(shell.audioDevice);
    PassCardSoundEvents(shell.card);
    SDL_UnlockAudioDevice(shell.audioDevice);
}

void ToggleSound(ShellState& shell)
{
    if (shell.audioDevice == 0)
        return;
    SDL_LockAudioDevice(shell.audioDevice);
    SetSoundHeard(shell.card.sound, !shell.card.sound.heard);
    SDL_UnlockAudioDevice(shell.audioDevice);
}

void StopCardSound(ShellState& shell)
{
    if (shell.audioDevice == 0)
        return;
    // Down to silence over the glide, and the device's buffer played out,
    // before the device goes: no click, and no tail of the card after it.
    SDL_LockAudioDevice(shell.audioDevice);
    SetSoundHeard(shell.card.sound, false);
    SDL_UnlockAudioDevice(shell.audioDevice);
    SDL_Delay(static_cast<Uint32>(1000 * (GainGlideSamples + 2 * CallbackSamples) / SoundRate + 1));
    SDL_CloseAudioDevice(shell.audioDevice);
    shell.audioDevice = 0;
    shell.card.soundOnDevice = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
