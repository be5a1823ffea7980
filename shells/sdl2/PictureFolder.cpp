// Where the program stands and where it is, and the card folder named on
// the command line, for the card's start from its picture folder
// (card/PictureFolder.h).
#include "Shell.h"

#include <unistd.h>

#include <cerrno>

#include "RegularFile.h"

#ifndef CARD_INSTALLED_PICTURES
#error "CARD_INSTALLED_PICTURES must name the installed picture folder relative to the program (or be empty)"
#endif

namespace {

// Both grow their buffer until the whole path fits; "" when there is none.
std::string WorkingDirectory()
{
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::string here(size, '\0');
        if (getcwd(&here[0], size)) {
            here.resize(here.find('\0'));
            return here;
        }
        if (errno != ERANGE)
            return {};
    }
    return {};
}

std::string ProgramPath()
{
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::string path(size, '\0');
        const ssize_t length = readlink("/proc/self/exe", &path[0], size);
        if (length <= 0)
            return {};
        if (size_t(length) < size) {
            path.resize(size_t(length));
            return path;
        }
    }
    return {};
}

} // namespace

PicturePlaces FindPicturePlaces(const std::string& cardFolder)
{
    PicturePlaces places;
    places.workingDirectory = WorkingDirectory();
    places.programPath = ProgramPath();
    places.installedFolder = CARD_INSTALLED_PICTURES;
    places.cardFolder = cardFolder;
    places.lookup = {IsFolderPath, AnythingAtPath};
    return places;
}
