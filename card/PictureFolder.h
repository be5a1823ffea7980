// Where the card finds its pictures. Data/ in the working directory, as
// always; only when the working directory has no Data/ folder with the
// card's pictures, Data/ beside the program, then the folder an installed
// program keeps them in (relative to the program's folder; Linux installs
// only). A Data/ folder that holds none of the card's pictures (someone's
// Data/budget.csv) is passed over; the first folder that holds any of them
// is the one used: a folder with a bad picture is reported, never passed
// over for another folder's pictures. The shell asks the platform; the
// choice itself is made here.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct PictureFolderChoice {
    std::string folder;             // the folder to load from; empty when none exists
    std::vector<std::string> tried; // absolute paths in the order looked at, up to the one chosen
};

// What the shell's platform says about a path: whether it is a folder, and
// whether there is anything at all by that name (a file, a folder, a pipe,
// a link that leads nowhere: whatever the loader would report).
struct FolderLookup {
    std::function<bool(const std::string&)> isFolder;
    std::function<bool(const std::string&)> exists;
};

// The choice from the working directory, the program's full path (its
// folder separator, '/' or '\\', is used for every path made), the installed
// folder relative to the program's folder ("" for none) and the platform.
PictureFolderChoice ChoosePictureFolder(const std::string& workingDirectory, const std::string& programPath,
                                        const std::string& installedFolder, const FolderLookup& lookup);

// The choice for a card folder the person named (relative to the working
// directory, or absolute): its Data/ folder and no other, when it holds any
// of the card's pictures. Paths are written with '/'.
PictureFolderChoice ChooseCardFolder(const std::string& cardFolder, const std::string& workingDirectory,
                                     const FolderLookup& lookup);

// The problems of a start that found no pictures to draw with, for the one
// message: what is wrong (the loader's sentences, or that no folder exists),
// then the folders that were looked in.
std::string PictureFolderProblems(const PictureFolderChoice& choice, const std::string& loadProblems);
