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

struct Card;

// What a shell finds out from its platform before the card starts; the
// choice of the folder and the start itself are the card's.
struct PicturePlaces {
    std::string workingDirectory;
    std::string programPath;     // the program's full path; "" when unknown
    std::string installedFolder; // relative to the program's folder; "" for none
    // The platform's folder separator: every path the card makes, loads and
    // shows is written with it ('/' always separates as well).
    char separator = '/';
    std::function<bool(const std::string&)> isFolder;
};

struct PictureFolderChoice {
    std::string folder;             // the folder to load from; empty when none exists
    std::vector<std::string> tried; // absolute paths in the order looked at, up to the one chosen
};

PictureFolderChoice ChoosePictureFolder(const PicturePlaces& places);

// The problems of a start that found no pictures to draw with, for the one
// message: what is wrong (the loader's sentences, or that no folder exists),
// then the folders that were looked in.
std::string PictureFolderProblems(const PictureFolderChoice& choice, const std::string& loadProblems);

// The start every program makes: chooses the folder, starts the card from
// it (StartCard, with the places' separator) and, when there is nothing to
// draw with, gives every problem and the folders looked in. The rendering
// context must be current. `folder`, when given, is set to the folder the
// card started from (for RestoreCardGraphics).
bool StartCardFromPictureFolder(Card& card, const PicturePlaces& places, std::string& problems,
                                std::string* folder = nullptr);
