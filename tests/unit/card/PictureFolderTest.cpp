// Which folder the card reads its pictures from, for the places a card is
// started from: the working directory's Data/ whenever it holds any of the
// card's pictures, otherwise Data/ beside the program, then the installed
// folder, passing over a Data/ folder of something else; every folder
// looked at named with its absolute path, on Linux and on Windows paths; a
// card folder named by the person; and each picture's path written with
// the one separator its platform uses.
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
    std::set<std::string> folders; // folders with a picture of the card ("Data" is the working directory's)
    const char* chosen;
    std::vector<std::string> tried;
    std::set<std::string> otherFolders = {}; // folders that hold none of the card's pictures
};

// A folder of the card holds Star3.tex alone: any one of its pictures, good
// or bad, makes it the card's.
FolderLookup LookupOf(const std::set<std::string>& folders, const std::set<std::string>& otherFolders,
                      std::vector<std::string>* asked = nullptr)
{
    return {[=](const std::string& path) {
                if (asked)
                    asked->push_back(path);
                return folders.count(path) != 0 || otherFolders.count(path) != 0;
            },
            [=](const std::string& path) {
                for (const std::string& folder : folders)
                    for (const char* separator : {"/", "\\"})
                        if (path == folder + separator + "Star3.tex")
                            return true;
                // Whatever the other folders hold, it is none of the pictures.
                return false;
            }};
}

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
    {"AnUnrelatedDataFolderInTheWorkingDirectoryIsPassedOver", "/home/ann", "/usr/bin/newyear-card",
     "../share/newyear-card/Data", '/', {"/usr/share/newyear-card/Data"}, "/usr/share/newyear-card/Data",
     {"/home/ann/Data", "/usr/bin/Data", "/usr/share/newyear-card/Data"}, {"Data"}},
    {"UnrelatedDataFoldersEverywhereAreAllNamed", "/home/ann", "/opt/card/bin/newyear-card",
     "../share/newyear-card/Data", '/', {}, "",
     {"/home/ann/Data", "/opt/card/bin/Data", "/opt/card/share/newyear-card/Data"},
     {"Data", "/opt/card/bin/Data", "/opt/card/share/newyear-card/Data"}},
    {"WindowsUnrelatedDataInTheStartInFolder", "C:\\Users\\ann", "C:\\Cards\\newyear-card.exe", "", '\\',
     {"C:\\Cards\\Data"}, "C:\\Cards\\Data", {"C:\\Users\\ann\\Data", "C:\\Cards\\Data"}, {"Data"}},
    {"WindowsTakesASlashAsWell", "C:\\Users\\ann", "C:/Cards/newyear-card.exe", "", '\\', {}, "",
     {"C:\\Users\\ann\\Data", "C:/Cards\\Data"}},
    // On Linux a backslash is part of a name, never a separator.
    {"ABackslashInALinuxName", "/home/ann", "/home/ann/cards\\2027/newyear-card", "", '/', {}, "",
     {"/home/ann/Data", "/home/ann/cards\\2027/Data"}},
};

TEST(PictureFolder, ChoosesTheFirstFolderWithThePicturesAndNamesEveryFolderLookedAt)
{
    for (const FolderCase& c : FolderCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        PicturePlaces places;
        places.workingDirectory = c.workingDirectory;
        places.programPath = c.programPath;
        places.installedFolder = c.installedFolder;
        places.separator = c.separator;
        places.lookup = LookupOf(c.folders, c.otherFolders, &asked);
        const PictureFolderChoice choice = ChoosePictureFolder(places);
        EXPECT_EQ(choice.folder, c.chosen);
        EXPECT_EQ(choice.tried, c.tried);
        // A folder is used as soon as it holds a picture: nothing after it is looked at.
        EXPECT_EQ(asked.size(), c.tried.size());
    }
}

TEST(PictureFolder, ANamedCardFolderGivesItsDataFolderAlone)
{
    struct CardFolderCase {
        const char* cardFolder;
        std::set<std::string> folders;
        const char* chosen;
        const char* tried;
    };
    const CardFolderCase cases[] = {
        {"my-card", {"/home/ann/my-card/Data"}, "/home/ann/my-card/Data", "/home/ann/my-card/Data"},
        {"/srv/cards/anna/", {"/srv/cards/anna/Data"}, "/srv/cards/anna/Data", "/srv/cards/anna/Data"},
        // Never the pictures of another folder, even where there are some.
        {"empty-card", {"Data", "/home/ann/Data"}, "", "/home/ann/empty-card/Data"},
    };
    for (const CardFolderCase& c : cases) {
        SCOPED_TRACE(c.cardFolder);
        PicturePlaces places;
        places.workingDirectory = "/home/ann";
        places.programPath = "/usr/bin/newyear-card";
        places.installedFolder = "../share/newyear-card/Data";
        places.cardFolder = c.cardFolder;
        places.lookup = LookupOf(c.folders, {"/home/ann/empty-card/Data"});
        const PictureFolderChoice choice = ChoosePictureFolder(places);
        EXPECT_EQ(choice.folder, c.chosen);
        EXPECT_EQ(choice.tried, std::vector<std::string>{c.tried});
    }
}

TEST(PictureFolder, TheMessageForNoFolderListsEveryFolderLookedIn)
{
    PictureFolderChoice choice;
    choice.tried = {"/home/ann/Data", "/usr/bin/Data", "/usr/share/newyear-card/Data"};
    EXPECT_EQ(PictureFolderProblems(choice, ""),
              "There is no Data folder with the card's pictures (Star1.tex, Star2.tex, Star3.tex, Pumaro.texa).\n"
              "Folders looked in for the pictures:\n/home/ann/Data\n/usr/bin/Data\n/usr/share/newyear-card/Data");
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
