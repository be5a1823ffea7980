// One row of the card's picture table: the file in the card's folder, its
// texels, the texture of the card it becomes and what it shows. The rows
// themselves are made from card/pictures.txt (CardPictureTable.h).
#pragma once

#include "Texture.h"

enum class TexelKind { Rgb, Rgba };

struct CardPicture {
    const char* file;              // "Star1.tex", relative to the picture folder
    TexelKind kind;
    GLuint TextureSet::*texture;   // where its texture name is kept
    bool optional;                 // a card without this file is whole
    const char* use;               // "the far star layer and the firework sparks"
};
