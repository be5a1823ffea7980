// Fuzz target for the picture file parser: any bytes, as RGB and as RGBA,
// from memory and from a file. A refusal comes with its sentence, an accepted
// file holds exactly the texels after the header, and both readings agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TextureFile.h"

namespace {

// Ends in abort, which libFuzzer reports as a crash on the current input; since it never returns,
// code after a failed check can rely on that check.
[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "texture parser invariant broken: %s\n", what);
    std::abort();
}

// Built once, on the first call, so writing, reading, inspecting and removing all name the same
// file.
const std::string& ScratchPath()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        if (!dir || !*dir)
            dir = std::getenv("TEMP"); // Windows
        return std::string(dir && *dir ? dir : "/tmp") + "/card-fuzz-" +
               std::to_string(reinterpret_cast<uintptr_t>(&Broken) ^ uintptr_t(std::rand())) + ".tex";
    }();
    return path;
}

void Check(const uint8_t* data, size_t size, int bytesPerTexel, bool viaFile)
{
    TexturePicture fromMemory;
    std::string memoryProblem;
    const bool parsed = ParseTextureBytes("fuzz.tex", data, size, bytesPerTexel, fromMemory, &memoryProblem);
    if (parsed) {
        // Must come first: the header bytes are read below, and size - 4 would wrap for a shorter
        // input.
        if (size < 4 || fromMemory.width == 0 || fromMemory.height == 0)
            Broken("accepted a file without a usable header");
        // Little-endian 16-bit sides: bytes 40 01 C8 00 (hex) mean 320 by 200.
        const uint32_t width = uint32_t(data[0]) | uint32_t(data[1]) << 8;
        const uint32_t height = uint32_t(data[2]) | uint32_t(data[3]) << 8;
        if (fromMemory.width != width || fromMemory.height != height || fromMemory.bytesPerTexel != bytesPerTexel)
            Broken("size differs from the header");
        // Widened before multiplying, since 65535 x 65535 x 4 does not fit 32 bits. Bytes left
        // over after the texels are allowed.
        if (fromMemory.TexelBytes() != uint64_t(width) * height * bytesPerTexel || fromMemory.TexelBytes() > size - 4)
            Broken("texel block larger than the file");
        if (std::memcmp(fromMemory.texels.get(), data + 4, size_t(fromMemory.TexelBytes())) != 0)
            Broken("texels differ from the file");
    } else if (memoryProblem.rfind("Could not load \"fuzz.tex\": ", 0) != 0 || memoryProblem.back() != '.') {
        Broken("refusal without its sentence");
    }

    if (!viaFile)
        return;
    std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (!file)
        return;
    // An empty input still leaves an empty file behind, so the file reader meets that case too.
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    TexturePicture fromFile;
    std::string fileProblem;
    const bool read = ReadTextureFile(ScratchPath().c_str(), bytesPerTexel, fromFile, &fileProblem);
    if (read != parsed)
        Broken("file and memory readings disagree");
    // Sizes are compared first, so memcmp runs only on pictures of equal width and height.
    if (read && (fromFile.width != fromMemory.width || fromFile.height != fromMemory.height ||
                 std::memcmp(fromFile.texels.get(), fromMemory.texels.get(), size_t(fromFile.TexelBytes())) != 0))
        Broken("file and memory texels differ");
    // Needs the file still on disk; its byte count must match even when the picture was refused.
    const TextureFileCheck inspected = InspectTextureFile(ScratchPath().c_str(), bytesPerTexel);
    if (inspected.usable != read || inspected.fileBytes != size)
        Broken("inspection disagrees with reading");
    std::remove(ScratchPath().c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A 16-byte file with a 2x2 header can pass as RGB (4 + 12) but must be refused as RGBA, which
    // needs 20.
    Check(data, size, 3, true);
    Check(data, size, 4, true);
    return 0;
}
