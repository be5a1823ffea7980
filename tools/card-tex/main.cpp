// card-tex: makes the card's default pictures, converts pictures between
// PNG and the card's .tex (RGB) / .texa (RGBA) files, draws a greeting as a
// .texa picture, and explains a file.
// Errors are one line on standard error and a non-zero exit status.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "DefaultPictures.h"
#include "GreetingPicture.h"
#include "GreetingText.h"
#include "JpegFile.h"
#include "PngFile.h"
#include "RegularFile.h"
#include "Resample.h"
#include "SafeOutput.h"
#include "TextureFile.h"
#include "TextureOutput.h"
#include "Version.h"

namespace {

const char* const Usage =
    "Usage:\n"
    "  card-tex new FOLDER                   make FOLDER/Data/ with the four default pictures,\n"
    "                                        ready for your own (never replaces a picture)\n"
    "  card-tex defaults DIR                 write Star1.tex, Star2.tex, Star3.tex and\n"
    "                                        Pumaro.texa into DIR (made if needed)\n"
    "  card-tex from-png [--size N] [--crop] IN OUT\n"
    "                                        convert a PNG or JPEG picture to OUT.tex (RGB)\n"
    "                                        or OUT.texa (RGBA), chosen by OUT's extension.\n"
    "                                        The card shows pictures square: a picture that\n"
    "                                        is not square is fitted inside the square and\n"
    "                                        padded (transparent for .texa, black for .tex),\n"
    "                                        or with --crop cropped to fill it. --size N\n"
    "                                        makes it N x N (from 1 to 4096); without it\n"
    "                                        the square's side is the picture's longer side\n"
    "                                        (shorter with --crop).\n"
    "                                        A JPEG's EXIF orientation is applied.\n"
    "                                        Transparency is laid over black for .tex\n"
    "  card-tex greeting [--size N] [--width W] [--font PATTERN] [--text-file PATH] TEXT OUT.texa\n"
    "                                        draw TEXT as the card's greeting: light letters\n"
    "                                        with a soft dark edge, each line centred, on a\n"
    "                                        transparent picture whose width and height are\n"
    "                                        powers of two, the text in its middle. A line\n"
    "                                        break, or the two characters \\n, starts a new\n"
    "                                        line (\\\\ is one backslash). Fonts come from\n"
    "                                        fontconfig (PATTERN, default\n"
    "                                        \"sans-serif:weight=bold\"), another font for each\n"
    "                                        character the first lacks, so any script (right-\n"
    "                                        to-left ones in their order) and colour emoji\n"
    "                                        come out where a font for them is installed; a\n"
    "                                        character no installed font has is named and\n"
    "                                        nothing is written. --size N: letters of N pixels\n"
    "                                        to the em (8 to 512, default 64); --width W: the\n"
    "                                        widest picture (a power of two from 64 to 4096,\n"
    "                                        default 1024). A line too long for the picture is\n"
    "                                        wrapped at word boundaries (between any two\n"
    "                                        characters in scripts without spaces). On the\n"
    "                                        card a capital letter is at least 3 % of the\n"
    "                                        screen's height (21.6 px at 1280 x 720): letters\n"
    "                                        are drawn smaller only where that keeps them so,\n"
    "                                        and a greeting that cannot be is refused (\"This\n"
    "                                        greeting is too long for the card: about N\n"
    "                                        characters fit\"). --text-file PATH also writes\n"
    "                                        the text (UTF-8, its lines as typed separated by\n"
    "                                        line feeds). Says the picture's size, the box the\n"
    "                                        text takes in it and how tall its capitals are\n"
    "                                        on a 1280 x 720 screen\n"
    "  card-tex to-png IN OUT.png            convert a .tex or .texa file to PNG\n"
    "  card-tex info FILE                    describe a .tex or .texa file and say whether\n"
    "                                        the card would load it (status 1 if not)\n"
    "  card-tex --help                       show this text\n"
    "  card-tex --version                    show the version\n"
    "\n"
    "Pictures are stored bottom row first, so a PNG shows upright on the card.\n"
    "card-tex makes pictures of at most 4096 x 4096, what the OpenGL of today's\n"
    "phones holds, so a card plays on them too. The card loads pictures of\n"
    "at most 16384 x 16384, what OpenGL holds on most machines (Mesa's software\n"
    "renderer included); it asks the machine's OpenGL and names both sizes when\n"
    "a picture is too large for it.\n"
    "\n"
    "Limits on what a photo's header may ask for (a damaged or hostile file is\n"
    "refused, not decoded at any cost):\n"
    "  - a large JPEG is decoded at 1/2, 1/4 or 1/8 of its size when --size is\n"
    "    that much smaller, so its size costs little memory;\n"
    "  - a progressive JPEG is held whole while it is decoded: one that needs\n"
    "    more than 256 MB for that is refused (about 44 megapixels in full\n"
    "    colour resolution, 89 megapixels in the usual half colour resolution);\n"
    "  - a JPEG of more than 100 scans is refused;\n"
    "  - a JPEG or PNG with damaged or missing data is refused, never\n"
    "    converted with grey in place of what is missing;\n"
    "  - a PNG's texts, colour profile and other chunks the picture does not\n"
    "    need are skipped unread, whatever size they claim; no other chunk\n"
    "    larger than 16 MB is read, and at most 1000 of them are kept.\n";

// Prints the sentence and gives the exit status 1, so a command can end with "return Fail(...)".
// The sentence should hold no line break, to keep errors on one line.
int Fail(const std::string& sentence)
{
    std::fprintf(stderr, "card-tex: %s\n", sentence.c_str());
    return 1;
}

// Status 2 sets a wrongly typed command apart from one that was understood but failed (status 1).
int UsageError(const std::string& sentence)
{
    std::fprintf(stderr, "card-tex: %s (see card-tex --help)\n", sentence.c_str());
    return 2;
}

// The ending must be given in lower case, since only the text's letters are lowered: "STAR1.TEX"
// ends with ".tex". Only A to Z are folded, so the result does not depend on the locale.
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
    // The whole ending is compared, so "a.texa" does not count as ".tex" and the order of the two
    // tests does not matter.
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

// Leaves the last argument of WriteDefaultPictures at its default, where New passes KeepPictures.
int Defaults(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError("defaults takes one directory");
    std::string problem;
    if (!WriteDefaultPictures(args[0], &problem))
        return Fail(problem);
    return 0;
}

// Works on the Data folder inside the one given, and passes KeepPictures because this command
// promises not to replace a picture that is already there.
int New(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError("new takes one folder");
    const std::string data = args[0] + "/Data";
    std::string problem;
    if (!WriteDefaultPictures(data, &problem, KeepPictures))
        return Fail(problem);
    std::printf("made %s/ with the default pictures: Star1.tex, Star2.tex, Star3.tex, Pumaro.texa\n",
                data.c_str());
    return 0;
}

// Where the source picture comes from: a PNG or a JPEG, read row by row.
// Opening reads only the header; no texel is decoded before the first row
// is asked for.
struct SourcePicture {
    // Points to a string literal and is used in the closing report.
    const char* kind = "";
    // For messages only. The rows may be smaller when a JPEG is decoded at a reduced size, so
    // geometry has to be worked out from rows->Width() and rows->Height().
    uint32_t width = 0, height = 0; // upright, at the file's own size
    PngReader png;
    JpegReader jpeg;
    // Holds a reference to png or jpeg above, so the struct must stay where it is once opened.
    // Being declared last, it is destroyed before the reader it refers to.
    std::unique_ptr<RowSource> rows;
};

// Chooses the reader by the file's first bytes, not by its extension. reduceTo is the side wanted,
// or 0 when no --size was given; only the JPEG reader makes use of it.
bool OpenSource(const std::string& path, uint32_t reduceTo, SourcePicture& source, std::string& problem)
{
    const std::string prefix = "Could not read \"" + path + "\": ";
    uint8_t start[8] = {};
    size_t got = 0;
    {
        const ReadableFile opened = OpenReadableFile(path.c_str());
        if (!opened.file) {
            problem = prefix + (opened.kind ? std::string("it is ") + opened.kind + ", not a file"
                                            : std::string(std::strerror(opened.error))) + ".";
            return false;
        }
        // A file shorter than 8 bytes gives a smaller count, which both tests below receive. The
        // file is closed again because each reader opens the path for itself.
        got = std::fread(start, 1, sizeof start, opened.file);
        std::fclose(opened.file);
    }
    if (LooksLikePng(start, got)) {
        if (!source.png.Open(path.c_str(), &problem))
            return false;
        source.kind = "PNG";
        source.width = source.png.Width();
        source.height = source.png.Height();
        source.rows.reset(new ReaderRows<PngReader>(source.png));
        return true;
    }
    if (LooksLikeJpeg(start, got)) {
        if (!source.jpeg.Open(path.c_str(), reduceTo, &problem))
            return false;
        source.kind = "JPEG";
        // EXIF orientations 5 to 8 turn the picture by a quarter, so its sides change places: 4000
        // x 3000 stored with orientation 6 stands upright as 3000 x 4000.
        const bool turned = source.jpeg.Orientation() >= 5;
        source.width = turned ? source.jpeg.StoredHeight() : source.jpeg.StoredWidth();
        source.height = turned ? source.jpeg.StoredWidth() : source.jpeg.StoredHeight();
        source.rows.reset(new ReaderRows<JpegReader>(source.jpeg));
        return true;
    }
    problem = prefix + "it is not a PNG file, nor a JPEG file.";
    return false;
}

// The brightest colour value on the border of a picture (rows of bpp bytes).
int BrightestBorder(const TexturePicture& picture)
{
    // Needs a picture of at least 1 x 1, as h - 1 and w - 1 would wrap round at 0. The corners are
    // looked at twice, which does not change a maximum.
    int brightest = 0;
    const uint32_t w = picture.width, h = picture.height;
    auto look = [&](uint32_t x, uint32_t y) {
        const uint8_t* t = &picture.texels[(size_t(y) * w + x) * picture.bytesPerTexel];
        for (int c = 0; c < 3; ++c)
            brightest = std::max(brightest, int(t[c]));
    };
    for (uint32_t x = 0; x < w; ++x) {
        look(x, 0);
        look(x, h - 1);
    }
    for (uint32_t y = 0; y < h; ++y) {
        look(0, y);
        look(w - 1, y);
    }
    return brightest;
}

// Reads the fourth byte of each texel, so it may be called for RGBA pictures only. It stops at the
// first texel that is not fully opaque.
bool HasTransparency(const TexturePicture& picture)
{
    const size_t texels = size_t(picture.width) * picture.height;
    for (size_t n = 0; n < texels; ++n)
        if (picture.texels[n * 4 + 3] != 255)
            return true;
    return false;
}

std::string Size(uint32_t width, uint32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

int FromPicture(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    long size = 0;
    bool crop = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--size") {
            if (i + 1 >= args.size())
                return UsageError("--size needs a number");
            char* end = nullptr;
            size = std::strtol(args[i + 1].c_str(), &end, 10);
            if (end == args[i + 1].c_str() || *end != '\0' || size < 1 || size > long(PhoneTextureSide))
                return UsageError("--size must be a whole number from 1 to " +
                                  std::to_string(PhoneTextureSide) + ", not \"" + args[i + 1] + "\"");
            ++i;
        } else if (args[i] == "--crop") {
            crop = true;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2)
        return UsageError("from-png takes an input picture (PNG or JPEG) and an output file");
    const std::string& in = files[0];
    const std::string& out = files[1];
    const int bytesPerTexel = VariantOf(out);
    if (bytesPerTexel == 0)
        return Fail(NoVariant(out));

    SourcePicture source;
    std::string problem;
    if (!OpenSource(in, uint32_t(size), source, problem))
        return Fail(problem);
    const uint32_t w = source.rows->Width(), h = source.rows->Height();
    // The card draws every picture on a square, so the result is square:
    // the picture fitted inside it (and padded) or cropped to fill it. Its
    // side is --size, or the side that needs no enlarging.
    const uint32_t side = size != 0 ? uint32_t(size) : crop ? std::min(w, h) : std::max(w, h);
    if (side > PhoneTextureSide)
        return Fail("\"" + in + "\" is " + Size(source.width, source.height) + ", larger than the " +
                    Size(PhoneTextureSide, PhoneTextureSide) + " that OpenGL can hold on phones; use --size.");

    SourceWindow window{0, 0, w, h};
    uint32_t contentWidth = side, contentHeight = side;
    if (crop) {
        const uint32_t square = std::min(w, h);
        window = {(w - square) / 2, (h - square) / 2, square, square};
    } else if (w > h) {
        contentHeight = std::max(1u, uint32_t(std::lround(double(h) * side / w)));
    } else if (h > w) {
        contentWidth = std::max(1u, uint32_t(std::lround(double(w) * side / h)));
    }
    const uint32_t atX = (side - contentWidth) / 2, atY = (side - contentHeight) / 2;

    RgbaImage square;
    square.width = side;
    square.height = side;
    square.rgba.assign(size_t(side) * side * 4, 0); // transparent black padding
    if (contentWidth == w && contentHeight == h && window.width == w && window.height == h) {
        for (uint32_t y = 0; y < h; ++y)
            if (!source.rows->NextRow(&square.rgba[(size_t(atY + y) * side + atX) * 4], &problem))
                return Fail(problem);
    } else if (!ResampleInto(*source.rows, window, contentWidth, contentHeight, square, atX, atY, &problem)) {
        return Fail(problem);
    }

    TexturePicture picture;
    picture.width = side;
    picture.height = side;
    picture.bytesPerTexel = bytesPerTexel;
    picture.texels.reset(new uint8_t[static_cast<size_t>(picture.TexelBytes())]);
    for (uint32_t row = 0; row < side; ++row) {
        // PNG rows run top first; the card's files run bottom first.
        const uint8_t* from = &square.rgba[size_t(side - 1 - row) * side * 4];
        uint8_t* to = &picture.texels[size_t(row) * side * bytesPerTexel];
        for (uint32_t x = 0; x < side; ++x, from += 4, to += bytesPerTexel) {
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
    RgbaImage().rgba.swap(square.rgba);

    if (bytesPerTexel == 4 && !HasTransparency(picture))
        std::fprintf(stderr, "card-tex: warning: \"%s\" has no transparency, so the sprite will show "
                             "as a square.\n", in.c_str());
    const int border = bytesPerTexel == 3 ? BrightestBorder(picture) : 0;
    if (border > 32)
        std::fprintf(stderr, "card-tex: warning: the border of \"%s\" is not dark (brightest value %d of "
                             "255); stars are added to the screen, so a light border shows as a square.\n",
                     in.c_str(), border);
    if (!WriteTextureFile(out.c_str(), picture, &problem))
        return Fail(problem);

    std::string how;
    if (crop && w != h)
        how = "cropped to fill the square";
    else if (w != h)
        how = std::string("fitted inside the square, padded with ") +
              (bytesPerTexel == 4 ? "transparency" : "black");
    else if (side != w)
        how = "scaled";
    else
        how = "kept at its size";
    std::printf("%s: %s %s -> %s: %s %s %s, %s\n", in.c_str(), Size(source.width, source.height).c_str(),
                source.kind, out.c_str(), Size(side, side).c_str(), TextureVariantName(bytesPerTexel),
                bytesPerTexel == 4 ? ".texa" : ".tex", how.c_str());
    return 0;
}

// The extension decides how many bytes each texel has, and that number serves as the PNG's channel
// count as well, so the texels are copied without conversion.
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
    // Undoes the bottom-first order of the card's files: with 4 rows, row 0 goes to place 3.
    for (uint32_t row = 0; row < picture.height; ++row)
        std::memcpy(&rows[size_t(picture.height - 1 - row) * rowBytes],
                    &picture.texels[size_t(row) * rowBytes], rowBytes);
    if (!WritePng(args[1].c_str(), picture.width, picture.height, bytesPerTexel, rows.data(),
                  &problem))
        return Fail(problem);
    return 0;
}

// A PNG or a JPEG put in place of a card picture (copied, not converted)
// would be reported as a card picture whose size does not match; this says
// what it is and how to make it one. "" when the file is neither.
std::string ForeignPictureAdvice(const std::string& path)
{
    static const uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t start[8] = {};
    size_t got = 0;
    // A file that cannot be opened leaves the count at 0, so the answer is "" and the caller keeps
    // its own explanation.
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        got = std::fread(start, 1, sizeof start, file);
        std::fclose(file);
    }
    // The count is tested before the comparison, so only bytes that were really read decide.
    const char* kind = got == 8 && std::memcmp(start, PngSignature, 8) == 0 ? "PNG"
                       : LooksLikeJpeg(start, got)                         ? "JPEG"
                                                                           : nullptr;
    if (!kind)
        return "";
    const std::string photo = std::string("photo.") + (kind[0] == 'P' ? "png" : "jpg");
    // The advice gives the original path as the output, so the converted picture takes the place
    // of the copied one. For a PNG at Star1.tex the command reads "card-tex from-png photo.png
    // Star1.tex".
    return std::string("It is a ") + kind + " picture, not one in the card's own format: rename it (to " +
           photo + ", say) and convert it with: card-tex from-png " + photo + " " + path;
}

// Returns 0 only for a file that would load, so a script can rely on the status. A file that could
// be measured but not used is still described in full before the 1.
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
    // neededBytes of 0 marks a file whose size could not be worked out, so no width or height is
    // shown.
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
        // Unsigned subtraction: it relies on a usable file being at least neededBytes long. Extra
        // bytes at the end are mentioned but do not stop the file from loading.
        const uint64_t extra = check.fileBytes - check.neededBytes;
        if (extra != 0)
            std::printf("note:          the last %s bytes are never read\n",
                        GroupDigits(extra).c_str());
        std::printf("loads:         yes\n");
        return 0;
    }
    // Looked up only for a file that will not load. When it finds a PNG or JPEG, its advice
    // replaces the less helpful sentence from the check.
    const std::string foreign = ForeignPictureAdvice(path);
    std::printf("loads:         no. %s\n", foreign.empty() ? check.problem.c_str() : foreign.c_str());
    return 1;
}

