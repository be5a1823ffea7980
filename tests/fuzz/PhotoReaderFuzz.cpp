// Fuzz target for the picture tool's PNG and JPEG readers (built once for
// each: CARD_FUZZ_JPEG picks the JPEG reader), through the file they read,
// as the tool reads it: every row straight, then every row again through
// the resampler into a small square. A refusal is one sentence naming the
// file; the two readings of the same file agree; the resampled picture has
// no colour under full transparency.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef CARD_FUZZ_JPEG
#include "JpegFile.h"
#else
#include "PngFile.h"
#endif
#include "Resample.h"

namespace {

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "picture reader invariant broken: %s\n", what);
    std::abort();
}

const std::string& ScratchPath()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/card-photo-fuzz-" +
               std::to_string(reinterpret_cast<uintptr_t>(&Broken) ^ uintptr_t(std::rand()));
    }();
    return path;
}

// Bigger pictures are left to the tests: decoding them only takes time.
constexpr uint64_t LargestTexels = uint64_t(1) << 20;

void CheckRefusal(const std::string& problem)
{
    const std::string prefix = "Could not read \"" + ScratchPath() + "\": ";
    if (problem.rfind(prefix, 0) != 0 || problem.size() == prefix.size() || problem.back() != '.' ||
        problem.find('\n') != std::string::npos)
        Broken("refusal without its one sentence");
}

#ifdef CARD_FUZZ_JPEG
using Reader = JpegReader;
bool Open(Reader& reader, uint32_t reduceTo, std::string* problem)
{
    return reader.Open(ScratchPath().c_str(), reduceTo, problem);
}
#else
using Reader = PngReader;
bool Open(Reader& reader, uint32_t, std::string* problem)
{
    return reader.Open(ScratchPath().c_str(), problem);
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (!file)
        return 0;
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    // The last byte picks the reduction a JPEG may be decoded at and the
    // resampled square's side.
    const uint8_t knob = size ? data[size - 1] : 0;
    const uint32_t reduceTo = knob & 7, side = 1 + (knob >> 4);

    std::string problem;
    Reader straight;
    if (!Open(straight, reduceTo, &problem)) {
        CheckRefusal(problem);
        std::remove(ScratchPath().c_str());
        return 0;
    }
    const uint32_t width = straight.Width(), height = straight.Height();
    if (width == 0 || height == 0)
        Broken("opened a picture without texels");
    if (uint64_t(width) * height <= LargestTexels) {
        std::vector<uint8_t> row(size_t(width) * 4);
        uint32_t read = 0;
        while (read < height && straight.NextRow(row.data(), &problem))
            ++read;
        if (read < height)
            CheckRefusal(problem);
        if (read == height && straight.NextRow(row.data(), &problem))
            Broken("a row after the last");

        Reader again;
        std::string againProblem;
        if (!Open(again, reduceTo, &againProblem) || again.Width() != width || again.Height() != height)
            Broken("the same file opened differently");
        ReaderRows<Reader> rows(again);
        RgbaImage square;
        square.width = side;
        square.height = side;
        square.rgba.assign(size_t(side) * side * 4, 0);
        const SourceWindow whole{0, 0, width, height};
        const bool resampled = ResampleInto(rows, whole, side, side, square, 0, 0, &againProblem);
        if (resampled != (read == height))
            Broken("the resampler and the straight reading disagree");
        if (!resampled)
            CheckRefusal(againProblem);
        for (size_t n = 0; resampled && n < square.rgba.size(); n += 4)
            if (square.rgba[n + 3] == 0 && (square.rgba[n] | square.rgba[n + 1] | square.rgba[n + 2]) != 0)
                Broken("colour under full transparency");
    }
    std::remove(ScratchPath().c_str());
    return 0;
}
