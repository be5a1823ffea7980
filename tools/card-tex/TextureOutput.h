// Writing the card's picture files from the tools.
#pragma once

#include <string>

#include "TextureFile.h"

// Write a picture to path through a temporary file renamed into place, so
// nothing half-written is ever left under path and nothing but a regular
// file is ever replaced.
bool WriteTextureFile(const char* path, const TexturePicture& picture,
                      std::string* problem = nullptr);
