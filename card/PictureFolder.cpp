// Choosing the picture folder from what the shell found out about the
// working directory, the program's own path or the card folder named, and
// the card's start from it.
#include "PictureFolder.h"

#include "Card.h"
#include "CardPictureTable.h"

namespace {

// The characters that separate folders: '/' and the platform's own.
std::string Separators(char separator) { return {'/', separator}; }

std::string Join(const std::string& folder, const std::string& name, char separator)
{
    if (!folder.empty() && Separators(separator).find(folder.back()) != std::string::npos)
        return folder + name;
    return folder + separator + name;
}

// folder + relative, with each leading ".." taking off one folder of `folder`.
std::string Resolve(std::string folder, const std::string& relative, char separator)
{
    size_t at = 0;
    while (relative.compare(at, 3, "../") == 0) {
        const size_t last = folder.find_last_of(Separators(separator));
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

// A card folder the person named: its Data/ folder and no other.
PictureFolderChoice ChooseCardFolder(const PicturePlaces& places)
{
    const char separator = places.separator;
    PictureFolderChoice choice;
    const std::string& cardFolder = places.cardFolder;
    const bool relative = cardFolder[0] != '/' && Separators(separator).find(cardFolder[0]) == std::string::npos &&
                          !(cardFolder.size() > 1 && cardFolder[1] == ':') && !places.workingDirectory.empty();
    const std::string folder =
        Join(relative ? Join(places.workingDirectory, cardFolder, separator) : cardFolder, "Data", separator);
    choice.tried.push_back(folder);
    if (HoldsCardPictures(folder, separator, places.lookup))
        choice.folder = folder;
    return choice;
}

} // namespace

PictureFolderChoice ChoosePictureFolder(const PicturePlaces& places)
{
    if (!places.cardFolder.empty())
        return ChooseCardFolder(places);
    const char separator = places.separator;
    PictureFolderChoice choice;
    const size_t last = places.programPath.find_last_of(Separators(separator));

    // As always: Data relative to the working directory, named relatively so
    // that a bad picture is reported as Data/<name>.
    choice.tried.push_back(Join(places.workingDirectory, "Data", separator));
    if (HoldsCardPictures("Data", separator, places.lookup)) {
        choice.folder = "Data";
        return choice;
    }
    if (last == std::string::npos)
        return choice;
    const std::string programFolder = places.programPath.substr(0, last == 0 ? 1 : last);
    std::vector<std::string> elsewhere = {Join(programFolder, "Data", separator)};
    if (!places.installedFolder.empty())
        elsewhere.push_back(Resolve(programFolder, places.installedFolder, separator));
    for (const std::string& folder : elsewhere) {
        bool seen = false;
        for (const std::string& t : choice.tried)
            seen = seen || t == folder;
        if (seen)
            continue;
        choice.tried.push_back(folder);
        if (HoldsCardPictures(folder, separator, places.lookup)) {
            choice.folder = folder;
            return choice;
        }
    }
    return choice;
}

std::string PictureFolderProblems(const PictureFolderChoice& choice, const std::string& loadProblems)
{
    std::string problems = loadProblems;
    // No folder means nothing was loaded, so this sentence replaces `loadProblems`.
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

bool StartCardFromPictureFolder(Card& card, const PicturePlaces& places, std::string& problems, std::string* folder)
{
    const PictureFolderChoice choice = ChoosePictureFolder(places);
    std::string loadProblems;
    if (!choice.folder.empty() && StartCard(card, choice.folder, loadProblems, places.separator)) {
        if (folder)
            *folder = choice.folder;
        return true;
    }
    problems = PictureFolderProblems(choice, loadProblems);
    return false;
}
