// Writing the card's picture files from the tools.
#pragma once

#include <string>

#include "TextureFile.h"

// The largest picture card-tex makes for a card: what the OpenGL of today's
// phones holds (the card's page plays on them), though the card loads
// pictures up to PortableTextureSide elsewhere.
constexpr uint32_t PhoneTextureSide = 4096;

// Write a picture to path through a temporary file renamed into place, so
// nothing half-written is ever left under path and nothing but a regular
// file is ever replaced.
bool WriteTextureFile(const char* path, const TexturePicture& picture,
                      std::string* problem = nullptr);
