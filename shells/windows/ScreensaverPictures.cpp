// The screensaver's pictures: Data/ where the card looks for it, else the
// default pictures carried as resources of the program. Windows starts a
// screensaver from its system folder, at night, with nobody to read a box:
// a missing or damaged picture means the built-in ones, silently.
#include <windows.h>

#include "Screensaver.h"
#include "Shell.h"

void FindBuiltInPictures(PictureBytes (&pictures)[CardPictureCount])
{
    for (int i = 0; i < CardPictureCount; ++i) {
        pictures[i] = PictureBytes{};
        HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(BuiltInPictureResource + i), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
        HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (bytes) // resources stay mapped as long as the program runs
            pictures[i] = {static_cast<const uint8_t*>(bytes), size_t(SizeofResource(nullptr, found))};
    }
}

bool StartScreensaverCard(Card& card, std::string& problems)
{
    if (StartCardFromWindowsPlaces(card, problems))
        return true;
    PictureBytes pictures[CardPictureCount];
    FindBuiltInPictures(pictures);
    return StartCardWithPictures(card, pictures, problems);
}
