// Finding the picture folder through Windows (working directory, program
// path, attributes) and starting the card from it. The zip keeps Data/
// beside the .exe, so there is no installed folder to look in. Every path is
// asked for and looked at with the wide calls and kept in UTF-8: the card
// is unzipped into folders named in any language, whatever the system's
// code page.
#include "Shell.h"

#include "PictureFolder.h"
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

bool StartCardFromPictureFolder(Card& card, std::string& problems)
{
    const PictureFolderChoice choice = ChoosePictureFolder(WorkingDirectory(), ProgramPath(), "", {IsFolderPath, AnythingAtPath});
    std::string loadProblems;
    // Picture paths are shown with the backslash the folder paths have.
    if (!choice.folder.empty() && StartCard(card, choice.folder, loadProblems, '\\'))
        return true;
    problems = PictureFolderProblems(choice, loadProblems);
    return false;
}
