// Where the card finds its pictures. Data/ in the working directory, as
// always; only when the working directory has no Data/ folder with the
// card's pictures, Data/ beside the program, then the folder an installed
// program keeps them in (relative to the program's folder; Linux installs
// only). A Data/ folder that holds none of the card's pictures (someone's
// Data/budget.csv) is passed over; the first folder that holds any of them
// is the one used: a folder with a bad picture is reported, never passed
// over for another folder's pictures. A card folder the person named is
// looked in alone. The shell asks the platform; the choice itself is made
// here.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Card;

// What the shell's platform says about a path: whether it is a folder, and
// whether there is anything at all by that name (a file, a folder, a pipe,
// a link that leads nowhere: whatever the loader would report).
struct FolderLookup {
    std::function<bool(const std::string&)> isFolder;
    std::function<bool(const std::string&)> exists;
};

// What a shell finds out from its platform before the card starts; the
// choice of the folder and the start itself are the card's.
struct PicturePlaces {
    std::string workingDirectory;
    std::string programPath;     // the program's full path; "" when unknown
    std::string installedFolder; // relative to the program's folder; "" for none
    // A card folder the person named (relative to the working directory, or
    // absolute): its Data/ folder and no other. "" for the usual places.
    std::string cardFolder;
    // The platform's folder separator: every path the card makes, loads and
    // shows is written with it ('/' always separates as well).
    char separator = '/';
    FolderLookup lookup;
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
