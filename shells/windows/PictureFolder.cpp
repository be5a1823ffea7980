// What Windows says about where the card may find its pictures (working
// directory, program path, attributes), with its backslash. The zip keeps
// Data/ beside the .exe, so there is no installed folder to look in.
#include "Shell.h"

namespace {

std::string WorkingDirectory()
{
    std::string here(GetCurrentDirectoryA(0, nullptr), '\0');
    const DWORD length = here.empty() ? 0 : GetCurrentDirectoryA(DWORD(here.size()), &here[0]);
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
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

PicturePlaces FindPicturePlaces()
{
    PicturePlaces places;
    places.workingDirectory = WorkingDirectory();
    places.programPath = ProgramPath();
    places.separator = '\\';
    places.isFolder = IsFolder;
    return places;
}
