// JPEG reading for the picture tool, through libjpeg(-turbo), upright: a
// photo's EXIF orientation is applied, so a portrait photo stays portrait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "PngFile.h"

// True when the first bytes of the file are a JPEG's start-of-image marker.
bool LooksLikeJpeg(const uint8_t* bytes, size_t count);

// The orientation (1 to 8, as EXIF numbers them) in the body of an APP1
// marker ("Exif\0\0" and a TIFF block); 1 when there is none or it is damaged.
int ExifOrientation(const uint8_t* app1, size_t size);

struct JpegSize {
    uint32_t width = 0, height = 0; // as stored, before orientation
    int orientation = 1;
};

// Read a JPEG whole as 8-bit RGBA (opaque), rows top first, turned upright.
// reduceTo (when not 0): the picture may be decoded at 1/2, 1/4 or 1/8 of
// its size while its smaller side stays at least reduceTo, which is how a
// large photo is made small without holding it whole at full size.
// largestTexels (when not 0): a picture that would decode to more texels is
// refused before it is decoded. *stored (when given) receives the file's
// own size and orientation. Only a regular file is opened; a refusal is one
// sentence "Could not read "PATH": ...".
bool ReadJpeg(const char* path, RgbaImage& image, std::string* problem, uint32_t reduceTo = 0,
              uint64_t largestTexels = 0, JpegSize* stored = nullptr);
