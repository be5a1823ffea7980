// Loading and deleting the card's pictures as one set. Every file is tried
// before anything is reported, so one message can name every problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "CardPictureTable.h"
#include "Texture.h"

// folder, separator, name: with one separator between them even when the
// folder ends in '/' or in `separator` already.
std::string PicturePath(const std::string& folder, const char* name, char separator = '/');

// Loads every picture of the table from folder into textures, in the
// table's order. False when any of them could not be used; `problems` then
// holds one sentence per bad file, one a line, each naming the file as
// folder/name (joined with `separator`). The names that did load stay in
// textures so that DeleteTextureSet frees them.
bool LoadTextureSet(const std::string& folder, TextureSet& textures, std::string& problems, char separator = '/');

// A picture file's bytes held in the program itself, one per row of the
// table; no bytes: the card has no such picture (only an optional one may
// be missing).
struct PictureBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// LoadTextureSet from those bytes instead of a folder; a problem names the
// picture by its file name alone.
bool LoadTextureSetFromBytes(const PictureBytes (&pictures)[CardPictureCount], TextureSet& textures,
                             std::string& problems);

// Deletes the loaded names: sprite first, then the stars in order.
void DeleteTextureSet(TextureSet& textures);
