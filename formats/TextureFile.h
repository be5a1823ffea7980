// The card's headerless picture files: a little-endian 16-bit width and
// height, then width x height texels of 3 (RGB, .tex) or 4 (RGBA, .texa)
// bytes, bottom row first. Pure file handling; no graphics calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A picture as read from or written to a file. The texel block is exactly
// width * height * bytesPerTexel bytes, rows bottom first.
struct TexturePicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int bytesPerTexel = 0;
    std::unique_ptr<uint8_t[]> texels;

    // Size of the texel block in bytes.
    uint64_t TexelBytes() const { return uint64_t(width) * height * uint32_t(bytesPerTexel); }
};

// What a file's length and header say about it, before any texel is read.
struct TextureFileCheck {
    bool usable = false;
    bool measured = false;      // the file opened and its length is known
    uint64_t fileBytes = 0;     // actual length of the file
    uint32_t width = 0;         // from the header (0 when the header is short)
    uint32_t height = 0;
    uint64_t neededBytes = 0;   // header + texel block that the header asks for
    std::string problem;        // one sentence when not usable
};

// The largest side a picture may have when no OpenGL context says otherwise
// (what the tools check against): what most OpenGL drivers hold, Mesa's
// software renderer included. The card itself asks its context.
constexpr uint32_t PortableTextureSide = 16384;

// "RGB" for 3 bytes per texel, "RGBA" for 4.
const char* TextureVariantName(int bytesPerTexel);

// 1234567 -> "1,234,567".
std::string GroupDigits(uint64_t value);

// Judge a file of fileBytes bytes whose first bytes (headerBytes of them, up
// to four) are header. A picture wider or taller than largestSide is refused
// (OpenGL could not hold it). Makes no allocation for the texels.
TextureFileCheck CheckTextureHeader(const char* path, const uint8_t* header, size_t headerBytes,
                                    uint64_t fileBytes, int bytesPerTexel,
                                    uint32_t largestSide = PortableTextureSide);

// Parse a whole file image held in memory. On refusal returns false and puts
// the sentence in *problem (when given); picture is then left empty.
bool ParseTextureBytes(const char* path, const uint8_t* data, size_t size, int bytesPerTexel,
                       TexturePicture& picture, std::string* problem = nullptr);

// Read a picture file. Only a regular file (or a link to one) is read; a
// named pipe, device, socket or folder is refused without waiting on it. The
// file's length and the picture's size are checked before the texel block is
// allocated, so a damaged or absurd header can never make this allocate more
// than the file holds or OpenGL can take, nor read past its end. Bytes after
// the texel block are ignored. The file is closed when this returns.
bool ReadTextureFile(const char* path, int bytesPerTexel, TexturePicture& picture,
                     std::string* problem = nullptr, uint32_t largestSide = PortableTextureSide);

// Only look at a file's length and header (used by tools to explain a file).
TextureFileCheck InspectTextureFile(const char* path, int bytesPerTexel,
                                    uint32_t largestSide = PortableTextureSide);

// The 4-byte header of a picture's file; the texel block follows it as held.
// False (with a sentence naming path) when the picture does not fit the
// format. Writing the file is the tools' business.
bool TextureFileHeader(const char* path, const TexturePicture& picture, uint8_t header[4],
                       std::string* problem = nullptr);
