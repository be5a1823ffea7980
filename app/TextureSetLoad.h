// Loading and deleting the card's four pictures as one set. Every file is
// tried before anything is reported, so one message can name every problem.
#pragma once

#include <string>

// Loads folder/Star1.tex, Star2.tex, Star3.tex (RGB) and folder/Pumaro.texa
// (RGBA) into Textures, in that order; the program passes "Data", a folder
// relative to its working directory. Returns false when any of them could
// not be used; `problems` then holds one sentence per bad file, one a line,
// each naming the file as folder/name. The names that did load stay in
// Textures so that DeleteTextureSet frees them.
bool LoadTextureSet(const std::string& folder, std::string& problems);

// Deletes the loaded names: sprite first, then star1, star2, star3.
void DeleteTextureSet();
