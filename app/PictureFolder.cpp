// Finding the picture folder through the platform (working directory,
// program path, attributes) and loading the card's pictures from it.
#include "PictureFolder.h"

#include "TextureSetLoad.h"
#include "Win32Api.h"

#ifndef CARD_INSTALLED_PICTURES
#error "CARD_INSTALLED_PICTURES must name the installed picture folder relative to the program (or be empty)"
#endif

namespace {

// Finds the folder that holds the card's pictures and loads them from it. LoadCardPictures gathers
// the working directory and program path from Win32 and passes them, with IsFolder, to
// ChoosePictureFolder, which reaches the disk only through that callback. The choice returns both
// the folder found, empty if none, and the list of places tried. That list is used only when
// loading fails, to end the message with where the program looked.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string Join(const std::string& folder, const std::string& name, char separator)
{
    if (!folder.empty() && IsSeparator(folder.back()))
        return folder + name;
    return folder + separator + name;
}

// folder + relative, with each leading ".." taking off one folder of `folder`.
std::string Resolve(std::string folder, const std::string& relative, char separator)
{
    size_t at = 0;
    // `at` moves on by 3 only after a full "../" has matched, so it can't pass the end of
    // `relative`, where compare would throw. With folder "/opt/card/bin" and relative
    // "../share/pics", one turn leaves "/opt/card" and the result is "/opt/card/share/pics".
    while (relative.compare(at, 3, "../") == 0) {
        const size_t last = folder.find_last_of("/\\");
        if (last != std::string::npos && last > 0 && last + 1 < folder.size())
            folder.erase(last);
        else if (last != std::string::npos)
            folder.erase(last + 1); // at the root: stay there
        at += 3;
    }
    std::string rest = relative.substr(at);
    for (char& c : rest)
        if (c == '/')
            c = separator;
    return Join(folder, rest, separator);
}

std::string WorkingDirectory()
{
    // Asked with size 0, the call returns the room needed including the terminating null; the
    // second call returns the length without it. For "C:\Card" that is 8, then 7.
    std::string here(GetCurrentDirectoryA(0, nullptr), '\0');
    const DWORD length = here.empty() ? 0 : GetCurrentDirectoryA(DWORD(here.size()), &here[0]);
    // A length that isn't below the buffer size means the path did not fit, and 0 means failure;
    // both give an empty string.
    here.resize(length < here.size() ? length : 0);
    return here;
}

std::string ProgramPath()
{
    // Grown until the whole path fits: the call truncates and returns the
    // buffer's size when it does not.
    for (DWORD size = 260; size <= 65536; size *= 4) {
        std::string path(size, '\0');
        const DWORD length = GetModuleFileNameA(nullptr, &path[0], size);
        if (length == 0)
            return {};
        if (length < size) {
            path.resize(length);
            return path;
        }
    }
    return {};
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

PictureFolderChoice ChoosePictureFolder(const std::string& workingDirectory, const std::string& programPath,
                                        const std::string& installedFolder,
                                        const std::function<bool(const std::string&)>& isFolder)
{
    PictureFolderChoice choice;
    const size_t last = programPath.find_last_of("/\\");
    // Takes the separator style from the program path, so the folders built here read like the
    // platform's own paths.
    const char separator = last == std::string::npos ? '/' : programPath[last];

    // As always: Data relative to the working directory, named relatively so
    // that a bad picture is reported as Data/<name>.
    choice.tried.push_back(Join(workingDirectory, "Data", separator));
    // The relative name is resolved by the platform, so `workingDirectory` only serves the text in
    // `tried`.
    if (isFolder("Data")) {
        choice.folder = "Data";
        return choice;
    }
    if (last == std::string::npos)
        return choice;
    // A program directly under the root keeps its slash: "/card" gives "/", while "/opt/card/card"
    // gives "/opt/card".
    const std::string programFolder = programPath.substr(0, last == 0 ? 1 : last);
    std::vector<std::string> elsewhere = {Join(programFolder, "Data", separator)};
    // An empty setting must be skipped, as Resolve would turn it into the program folder itself.
    if (!installedFolder.empty())
        elsewhere.push_back(Resolve(programFolder, installedFolder, separator));
    for (const std::string& folder : elsewhere) {
        // When the program is started from its own folder, its Data was already tested above;
        // skipping it keeps the list free of duplicates. Paths are compared as plain text.
        bool seen = false;
        for (const std::string& t : choice.tried)
            seen = seen || t == folder;
        if (seen)
            continue;
        choice.tried.push_back(folder);
        if (isFolder(folder)) {
            choice.folder = folder;
            return choice;
        }
    }
    return choice;
}

bool LoadCardPictures(std::string& problems)
{
    const PictureFolderChoice choice =
        ChoosePictureFolder(WorkingDirectory(), ProgramPath(), CARD_INSTALLED_PICTURES, IsFolder);
    // The first folder that exists is final: if a picture in it fails, the later candidates are
    // not tried.
    if (!choice.folder.empty() && LoadTextureSet(choice.folder, problems))
        return true;
    // With a folder chosen, `problems` already holds LoadTextureSet's sentences, and the list is
    // added below them.
    if (choice.folder.empty())
        problems = "There is no Data folder with the card's pictures (Star1.tex, Star2.tex, Star3.tex, Pumaro.texa).";
    problems += "\nFolders looked in for the pictures:";
    for (const std::string& folder : choice.tried)
        problems += "\n" + folder;
    return false;
}
