// Which folder the card reads its pictures from, for the places a card is
// started from: the working directory's Data/ whenever it exists, otherwise
// Data/ beside the program, then the installed folder; every folder looked
// at named with its absolute path, on Linux and on Windows paths; and each
// picture's path written with the one separator its platform uses.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CardPictures.h"
#include "PictureFolder.h"

namespace {

struct FolderCase {
    const char* name;
    const char* workingDirectory;
    const char* programPath;
    const char* installedFolder;
    char separator;
    std::set<std::string> folders; // what exists ("Data" is the working directory's)
    const char* chosen;
    std::vector<std::string> tried;
};

const FolderCase FolderCases[] = {
    {"WorkingDirectoryFirstEvenWhenTheOthersExist", "/home/ann/card", "/usr/bin/newyear-card",
     "../share/newyear-card/Data", '/', {"Data", "/usr/bin/Data", "/usr/share/newyear-card/Data"}, "Data",
     {"/home/ann/card/Data"}},
    {"BesideTheProgramWhenTheWorkingDirectoryHasNone", "/", "/opt/card/newyear-card",
     "../share/newyear-card/Data", '/', {"/opt/card/Data", "/opt/share/newyear-card/Data"}, "/opt/card/Data",
     {"/Data", "/opt/card/Data"}},
    {"InstalledFolderLast", "/tmp", "/usr/bin/newyear-card", "../share/newyear-card/Data", '/',
     {"/usr/share/newyear-card/Data"}, "/usr/share/newyear-card/Data",
     {"/tmp/Data", "/usr/bin/Data", "/usr/share/newyear-card/Data"}},
    {"NoneExists", "/tmp", "/usr/local/bin/newyear-card", "../share/newyear-card/Data", '/', {}, "",
     {"/tmp/Data", "/usr/local/bin/Data", "/usr/local/share/newyear-card/Data"}},
    {"WorkingDirectoryIsTheProgramsFolderAndListedOnce", "/opt/card", "/opt/card/newyear-card",
     "../share/newyear-card/Data", '/', {}, "", {"/opt/card/Data", "/opt/share/newyear-card/Data"}},
    {"ProgramAtTheRoot", "/srv", "/newyear-card", "../share/newyear-card/Data", '/', {}, "",
     {"/srv/Data", "/Data", "/share/newyear-card/Data"}},
    {"WindowsPathsWithBackslashesAndNoInstalledFolder", "C:\\Users\\ann", "C:\\Cards\\newyear-card.exe", "", '\\',
     {"C:\\Cards\\Data"}, "C:\\Cards\\Data", {"C:\\Users\\ann\\Data", "C:\\Cards\\Data"}},
    {"WindowsDriveRootAsWorkingDirectory", "C:\\", "D:\\newyear-card.exe", "", '\\', {}, "",
     {"C:\\Data", "D:\\Data"}},
    {"WindowsTakesASlashAsWell", "C:\\Users\\ann", "C:/Cards/newyear-card.exe", "", '\\', {}, "",
     {"C:\\Users\\ann\\Data", "C:/Cards\\Data"}},
    // On Linux a backslash is part of a name, never a separator.
    {"ABackslashInALinuxName", "/home/ann", "/home/ann/cards\\2027/newyear-card", "", '/', {}, "",
     {"/home/ann/Data", "/home/ann/cards\\2027/Data"}},
};

TEST(PictureFolder, ChoosesTheFirstFolderThatExistsAndNamesEveryFolderLookedAt)
{
    for (const FolderCase& c : FolderCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        PicturePlaces places;
        places.workingDirectory = c.workingDirectory;
        places.programPath = c.programPath;
        places.installedFolder = c.installedFolder;
        places.separator = c.separator;
        places.isFolder = [&](const std::string& path) {
            asked.push_back(path);
            return c.folders.count(path) != 0;
        };
        const PictureFolderChoice choice = ChoosePictureFolder(places);
        EXPECT_EQ(choice.folder, c.chosen);
        EXPECT_EQ(choice.tried, c.tried);
        // A folder is used as soon as it exists: nothing after it is looked at.
        EXPECT_EQ(asked.size(), c.tried.size());
    }
}

TEST(PictureFolder, PicturePathsUseTheGivenSeparatorOnce)
{
    struct PathCase {
        const char* folder;
        char separator;
        const char* path;
    };
    const PathCase cases[] = {
        {"Data", '/', "Data/Star1.tex"},
        {"Data", '\\', "Data\\Star1.tex"},
        {"/opt/card/Data/", '/', "/opt/card/Data/Star1.tex"},
        {"C:\\Cards\\Data", '\\', "C:\\Cards\\Data\\Star1.tex"},
        {"C:\\Cards\\Data\\", '\\', "C:\\Cards\\Data\\Star1.tex"},
        // On Linux a backslash is part of a name, never a separator.
        {"odd\\", '/', "odd\\/Star1.tex"},
        {"", '\\', "Star1.tex"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(PicturePath(c.folder, "Star1.tex", c.separator), c.path) << c.folder;
}

} // namespace
