// What Windows says about where the card may find its pictures (working
// directory, program path, attributes), with its backslash. The zip keeps
// Data/ beside the .exe, so there is no installed folder to look in. Every
// path is asked for and looked at with the wide calls and kept in UTF-8: the
// card is unzipped into folders named in any language, whatever the
// system's code page.
#include "Shell.h"

#include "RegularFile.h"
#include "Utf16.h"

namespace {

std::string WorkingDirectory()
{
    std::wstring here(GetCurrentDirectoryW(0, nullptr), L'\0');
    const DWORD length = here.empty() ? 0 : GetCurrentDirectoryW(DWORD(here.size()), &here[0]);
    here.resize(length < here.size() ? length : 0);
    return Utf8FromUtf16(here);
}

std::string ProgramPath()
{
    // Grown until the whole path fits: the call truncates and returns the
    // buffer's size when it does not.
    for (DWORD size = 260; size <= 65536; size *= 4) {
        std::wstring path(size, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], size);
        if (length == 0)
            return {};
        if (length < size) {
            path.resize(length);
            return Utf8FromUtf16(path);
        }
    }
    return {};
}

} // namespace

PicturePlaces FindPicturePlaces()
{
    PicturePlaces places;
    places.workingDirectory = WorkingDirectory();
    places.programPath = ProgramPath();
    places.separator = '\\';
    places.lookup = {IsFolderPath, AnythingAtPath};
    return places;
}

bool StartCardFromWindowsPlaces(Card& card, std::string& problems)
{
    return StartCardFromPictureFolder(card, FindPicturePlaces(), problems);
}
