// Reading and writing the card's picture files. Every refusal is explained in
// one plain sentence that names the file, for the start-up's message box and
// for the picture tool.
#include "TextureFile.h"

#include "RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr size_t HeaderBytes = 4;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string LoadPrefix(const char* path)
{
    return std::string("Could not load \"") + path + "\": ";
}

std::string Bytes(uint64_t count)
{
    return GroupDigits(count) + (count == 1 ? " byte" : " bytes");
}

std::string OpenProblem(const char* path, const ReadableFile& opened)
{
    if (opened.kind)
        return LoadPrefix(path) + "it is " + opened.kind + ", not a file.";
    if (opened.error == ENOENT)
        return LoadPrefix(path) + "the file is missing.";
    return LoadPrefix(path) + "the file could not be opened (" + std::strerror(opened.error) + ").";
}

std::string ReadProblem(const char* path)
{
    return LoadPrefix(path) + "the file could not be read.";
}

void Fail(std::string* problem, std::string sentence)
{
    if (problem)
        *problem = std::move(sentence);
}

bool SupportedTexelSize(int bytesPerTexel)
{
    return bytesPerTexel == 3 || bytesPerTexel == 4;
}

} // namespace

const char* TextureVariantName(int bytesPerTexel)
{
    return bytesPerTexel == 4 ? "RGBA" : "RGB";
}

std::string GroupDigits(uint64_t value)
{
    std::string digits = std::to_string(value);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    const size_t lead = digits.size() % 3;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i % 3) == lead)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

TextureFileCheck CheckTextureHeader(const char* path, const uint8_t* header, size_t headerBytes,
                                    uint64_t fileBytes, int bytesPerTexel, uint32_t largestSide)
{
    TextureFileCheck check;
    check.measured = true;
    check.fileBytes = fileBytes;
    if (!SupportedTexelSize(bytesPerTexel)) {
        check.problem = LoadPrefix(path) + "a picture has 3 or 4 bytes per texel, not " +
                        std::to_string(bytesPerTexel) + ".";
        return check;
    }
    if (headerBytes < HeaderBytes || fileBytes < HeaderBytes) {
        const uint64_t have = fileBytes < headerBytes ? fileBytes : headerBytes;
        check.problem = LoadPrefix(path) + "the file is " + Bytes(have) +
                        ", too short to hold the 4-byte header.";
        return check;
    }
    // Both fields are unsigned: 00 80 is a width of 32768.
    check.width = uint32_t(header[0]) | (uint32_t(header[1]) << 8);
    check.height = uint32_t(header[2]) | (uint32_t(header[3]) << 8);
    const std::string size = std::to_string(check.width) + " x " + std::to_string(check.height);
    check.neededBytes =
        HeaderBytes + uint64_t(check.width) * check.height * uint32_t(bytesPerTexel);
    if (check.width == 0 || check.height == 0) {
        check.problem = LoadPrefix(path) + "the header says the picture is " + size +
                        ", but width and height must both be at least 1.";
        return check;
    }
    if (fileBytes < check.neededBytes) {
        // A photo copied in under a picture's name: its signature, read as a
        // size, asks for far more than the file holds.
        const char* photo = header[0] == 0x89 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G' ? "PNG"
                            : header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF           ? "JPEG"
                                                                                                      : nullptr;
        if (photo) {
            check.problem = LoadPrefix(path) + "the file is a " + photo +
                            " picture, not one in the card's own format: convert it with card-tex from-png.";
            return check;
        }
        check.problem = LoadPrefix(path) + "the file is " + Bytes(fileBytes) + " but a " + size +
                        " " + TextureVariantName(bytesPerTexel) + " picture needs " +
                        GroupDigits(check.neededBytes) + ".";
        return check;
    }
    if (check.width > largestSide || check.height > largestSide) {
        const std::string side = std::to_string(largestSide);
        check.problem = LoadPrefix(path) + "the picture is " + size + ", larger than the " + side +
                        " x " + side + " that OpenGL can hold.";
        return check;
    }
    check.usable = true;
    return check;
}

