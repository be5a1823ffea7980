// JPEG reading for the picture tool, through libjpeg(-turbo), upright: a
// photo's EXIF orientation is applied, so a portrait photo stays portrait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The limits on what a header may make the reader spend. A progressive JPEG
// is kept whole as coefficients, at its full size, however small the
// picture made from it: one that needs more than JpegMaxProgressiveBytes
// for them is refused (a 40-megapixel photo in full colour resolution needs
// 240 MB). So is a JPEG of more than JpegMaxScans scans.
constexpr uint64_t JpegMaxProgressiveBytes = 256000000;
constexpr unsigned JpegMaxScans = 100;

// True when the first bytes of the file are a JPEG's start-of-image marker.
bool LooksLikeJpeg(const uint8_t* bytes, size_t count);

// The orientation (1 to 8, as EXIF numbers them) in the body of an APP1
// marker ("Exif\0\0" and a TIFF block); 1 when there is none or it is damaged.
int ExifOrientation(const uint8_t* app1, size_t size);

// Reads a JPEG one row at a time as opaque 8-bit RGBA, top first, turned
// upright. Open reads only the header, so the size is known before any
// texel is decoded. A photo stored upright (or only mirrored) is decoded
// row by row; one stored on its side or upside down is decoded whole on
// the first row asked for, since its first upright row is its last or its
// first column. Only a regular file is opened. Every refusal is one
// sentence naming the file: "Could not read "PATH": ...".
class JpegReader {
public:
    JpegReader();
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // Open the file and read its header. reduceTo (when not 0): the picture
    // is decoded at 1/2, 1/4 or 1/8 of its size while its smaller side stays
    // at least reduceTo, which is how a large photo is made small cheaply.
    bool Open(const char* path, uint32_t reduceTo, std::string* problem);

    uint32_t Width() const;  // upright, as decoded
    uint32_t Height() const;
    uint32_t StoredWidth() const; // the file's own size, before orientation and reduction
    uint32_t StoredHeight() const;
    int Orientation() const;

    // The next row, top first, into Width() * 4 bytes.
    bool NextRow(uint8_t* rgba, std::string* problem);

    struct State;

private:
    std::unique_ptr<State> state_;
};
