// Turns the card's picture files into mipmapped OpenGL textures, and binds and
// deletes them by name. The card keeps its four names in a TextureSet.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A picture's size in texels, as its file gives it.
struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The texture names of the card, in the order they are loaded.
struct TextureSet {
    GLuint star1 = 0;
    GLuint star2 = 0;
    GLuint star3 = 0;
    GLuint sprite = 0;
    GLuint greeting = 0;  // 0: the card has no greeting
    PictureSize greetingSize;
};

// Load a .tex (RGB) or .texa (RGBA) file into a new texture with its whole
// mipmap chain; the new texture is left bound to GL_TEXTURE_2D. The caller
// picks the loader; the path's extension is never looked at. A file that
// cannot be used gives 0, no texture is made, and *problem (when given)
// receives one sentence naming the file and what is wrong with it.
// The rendering context must be current.
GLuint LoadTextureRGB(const char* path, std::string* problem = nullptr);
GLuint LoadTextureRGBA(const char* path, std::string* problem = nullptr, PictureSize* size = nullptr);

// The same from a whole picture file held in memory (the pictures a program
// carries inside itself); `name` stands for the file in the sentence.
GLuint LoadTextureBytes(const char* name, const uint8_t* data, size_t bytes, bool rgba,
                        std::string* problem = nullptr, PictureSize* size = nullptr);

void BindTexture(GLuint name);
void DeleteTexture(GLuint name);
