// card-tex: makes the card's default pictures and converts pictures between
// PNG and the card's .tex (RGB) / .texa (RGBA) files, and explains a file.
// Errors are one line on standard error and a non-zero exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DefaultPictures.h"
#include "PngFile.h"
#include "Resample.h"
#include "SafeOutput.h"
#include "TextureFile.h"
#include "TextureOutput.h"
#include "Version.h"

namespace {

const char* const Usage =
    "Usage:\n"
    "  card-tex defaults DIR                 write Star1.tex, Star2.tex, Star3.tex and\n"
    "                                        Pumaro.texa into DIR (made if needed)\n"
    "  card-tex from-png [--size N] IN.png OUT\n"
    "                                        convert a PNG to OUT.tex (RGB) or OUT.texa\n"
    "                                        (RGBA), chosen by OUT's extension; --size N\n"
    "                                        rescales to N x N first. Transparency is laid\n"
    "                                        over black for .tex\n"
    "  card-tex to-png IN OUT.png            convert a .tex or .texa file to PNG\n"
    "  card-tex info FILE                    describe a .tex or .texa file and say whether\n"
    "                                        the card would load it (status 1 if not)\n"
    "  card-tex --help                       show this text\n"
    "  card-tex --version                    show the version\n"
    "\n"
    "Pictures are stored bottom row first, so a PNG shows upright on the card.\n";

int Fail(const std::string& sentence)
{
    std::fprintf(stderr, "card-tex: %s\n", sentence.c_str());
    return 1;
}

int UsageError(const std::string& sentence)
{
    std::fprintf(stderr, "card-tex: %s (see card-tex --help)\n", sentence.c_str());
    return 2;
}

bool EndsWith(const std::string& text, const char* ending)
{
    const size_t n = std::strlen(ending);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const char a = text[text.size() - n + i];
        const char lower = (a >= 'A' && a <= 'Z') ? char(a - 'A' + 'a') : a;
        if (lower != ending[i])
            return false;
    }
    return true;
}

// Bytes per texel named by a file's extension, or 0.
int VariantOf(const std::string& path)
{
    if (EndsWith(path, ".texa"))
        return 4;
    if (EndsWith(path, ".tex"))
        return 3;
    return 0;
}

std::string NoVariant(const std::string& path)
{
    return "cannot tell the kind of picture from \"" + path +
           "\": the name must end in .tex (RGB) or .texa (RGBA).";
}

int Defaults(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError("defaults takes one directory");
    std::string problem;
    if (!WriteDefaultPictures(args[0], &problem))
        return Fail(problem);
    return 0;
}

int FromPng(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    long size = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--size") {
            if (i + 1 >= args.size())
                return UsageError("--size needs a number");
            char* end = nullptr;
            size = std::strtol(args[i + 1].c_str(), &end, 10);
            if (end == args[i + 1].c_str() || *end != '\0' || size < 1 || size > 65535)
                return UsageError("--size must be a whole number from 1 to 65535, not \"" +
                                  args[i + 1] + "\"");
            ++i;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2)
        return UsageError("from-png takes an input PNG and an output file");
    const std::string& out = files[1];
    const int bytesPerTexel = VariantOf(out);
    if (bytesPerTexel == 0)
        return Fail(NoVariant(out));

    RgbaImage image;
    std::string problem;
    if (!ReadPng(files[0].c_str(), image, &problem))
        return Fail(problem);
    if (size != 0)
        image = Resample(image, uint32_t(size), uint32_t(size));
    if (image.width > 65535 || image.height > 65535)
        return Fail("\"" + files[0] + "\" is " + std::to_string(image.width) + " x " +
                    std::to_string(image.height) +
                    ", larger than a picture file can hold (65535 each way); use --size.");

    TexturePicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.bytesPerTexel = bytesPerTexel;
    picture.texels.reset(new uint8_t[static_cast<size_t>(picture.TexelBytes())]);
    for (uint32_t row = 0; row < image.height; ++row) {
        // PNG rows run top first; the card's files run bottom first.
        const uint8_t* from = &image.rgba[size_t(image.height - 1 - row) * image.width * 4];
        uint8_t* to = &picture.texels[size_t(row) * image.width * bytesPerTexel];
        for (uint32_t x = 0; x < image.width; ++x, from += 4, to += bytesPerTexel) {
            if (bytesPerTexel == 4) {
                std::memcpy(to, from, 4);
            } else {
                // No alpha in a .tex: lay the picture over black, which is
                // what additive blending treats as nothing.
                for (int c = 0; c < 3; ++c)
                    to[c] = uint8_t((from[c] * from[3] + 127) / 255);
            }
        }
    }
    if (!WriteTextureFile(out.c_str(), picture, &problem))
        return Fail(problem);
    return 0;
}

int ToPng(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return UsageError("to-png takes an input picture file and an output PNG");
    const int bytesPerTexel = VariantOf(args[0]);
    if (bytesPerTexel == 0)
        return Fail(NoVariant(args[0]));
    TexturePicture picture;
    std::string problem;
    if (!ReadTextureFile(args[0].c_str(), bytesPerTexel, picture, &problem))
        return Fail(problem);
    const size_t rowBytes = size_t(picture.width) * bytesPerTexel;
    std::vector<uint8_t> rows(rowBytes * picture.height);
    for (uint32_t row = 0; row < picture.height; ++row)
        std::memcpy(&rows[size_t(picture.height - 1 - row) * rowBytes],
                    &picture.texels[size_t(row) * rowBytes], rowBytes);
    if (!WritePng(args[1].c_str(), picture.width, picture.height, bytesPerTexel, rows.data(),
                  &problem))
        return Fail(problem);
    return 0;
}

int Info(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError("info takes one picture file");
    const std::string& path = args[0];
    const int bytesPerTexel = VariantOf(path);
    if (bytesPerTexel == 0)
        return Fail(NoVariant(path));
    const TextureFileCheck check = InspectTextureFile(path.c_str(), bytesPerTexel);
    if (!check.measured)
        return Fail(check.problem); // missing or unreadable: nothing to describe

    std::printf("file:          %s\n", path.c_str());
    std::printf("variant:       %s (%s, %d bytes per texel)\n", TextureVariantName(bytesPerTexel),
                bytesPerTexel == 4 ? ".texa" : ".tex", bytesPerTexel);
    if (check.neededBytes != 0) {
        std::printf("width:         %u\n", check.width);
        std::printf("height:        %u\n", check.height);
        std::printf("expected size: %s bytes\n", GroupDigits(check.neededBytes).c_str());
    } else {
        std::printf("width:         unknown\n");
        std::printf("height:        unknown\n");
        std::printf("expected size: at least 4 bytes\n");
    }
    std::printf("actual size:   %s bytes\n", GroupDigits(check.fileBytes).c_str());
    if (check.usable) {
        const uint64_t extra = check.fileBytes - check.neededBytes;
        if (extra != 0)
            std::printf("note:          the last %s bytes are never read\n",
                        GroupDigits(extra).c_str());
        std::printf("loads:         yes\n");
        return 0;
    }
    std::printf("loads:         no. %s\n", check.problem.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    RemoveTemporariesOnSignal();
    if (argc < 2)
        return UsageError("no command given");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("card-tex %s\n", CARD_VERSION);
        return 0;
    }
    if (command == "defaults")
        return Defaults(args);
    if (command == "from-png")
        return FromPng(args);
    if (command == "to-png")
        return ToPng(args);
    if (command == "info")
        return Info(args);
    return UsageError("unknown command \"" + command + "\"");
}
