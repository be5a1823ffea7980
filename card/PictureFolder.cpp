// Choosing the picture folder from what the shell found out about the
// working directory and the program's own path.
#include "PictureFolder.h"

#include "CardPictureTable.h"

namespace {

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

// A folder with any of the pictures every card has, good or bad: the card's
// own folder. One with none of them belongs to something else.
bool HoldsCardPictures(const std::string& folder, char separator, const FolderLookup& lookup)
{
    if (!lookup.isFolder(folder))
        return false;
    for (const CardPicture& picture : CardPictures)
        if (!picture.optional && lookup.exists(Join(folder, picture.file, separator)))
            return true;
    return false;
}

} // namespace

PictureFolderChoice ChoosePictureFolder(const std::string& workingDirectory, const std::string& programPath,
                                        const std::string& installedFolder, const FolderLookup& lookup)
{
    PictureFolderChoice choice;
    const size_t last = programPath.find_last_of("/\\");
    const char separator = last == std::string::npos ? '/' : programPath[last];

    // As always: Data relative to the working directory, named relatively so
    // that a bad picture is reported as Data/<name>.
    choice.tried.push_back(Join(workingDirectory, "Data", separator));
    if (HoldsCardPictures("Data", separator, lookup)) {
        choice.folder = "Data";
        return choice;
    }
    if (last == std::string::npos)
        return choice;
    const std::string programFolder = programPath.substr(0, last == 0 ? 1 : last);
    std::vector<std::string> elsewhere = {Join(programFolder, "Data", separator)};
    if (!installedFolder.empty())
        elsewhere.push_back(Resolve(programFolder, installedFolder, separator));
    for (const std::string& folder : elsewhere) {
        bool seen = false;
        for (const std::string& t : choice.tried)
            seen = seen || t == folder;
        if (seen)
            continue;
        choice.tried.push_back(folder);
        if (HoldsCardPictures(folder, separator, lookup)) {
            choice.folder = folder;
            return choice;
        }
    }
    return choice;
}

PictureFolderChoice ChooseCardFolder(const std::string& cardFolder, const std::string& workingDirectory,
                                     const FolderLookup& lookup)
{
    PictureFolderChoice choice;
    const bool relative = !cardFolder.empty() && cardFolder[0] != '/' && !workingDirectory.empty();
    const std::string folder = Join(relative ? Join(workingDirectory, cardFolder, '/') : cardFolder, "Data", '/');
    choice.tried.push_back(folder);
    if (HoldsCardPictures(folder, '/', lookup))
        choice.folder = folder;
    return choice;
}

std::string PictureFolderProblems(const PictureFolderChoice& choice, const std::string& loadProblems)
{
    std::string problems = loadProblems;
    if (choice.folder.empty()) {
        problems = "There is no Data folder with the card's pictures (";
        bool first = true;
        for (const CardPicture& picture : CardPictures) {
            if (picture.optional)
                continue;
            problems += std::string(first ? "" : ", ") + picture.file;
            first = false;
        }
        problems += ").";
    }
    problems += "\nFolders looked in for the pictures:";
    for (const std::string& folder : choice.tried)
        problems += "\n" + folder;
    return problems;
}
