// Where the card finds its pictures. Data/ in the working directory, as
// always; only when the working directory has no Data/ folder at all, Data/
// beside the program, then the folder an installed program keeps them in
// (relative to the program's folder; Linux installs only). The first folder
// that exists is the one used: a folder with a bad picture is reported, never
// passed over for another folder's pictures. The shell asks the platform;
// the choice itself is made here.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct PictureFolderChoice {
    std::string folder;             // the folder to load from; empty when none exists
    std::vector<std::string> tried; // absolute paths in the order looked at, up to the one chosen
};

// The choice from the working directory, the program's full path (its
// folder separator, '/' or '\\', is used for every path made), the installed
// folder relative to the program's folder ("" for none) and a folder test.
PictureFolderChoice ChoosePictureFolder(const std::string& workingDirectory, const std::string& programPath,
                                        const std::string& installedFolder,
                                        const std::function<bool(const std::string&)>& isFolder);

// The problems of a start that found no pictures to draw with, for the one
// message: what is wrong (the loader's sentences, or that no folder exists),
// then the folders that were looked in.
std::string PictureFolderProblems(const PictureFolderChoice& choice, const std::string& loadProblems);
