// Reading the sender's choice of sound, and the card's sample clock.
#include "CardSound.h"

#include "Card.h"
#include "RegularFile.h"

SoundChoice ReadSoundChoice(const std::string& folder, char separator)
{
    const std::string path = folder + separator + SoundChoiceFile;
    ReadableFile file = OpenReadableFile(path.c_str());
    if (file.file == nullptr)
        return SoundChoice::None;
    SoundChoice choice = SoundChoice::None;
    // One word and a line end; anything longer is no choice.
    char text[64];
    const size_t length = std::fread(text, 1, sizeof text, file.file);
    std::fclose(file.file);
    if (length < sizeof text && !ParseSoundChoice(std::string(text, length), choice))
        choice = SoundChoice::None;
    return choice;
}

int64_t SoundSamplesOfFrame(float frameDelta)
{
    return static_cast<int64_t>(static_cast<double>(frameDelta) * SoundRate + 0.5);
}

int64_t SoundSamplesDue(const Card& card) { return card.soundClock - card.sound.position; }

void RenderCardSound(Card& card, float* stereo, int32_t frames)
{
    RenderSound(card.sound, stereo, frames);
}

void PassCardSoundEvents(Card& card)
{
    if (!card.burstPending)
        return;
    SynthBurst(card.sound, card.sound.position, card.pendingBurst);
    card.burstPending = false;
}
