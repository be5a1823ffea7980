// The words of the sender's choice of sound.
#include "SoundChoice.h"

#include <cctype>

const char* SoundChoiceWord(SoundChoice choice)
{
    switch (choice) {
    case SoundChoice::Bursts:
        return "bursts";
    case SoundChoice::Tune:
        return "tune";
    case SoundChoice::None:
        break;
    }
    return "none";
}

bool ParseSoundChoice(const std::string& text, SoundChoice& choice)
{
    size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    size_t end = begin;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    for (size_t rest = end; rest < text.size(); ++rest)
        if (!std::isspace(static_cast<unsigned char>(text[rest])))
            return false;
    std::string word;
    for (size_t i = begin; i < end; ++i)
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    for (SoundChoice each : {SoundChoice::None, SoundChoice::Bursts, SoundChoice::Tune})
        if (word == SoundChoiceWord(each)) {
            choice = each;
            return true;
        }
    return false;
}
