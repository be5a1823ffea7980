// The sender's choice of sound, kept in the card's folder as Sound.txt next
// to the pictures: one word, "none", "bursts" or "tune" (the bursts and the
// tune). A card without the file is silent, as a card always was.
#pragma once

#include <string>

enum class SoundChoice { None, Bursts, Tune };

// The file's name in the picture folder.
constexpr const char* SoundChoiceFile = "Sound.txt";

// The word of a choice, as the file holds it.
const char* SoundChoiceWord(SoundChoice choice);

// The choice a file's text names: its one word, any case, surrounding
// white space ignored. False for any other text.
bool ParseSoundChoice(const std::string& text, SoundChoice& choice);