// A power of two has a single bit set, which n - 1 clears: 64 & 63 is 0, while 96 & 95 is 64. Zero
// and negative numbers are ruled out first.
bool IsPowerOfTwo(long n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

int Greeting(const std::vector<std::string>& args)
{
    std::vector<std::string> operands;
    GreetingStyle style;
    std::string textFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--size" || arg == "--width" || arg == "--font" || arg == "--text-file";
        if (!takesValue) {
            operands.push_back(arg);
            continue;
        }
        if (i + 1 >= args.size())
            return UsageError(arg + " needs a value");
        const std::string& value = args[++i];
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        const bool whole = end != value.c_str() && *end == '\0';
        if (arg == "--size") {
            if (!whole || number < SmallestGreetingLetters || number > LargestGreetingLetters)
                return UsageError("--size must be a whole number from " + std::to_string(SmallestGreetingLetters) +
                                  " to " + std::to_string(LargestGreetingLetters) + ", not \"" + value + "\"");
            style.letterSize = int(number);
        } else if (arg == "--width") {
            if (!whole || !IsPowerOfTwo(number) || number < long(NarrowestGreetingPicture) ||
                number > long(WidestGreetingPicture))
                return UsageError("--width must be a power of two from " + std::to_string(NarrowestGreetingPicture) +
                                  " to " + std::to_string(WidestGreetingPicture) + ", not \"" + value + "\"");
            style.widestPicture = uint32_t(number);
        } else if (arg == "--font") {
            style.fontPattern = value;
        } else {
            textFile = value;
        }
    }
    if (operands.size() != 2)
        return UsageError("greeting takes the text and an output .texa file");
    const std::string& out = operands[1];
    if (VariantOf(out) != 4)
        return Fail("the greeting is a picture with transparency: \"" + out + "\" must end in .texa.");
    if (!textFile.empty() && SameTarget(textFile, out))
        return UsageError("--text-file must name another file than the picture");

    GreetingText text;
    std::string problem;
    if (!ParseGreetingText(operands[0], text, &problem))
        return Fail(problem);
    GreetingResult drawn;
    if (!DrawGreeting(text, style, drawn, &problem))
        return Fail(problem);

    // Both files are made in full under temporary names before either is
    // put in place.
    SafeOutput textOutput;
    if (!textFile.empty()) {
        if (!textOutput.Open(textFile, &problem))
            return Fail(problem);
        if (std::fwrite(text.utf8.data(), 1, text.utf8.size(), textOutput.File()) != text.utf8.size()) {
            textOutput.Abort();
            return Fail("Could not write \"" + textFile + "\".");
        }
    }
    if (!WriteTextureFile(out.c_str(), drawn.picture, &problem))
        return Fail(problem);
    if (!textFile.empty() && !textOutput.Commit(&problem))
        return Fail(problem);

    if (!drawn.missingFamily.empty())
        std::fprintf(stderr, "card-tex: warning: no installed font is called \"%s\"; the greeting is drawn in %s "
                             "instead.\n", drawn.missingFamily.c_str(), drawn.fonts.front().c_str());
    std::string fonts;
    for (const std::string& font : drawn.fonts)
        fonts += (fonts.empty() ? "" : ", ") + font;
    const size_t lines = drawn.lines;
    std::printf("%s: %s RGBA .texa, %zu line%s at %d px (%s), text box %s at (%u, %u) from the top left; "
                "capitals %.0f px tall on a %d x %d screen%s\n",
                out.c_str(), Size(drawn.picture.width, drawn.picture.height).c_str(), lines,
                lines == 1 ? "" : "s", drawn.letterSize, fonts.c_str(),
                Size(drawn.boxWidth, drawn.boxHeight).c_str(), drawn.boxX, drawn.boxY, std::floor(drawn.capitalOnCard),
                JudgedScreenWidth, JudgedScreenHeight,
                drawn.letterSize < style.letterSize ? " (drawn smaller to be readable on the card)" : "");
    return 0;
}

} // namespace

// Picks the command and returns the exit status: 0 for success, 1 for a failure, 2 for a wrong
// command line.
int Run(int argc, char** argv)
{
    if (argc < 2)
        return UsageError("no command given");
    const std::string command = argv[1];
    // Each command receives only what follows its own name. With argc of at least 2 the range is
    // valid, and it is empty when nothing follows.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("card-tex %s\n", CARD_VERSION);
        return 0;
    }
    if (command == "new")
        return New(args);
    if (command == "defaults")
        return Defaults(args);
    if (command == "from-png")
        return FromPicture(args);
    if (command == "to-png")
        return ToPng(args);
    if (command == "greeting")
        return Greeting(args);
    if (command == "info")
        return Info(args);
    return UsageError("unknown command \"" + command + "\"");
}

int main(int argc, char** argv)
{
    // Called before any command runs, so it is in force before the first temporary file can exist.
    RemoveTemporariesOnSignal();
    // Large pictures are allocated without a check at each place; a failure there unwinds to this
    // point, running the destructors of readers and outputs on the way, and ends as a single line
    // with status 1.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("there is not enough memory for this picture; try a smaller --size.");
    }
}
