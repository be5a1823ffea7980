// The card's sound: the sender's choice read from the card's folder, and the
// card's own sample clock, which its frames advance and its bursts are
// stamped with. A shell hands RenderCardSound's samples to its device, from
// its own audio thread under its own lock.
#pragma once

#include <cstdint>
#include <string>

#include "SoundChoice.h"

struct Card;

// The choice of the card in `folder` (its Sound.txt, joined with
// `separator`): None when the file is missing, not a regular file, longer
// than a line or names no choice.
SoundChoice ReadSoundChoice(const std::string& folder, char separator = '/');

// Samples of the card's sound clock a frame of frameDelta seconds lasts,
// formed in double and rounded once: 800 at 60 frames a second.
int64_t SoundSamplesOfFrame(float frameDelta);

// Stereo samples the card's frames have lasted and RenderCardSound has not
// yet made: after a frame, exactly that frame's samples.
int64_t SoundSamplesDue(const Card& card);

// The next `frames` stereo samples of the card's sound (Synth.h).
void RenderCardSound(Card& card, float* stereo, int32_t frames);

// For a shell playing to a device (Card::soundOnDevice), under its audio
// lock after each frame: the frame's burst, heard from the next sample.
void PassCardSoundEvents(Card& card);
