// PNG reading and writing for the tools, through libpng's full reader
// (every colour type and bit depth, Adam7 interlacing) and its simplified
// writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// What a PNG's chunk headers may make the reader hold. Chunks the picture
// does not need (texts, colour profiles, EXIF) are skipped unread; these
// bound the rest: one chunk of at most PngMaxChunkBytes and at most
// PngMaxChunks of them (the texels are streamed, not held as a chunk).
constexpr uint32_t PngMaxChunkBytes = 16000000;
constexpr uint32_t PngMaxChunks = 1000;

// 8-bit RGBA, not premultiplied, rows top first as in the PNG.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Reads a PNG one row at a time as 8-bit RGBA, so a large picture need not
// be held whole. An interlaced PNG has to be assembled from its seven passes
// before its first row is known, so it is held whole inside the reader.
// Only a regular file is opened. Every refusal is one sentence naming the
// file: "Could not read "PATH": ...".
class PngReader {
public:
    PngReader();
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Open the file and read the header.
    bool Open(const char* path, std::string* problem);

    uint32_t Width() const;
    uint32_t Height() const;
    bool Interlaced() const;

    // The next row, top first, into width * 4 bytes.
    bool NextRow(uint8_t* rgba, std::string* problem);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// True when the first bytes of the file are a PNG signature.
bool LooksLikePng(const uint8_t* bytes, size_t count);

// Reads any PNG (palette, grey, grey+alpha, RGB, RGBA, 1 to 16 bits, with or
// without a transparency chunk, interlaced or not) whole as 8-bit RGBA.
bool ReadPng(const char* path, RgbaImage& image, std::string* problem);

// Writes rows top first with 3 (RGB) or 4 (RGBA) channels, through a
// SafeOutput: nothing half-written is left and only a regular file is replaced.
bool WritePng(const char* path, uint32_t width, uint32_t height, int channels,
              const uint8_t* rows, std::string* problem);