namespace {

// Allocate the texel block the check asked for; the check has already made
// sure the file holds that many bytes, so the size is bounded by the file.
bool AllocateTexels(const char* path, const TextureFileCheck& check, int bytesPerTexel,
                    TexturePicture& picture, std::string* problem)
{
    const uint64_t texelBytes = check.neededBytes - HeaderBytes;
    uint8_t* block = nullptr;
    if (texelBytes <= SIZE_MAX)
        block = new (std::nothrow) uint8_t[static_cast<size_t>(texelBytes)];
    if (!block) {
        Fail(problem, LoadPrefix(path) + "there is not enough memory for a " +
                          std::to_string(check.width) + " x " + std::to_string(check.height) +
                          " " + TextureVariantName(bytesPerTexel) + " picture (" +
                          Bytes(texelBytes) + ").");
        return false;
    }
    picture.texels.reset(block);
    picture.width = check.width;
    picture.height = check.height;
    picture.bytesPerTexel = bytesPerTexel;
    return true;
}

} // namespace

bool ParseTextureBytes(const char* path, const uint8_t* data, size_t size, int bytesPerTexel,
                       TexturePicture& picture, std::string* problem)
{
    picture = TexturePicture();
    const TextureFileCheck check = CheckTextureHeader(
        path, data, size < HeaderBytes ? size : HeaderBytes, size, bytesPerTexel);
    if (!check.usable) {
        Fail(problem, check.problem);
        return false;
    }
    if (!AllocateTexels(path, check, bytesPerTexel, picture, problem))
        return false;
    std::memcpy(picture.texels.get(), data + HeaderBytes, static_cast<size_t>(picture.TexelBytes()));
    return true;
}

namespace {

// Open a picture file and read its header: a usable check leaves the file
// positioned at the texel block.
TextureFileCheck OpenAndCheck(const char* path, int bytesPerTexel, uint32_t largestSide,
                              FileHandle& file)
{
    TextureFileCheck check;
    const ReadableFile opened = OpenReadableFile(path);
    if (!opened.file) {
        check.problem = OpenProblem(path, opened);
        return check;
    }
    file.reset(opened.file);
    uint8_t header[HeaderBytes] = {};
    const size_t got = std::fread(header, 1, HeaderBytes, file.get());
    if (got < HeaderBytes && std::ferror(file.get())) {
        check.problem = ReadProblem(path);
        return check;
    }
    return CheckTextureHeader(path, header, got, opened.length, bytesPerTexel, largestSide);
}

} // namespace

bool ReadTextureFile(const char* path, int bytesPerTexel, TexturePicture& picture,
                     std::string* problem, uint32_t largestSide)
{
    picture = TexturePicture();
    FileHandle file;
    const TextureFileCheck check = OpenAndCheck(path, bytesPerTexel, largestSide, file);
    if (!check.usable) {
        Fail(problem, check.problem);
        return false;
    }
    TexturePicture loaded;
    if (!AllocateTexels(path, check, bytesPerTexel, loaded, problem))
        return false;
    // One read of exactly the texel block; anything after it stays unread.
    const size_t texelBytes = static_cast<size_t>(loaded.TexelBytes());
    if (std::fread(loaded.texels.get(), 1, texelBytes, file.get()) != texelBytes) {
        // The file shrank or failed between measuring and reading.
        Fail(problem, LoadPrefix(path) + "the file could not be read in full.");
        return false;
    }
    file.reset();
    picture = std::move(loaded);
    return true;
}

TextureFileCheck InspectTextureFile(const char* path, int bytesPerTexel, uint32_t largestSide)
{
    FileHandle file;
    return OpenAndCheck(path, bytesPerTexel, largestSide, file);
}

bool TextureFileHeader(const char* path, const TexturePicture& picture, uint8_t header[4],
                       std::string* problem)
{
    const std::string prefix = std::string("Could not write \"") + path + "\": ";
    if (!SupportedTexelSize(picture.bytesPerTexel) || !picture.texels) {
        Fail(problem, prefix + "there is no picture to write.");
        return false;
    }
    if (picture.width == 0 || picture.height == 0 || picture.width > 65535 ||
        picture.height > 65535) {
        Fail(problem, prefix + "a picture of " + std::to_string(picture.width) + " x " +
                          std::to_string(picture.height) +
                          " does not fit the format (1 to 65535 each way).");
        return false;
    }
    header[0] = uint8_t(picture.width & 0xFF);
    header[1] = uint8_t(picture.width >> 8);
    header[2] = uint8_t(picture.height & 0xFF);
    header[3] = uint8_t(picture.height >> 8);
    return true;
}
