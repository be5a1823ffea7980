// card-tex run as a program: PNG conversions both ways (every PNG colour
// type, row order, rescaling), info on good and bad files, clean failures
// that leave no output behind, and the default pictures it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h> // after <cstdio>: it uses FILE
#include <png.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CardTexCommand.h"
#include "PngFile.h"
#include "RunProgram.h"
#include "TextureFile.h"
#include "TextureOutput.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const fs::path& path)
{
    const std::string text = ReadText(path);
    return Bytes(text.begin(), text.end());
}

// A command prefix that limits card-tex's address space to bytes; none
// under the sanitizers, which reserve more address space than any useful
// limit allows.
std::string AddressLimit(const char* bytes)
{
#ifdef CARD_SANITIZED
    (void)bytes;
    return "";
#else
    return std::string("prlimit --as=") + bytes + " ";
#endif
}

class CardTexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named by the process too: other builds' runs of the same test may
        // be going on at the same time.
        dir = fs::temp_directory_path() /
              ("card-tex-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string At(const std::string& name) const { return (dir / name).string(); }

    // Run card-tex after prefix (e.g. a prlimit command).
    CommandResult CardTex(const std::vector<std::string>& args, const std::string& prefix = "") const
    {
        return RunCardTex(dir, args, prefix);
    }

    // A failed command: non-zero status, one line on stderr, and nothing
    // under the output name (nor a temporary left next to it).
    void ExpectCleanFailure(const CommandResult& run, const std::string& output, const std::string& mentions) const
    {
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err.rfind("card-tex: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(mentions), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        if (!output.empty()) {
            EXPECT_FALSE(fs::exists(output));
            ExpectNoTemporaries();
        }
    }

    // No temporary file of a write is left in the test folder.
    void ExpectNoTemporaries() const
    {
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name[0] == '.' && name.size() > 5 && name.substr(name.size() - 5) == ".part") << name;
        }
    }

    // A .tex or .texa file as RGBA texels, rows top first (as seen), and its side.
    Bytes ReadSeen(const std::string& path, uint32_t& width, uint32_t& height) const
    {
        const Bytes file = ReadBytes(path);
        const int bpp = path.back() == 'a' ? 4 : 3;
        width = file.size() >= 4 ? file[0] | file[1] << 8 : 0;
        height = file.size() >= 4 ? file[2] | file[3] << 8 : 0;
        Bytes seen;
        if (file.size() != 4 + size_t(width) * height * bpp)
            return seen;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* t = &file[4 + (size_t(height - 1 - y) * width + x) * bpp];
                seen.insert(seen.end(), {t[0], t[1], t[2], uint8_t(bpp == 4 ? t[3] : 255)});
            }
        return seen;
    }

    fs::path dir;
};

// A PNG written with libpng's full interface, so every colour type and bit
// depth can be made. rows: top row first, already packed for the depth.
bool WriteRawPng(const std::string& path, uint32_t width, uint32_t height, int colourType, int bitDepth,
                 const Bytes& rows, const std::vector<png_color>& palette = {}, const Bytes& transparency = {},
                 int interlace = PNG_INTERLACE_NONE)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    png_write_info(png, info);
    const size_t stride = rows.size() / height;
    std::vector<png_bytep> pointers(height);
    for (uint32_t y = 0; y < height; ++y)
        pointers[y] = const_cast<png_bytep>(rows.data() + y * stride);
    png_write_image(png, pointers.data()); // all seven passes when interlaced
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// 8-bit RGBA rows, top first.
bool WriteRgbaPng(const std::string& path, uint32_t width, uint32_t height, const Bytes& rgba)
{
    return WriteRawPng(path, width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba);
}

// A JPEG of 8-bit RGB rows (top first), with an EXIF orientation marker
// when orientation is not 0.
// scans: none for a baseline JPEG; otherwise the progressive scan script
// (an empty one: libjpeg's usual progression).
bool WriteJpeg(const std::string& path, uint32_t width, uint32_t height, const Bytes& rgb, int orientation,
               bool bigEndian = false, const std::vector<jpeg_scan_info>* scans = nullptr)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (scans && scans->empty()) {
        jpeg_simple_progression(&info);
    } else if (scans) {
        info.scan_info = scans->data();
        info.num_scans = int(scans->size());
    }
    jpeg_start_compress(&info, TRUE);
    if (orientation != 0) {
        // "Exif\0\0", a TIFF header and one IFD entry: 0x0112 SHORT 1 value.
        const uint8_t o = uint8_t(orientation);
        const Bytes little = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                              0x12, 0x01, 3, 0, 1, 0, 0, 0, o, 0, 0, 0, 0, 0, 0, 0};
        const Bytes big = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                           0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, o, 0, 0, 0, 0, 0, 0};
        const Bytes& marker = bigEndian ? big : little;
        jpeg_write_marker(&info, JPEG_APP0 + 1, marker.data(), unsigned(marker.size()));
    }
    while (info.next_scanline < height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return true;
}

Bytes ReadPngRgba(const std::string& path, uint32_t& width, uint32_t& height)
{
    RgbaImage image;
    std::string problem;
    EXPECT_TRUE(ReadPng(path.c_str(), image, &problem)) << problem;
    width = image.width;
    height = image.height;
    return image.rgba;
}

// A 4 x 4 picture with every byte distinct, alpha varied or opaque.
Bytes TestPicture(bool opaque)
{
    Bytes rgba;
    for (int n = 0; n < 16; ++n) {
        rgba.insert(rgba.end(), {uint8_t(10 + n), uint8_t(100 + n), uint8_t(200 + n),
                                 uint8_t(opaque ? 255 : 20 + 15 * n)});
    }
    return rgba;
}

TEST_F(CardTexTest, PngRoundTripIsExactAndFilesAreBottomRowFirst)
{
    for (bool rgba : {false, true}) {
        SCOPED_TRACE(rgba ? "RGBA" : "RGB");
        const int bpp = rgba ? 4 : 3;
        const Bytes picture = TestPicture(!rgba);
        const std::string in = At("in.png"), tex = At(rgba ? "pic.texa" : "pic.tex"), out = At("out.png");
        ASSERT_TRUE(WriteRgbaPng(in, 4, 4, picture));
        ASSERT_EQ(CardTex({"from-png", in, tex}).status, 0);

        const Bytes file = ReadBytes(tex);
        ASSERT_EQ(file.size(), 4u + 4 * 4 * bpp);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Bytes({4, 0, 4, 0}));
        for (int row = 0; row < 4; ++row) {
            for (int x = 0; x < 4; ++x) {
                // Stored row 0 is the PNG's bottom row (PNG row 3).
                const uint8_t* stored = &file[4 + (row * 4 + x) * bpp];
                const uint8_t* png = &picture[((3 - row) * 4 + x) * 4];
                EXPECT_EQ(Bytes(stored, stored + bpp), Bytes(png, png + bpp)) << "row " << row << " x " << x;
            }
        }

        ASSERT_EQ(CardTex({"to-png", tex, out}).status, 0);
        uint32_t width = 0, height = 0;
        EXPECT_EQ(ReadPngRgba(out, width, height), picture);
        EXPECT_EQ(width, 4u);
        EXPECT_EQ(height, 4u);
    }
}

struct ColourTypeCase {
    const char* name;
    int colourType;
    int bitDepth;
    Bytes rows; // one row of a 2 x 2 picture whose rows are the same
    std::vector<png_color> palette;
    Bytes transparency;
    Bytes expected; // two RGBA texels
};

TEST_F(CardTexTest, EveryPngColourTypeConverts)
{
    const ColourTypeCase cases[] = {
        {"grey_1bit", PNG_COLOR_TYPE_GRAY, 1, {0x40}, {}, {}, {0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey_4bit", PNG_COLOR_TYPE_GRAY, 4, {0xF3}, {}, {}, {255, 255, 255, 255, 51, 51, 51, 255}},
        {"grey_8bit", PNG_COLOR_TYPE_GRAY, 8, {7, 200}, {}, {}, {7, 7, 7, 255, 200, 200, 200, 255}},
        {"grey_16bit", PNG_COLOR_TYPE_GRAY, 16, {0x80, 0x80, 0xFF, 0xFF}, {}, {},
         {128, 128, 128, 255, 255, 255, 255, 255}},
        {"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {9, 0, 90, 128}, {}, {}, {9, 9, 9, 0, 90, 90, 90, 128}},
        {"palette_with_transparency", PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{10, 20, 30}, {40, 50, 60}},
         {77}, {40, 50, 60, 255, 10, 20, 30, 77}},
        {"palette_2bit", PNG_COLOR_TYPE_PALETTE, 2, {0x40}, {{1, 2, 3}, {4, 5, 6}}, {},
         {4, 5, 6, 255, 1, 2, 3, 255}},
        {"rgb_8bit", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {}, {}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"rgb_16bit", PNG_COLOR_TYPE_RGB, 16, {0, 0, 0x80, 0x80, 0xFF, 0xFF, 0x80, 0x80, 0, 0, 0, 0}, {}, {},
         {0, 128, 255, 255, 128, 0, 0, 255}},
        {"rgba_16bit", PNG_COLOR_TYPE_RGB_ALPHA, 16,
         {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0x80, 0x80}, {}, {},
         {255, 0, 0, 255, 0, 255, 0, 128}},
    };
    for (const ColourTypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = At(std::string(c.name) + ".png"), out = At(std::string(c.name) + ".texa");
        Bytes rows = c.rows;
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        ASSERT_TRUE(WriteRawPng(in, 2, 2, c.colourType, c.bitDepth, rows, c.palette, c.transparency));
        const CommandResult run = CardTex({"from-png", in, out});
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes file = ReadBytes(out);
        ASSERT_EQ(file.size(), 4u + 16);
        EXPECT_EQ(Bytes(file.begin() + 4, file.begin() + 12), c.expected);
        EXPECT_EQ(Bytes(file.begin() + 12, file.end()), c.expected);
    }
}

TEST_F(CardTexTest, RgbOutputLaysTransparencyOverBlack)
{
    const std::string in = At("alpha.png"), out = At("alpha.tex");
    ASSERT_TRUE(WriteRgbaPng(in, 2, 2, {200, 100, 50, 128, 255, 255, 255, 0, 200, 100, 50, 128, 255, 255, 255, 0}));
    ASSERT_EQ(CardTex({"from-png", in, out}).status, 0);
    EXPECT_EQ(ReadBytes(out), Bytes({2, 0, 2, 0, 100, 50, 25, 0, 0, 0, 100, 50, 25, 0, 0, 0}));
}

TEST_F(CardTexTest, SizeOptionRescales)
{
    // Up: a uniform picture stays uniform. Down: a checkerboard averages to grey.
    const std::string flat = At("flat.png"), checker = At("checker.png");
    ASSERT_TRUE(WriteRgbaPng(flat, 2, 2, Bytes({30, 60, 90, 255, 30, 60, 90, 255, 30, 60, 90, 255, 30, 60, 90, 255})));
    Bytes board;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            board.insert(board.end(), {v, v, v, 255});
        }
    ASSERT_TRUE(WriteRgbaPng(checker, 8, 8, board));

    ASSERT_EQ(CardTex({"from-png", "--size", "4", flat, At("flat.tex")}).status, 0);
    Bytes expected = {4, 0, 4, 0};
    for (int n = 0; n < 16; ++n)
        expected.insert(expected.end(), {30, 60, 90});
    EXPECT_EQ(ReadBytes(At("flat.tex")), expected);

    ASSERT_EQ(CardTex({"from-png", checker, At("grey.texa"), "--size", "2"}).status, 0);
    const Bytes grey = ReadBytes(At("grey.texa"));
    ASSERT_EQ(grey.size(), 4u + 2 * 2 * 4);
    EXPECT_EQ(Bytes(grey.begin(), grey.begin() + 4), Bytes({2, 0, 2, 0}));
    for (size_t n = 4; n < grey.size(); n += 4) {
        EXPECT_NEAR(grey[n], 128, 2);
        EXPECT_EQ(grey[n + 3], 255);
    }
}

TEST_F(CardTexTest, InfoDescribesGoodAndBadFiles)
{
    TexturePicture picture;
    picture.width = 64;
    picture.height = 32;
    picture.bytesPerTexel = 3;
    picture.texels.reset(new uint8_t[64 * 32 * 3]());
    ASSERT_TRUE(WriteTextureFile(At("good.tex").c_str(), picture));
    Bytes good = ReadBytes(At("good.tex"));

    CommandResult run = CardTex({"info", At("good.tex")});
    EXPECT_EQ(run.status, 0);
    for (const char* line : {"variant:       RGB (.tex, 3 bytes per texel)\n", "width:         64\n",
                             "height:        32\n", "expected size: 6,148 bytes\n",
                             "actual size:   6,148 bytes\n", "loads:         yes\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;

    // The same bytes named .texa are short for RGBA.
    std::ofstream(At("good.texa"), std::ios::binary).write(reinterpret_cast<const char*>(good.data()), good.size());
    run = CardTex({"info", At("good.texa")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("expected size: 8,196 bytes\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("loads:         no. Could not load \"" + At("good.texa") +
                           "\": the file is 6,148 bytes but a 64 x 32 RGBA picture needs 8,196.\n"),
              std::string::npos)
        << run.out;

    std::ofstream(At("short.tex"), std::ios::binary).write("\x04\x00", 2);
    run = CardTex({"info", At("short.tex")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("actual size:   2 bytes\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("too short to hold the 4-byte header"), std::string::npos) << run.out;

    good.insert(good.end(), 5, 0xAB);
    std::ofstream(At("long.tex"), std::ios::binary).write(reinterpret_cast<const char*>(good.data()), good.size());
    run = CardTex({"info", At("long.tex")});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("the last 5 bytes are never read"), std::string::npos) << run.out;

    ExpectCleanFailure(CardTex({"info", At("absent.tex")}), "", "the file is missing");
    ExpectCleanFailure(CardTex({"info", At("good.png")}), "", ".tex (RGB) or .texa (RGBA)");
}

TEST_F(CardTexTest, BadInputFailsCleanly)
{
    std::ofstream(At("text.png")) << "this is not a picture\n";
    std::ofstream(At("file")) << "a file, not a folder\n";
    ASSERT_TRUE(WriteRgbaPng(At("ok.png"), 1, 1, {1, 2, 3, 4}));
    std::ofstream(At("cut.texa"), std::ios::binary).write("\x02\x00\x02\x00\x01\x02", 6);
    // An existing output stays as it was when the conversion fails.
    std::ofstream(At("kept.tex")) << "old";

    ExpectCleanFailure(CardTex({"from-png", At("text.png"), At("a.tex")}), At("a.tex"), "not a PNG");
    ExpectCleanFailure(CardTex({"from-png", At("none.png"), At("b.tex")}), At("b.tex"), "none.png");
    ExpectCleanFailure(CardTex({"from-png", At("ok.png"), At("file/c.tex")}), At("file/c.tex"),
                       "Could not write");
    ExpectCleanFailure(CardTex({"from-png", At("ok.png"), At("d.bmp")}), At("d.bmp"), ".texa");
    ExpectCleanFailure(CardTex({"from-png", "--size", "0", At("ok.png"), At("e.tex")}), At("e.tex"), "--size");
    ExpectCleanFailure(CardTex({"to-png", At("cut.texa"), At("f.png")}), At("f.png"), "needs 20");
    ExpectCleanFailure(CardTex({"to-png", At("ok.png"), At("g.png")}), At("g.png"), ".tex (RGB)");
    ExpectCleanFailure(CardTex({"to-png", At("none.tex"), At("h.png")}), At("h.png"), "missing");
    ExpectCleanFailure(CardTex({"defaults", At("file/sub")}), "", "Could not create");
    ExpectCleanFailure(CardTex({"from-png", At("text.png"), At("kept.tex")}), "", "not a PNG");
    EXPECT_EQ(ReadText(At("kept.tex")), "old");
    ExpectCleanFailure(CardTex({"bogus"}), "", "unknown command");
    ExpectCleanFailure(CardTex({}), "", "no command");

    const CommandResult help = CardTex({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("card-tex from-png [--size N] [--crop] IN OUT"), std::string::npos);
    EXPECT_NE(help.out.find("at most 4096 x 4096"), std::string::npos);
    EXPECT_NE(help.out.find("at most 16384 x 16384"), std::string::npos);
    ExpectCleanFailure(CardTex({"from-png", "--size", "4097", At("ok.png"), At("i.tex")}), At("i.tex"),
                       "from 1 to 4096");
    const CommandResult version = CardTex({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "card-tex " CARD_VERSION_TEXT "\n");
}

// Output paths that name something other than a file are refused and left
// exactly as they were; a person's own OUT.part is never touched.
TEST_F(CardTexTest, OutputsThatAreNotFilesAreLeftAlone)
{
    ASSERT_TRUE(WriteRgbaPng(At("ok.png"), 1, 1, {1, 2, 3, 4}));
    ASSERT_EQ(CardTex({"from-png", At("ok.png"), At("ok.texa")}).status, 0);
    ASSERT_EQ(mknod(At("null.tex").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "the tests run as root";
    ASSERT_EQ(mknod(At("null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    fs::create_directory(At("empty.tex"));
    fs::create_directory(At("empty.png"));
    const struct {
        std::vector<std::string> args;
        const char* target;
        const char* kind;
    } cases[] = {
        {{"from-png", At("ok.png"), At("null.tex")}, "null.tex", "a character device"},
        {{"to-png", At("ok.texa"), At("null.png")}, "null.png", "a character device"},
        {{"from-png", At("ok.png"), At("empty.tex")}, "empty.tex", "a folder"},
        {{"to-png", At("ok.texa"), At("empty.png")}, "empty.png", "a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const CommandResult run = CardTex(c.args);
        ExpectCleanFailure(run, "", std::string("\"") + At(c.target) + "\": it is " + c.kind + ", not a file.");
        ExpectNoTemporaries();
    }
    EXPECT_TRUE(fs::is_character_file(At("null.tex")));
    EXPECT_TRUE(fs::is_character_file(At("null.png")));
    EXPECT_TRUE(fs::is_directory(At("empty.tex")));
    EXPECT_TRUE(fs::is_empty(At("empty.png")));

    std::ofstream(At("mine.tex.part")) << "a person's file";
    std::ofstream(At("mine.png.part")) << "another";
    ASSERT_EQ(CardTex({"from-png", At("ok.png"), At("mine.tex")}).status, 0);
    ASSERT_EQ(CardTex({"to-png", At("ok.texa"), At("mine.png")}).status, 0);
    EXPECT_EQ(ReadText(At("mine.tex.part")), "a person's file");
    EXPECT_EQ(ReadText(At("mine.png.part")), "another");
    EXPECT_EQ(ReadBytes(At("mine.tex")).size(), 4u + 3);
    ExpectNoTemporaries();
}

// A picture that is not square keeps its proportions: fitted inside the
// square with padding (transparent for a sprite, black for a star), or
// cropped to fill it, and the summary line says which.
TEST_F(CardTexTest, NonSquarePicturesKeepTheirAspect)
{
    // 4 x 8, portrait: a blue top quarter, a red middle half, a green bottom quarter.
    Bytes portrait;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            const Bytes colour = y < 2 ? Bytes{0, 0, 255, 255} : y < 6 ? Bytes{255, 0, 0, 255} : Bytes{0, 255, 0, 255};
            portrait.insert(portrait.end(), colour.begin(), colour.end());
        }
    ASSERT_TRUE(WriteRgbaPng(At("portrait.png"), 4, 8, portrait));
    // 8 x 4, landscape, opaque white.
    ASSERT_TRUE(WriteRgbaPng(At("landscape.png"), 8, 4, Bytes(8 * 4 * 4, 255)));

    const Bytes blue = {0, 0, 255, 255}, red = {255, 0, 0, 255}, green = {0, 255, 0, 255},
                white = {255, 255, 255, 255}, clear = {0, 0, 0, 0}, black = {0, 0, 0, 255};
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* input;
        const char* output;
        uint32_t side;
        // Expected colour of texel (x, y) seen upright.
        std::function<Bytes(uint32_t x, uint32_t y)> texel;
        const char* summary;
    } cases[] = {
        {"portrait sprite fitted", {}, "portrait.png", "p.texa", 8,
         [&](uint32_t x, uint32_t y) { return x < 2 || x >= 6 ? clear : y < 2 ? blue : y < 6 ? red : green; },
         "4 x 8 PNG -> OUT: 8 x 8 RGBA .texa, fitted inside the square, padded with transparency"},
        {"portrait star fitted", {}, "portrait.png", "p.tex", 8,
         [&](uint32_t x, uint32_t y) { return x < 2 || x >= 6 ? black : y < 2 ? blue : y < 6 ? red : green; },
         "4 x 8 PNG -> OUT: 8 x 8 RGB .tex, fitted inside the square, padded with black"},
        {"portrait cropped", {"--crop"}, "portrait.png", "c.texa", 4,
         [&](uint32_t, uint32_t) { return red; }, "4 x 8 PNG -> OUT: 4 x 4 RGBA .texa, cropped to fill the square"},
        {"landscape fitted and scaled", {"--size", "4"}, "landscape.png", "l.texa", 4,
         [&](uint32_t, uint32_t y) { return y == 0 || y == 3 ? clear : white; },
         "8 x 4 PNG -> OUT: 4 x 4 RGBA .texa, fitted inside the square, padded with transparency"},
        {"landscape cropped and scaled", {"--size", "16", "--crop"}, "landscape.png", "lc.tex", 16,
         [&](uint32_t, uint32_t) { return white; }, "8 x 4 PNG -> OUT: 16 x 16 RGB .tex, cropped to fill the square"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"from-png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(At(c.input));
        args.push_back(At(c.output));
        const CommandResult run = CardTex(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string summary = c.summary;
        summary.replace(summary.find("OUT"), 3, At(c.output));
        EXPECT_EQ(run.out, At(c.input) + ": " + summary + "\n");
        uint32_t width = 0, height = 0;
        const Bytes seen = ReadSeen(At(c.output), width, height);
        ASSERT_EQ(width, c.side);
        ASSERT_EQ(height, c.side);
        for (uint32_t y = 0; y < c.side; ++y)
            for (uint32_t x = 0; x < c.side; ++x)
                ASSERT_EQ(Bytes(&seen[(y * c.side + x) * 4], &seen[(y * c.side + x) * 4 + 4]), c.texel(x, y))
                    << "texel " << x << ", " << y;
    }
}

// JPEG photos: every EXIF orientation is turned upright. The picture seen
// upright is 16 x 8 with four coloured quarters; each file stores it as a
// camera would for that orientation.
TEST_F(CardTexTest, JpegPhotosAreTurnedUpright)
{
    const uint8_t quarter[4][3] = {{250, 20, 20}, {20, 250, 20}, {20, 20, 250}, {250, 250, 250}};
    auto upright = [&](uint32_t x, uint32_t y) { return quarter[(y >= 4) * 2 + (x >= 8)]; };
    for (int orientation = 0; orientation <= 8; ++orientation) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + (bigEndian ? " MM" : " II"));
            const bool turned = orientation >= 5;
            const uint32_t sw = turned ? 8 : 16, sh = turned ? 16 : 8;
            Bytes stored(size_t(sw) * sh * 3);
            // Where stored texel (sx, sy) shows upright, by the EXIF definitions.
            for (uint32_t sy = 0; sy < sh; ++sy)
                for (uint32_t sx = 0; sx < sw; ++sx) {
                    uint32_t x = sx, y = sy;
                    switch (orientation) {
                    case 2: x = sw - 1 - sx; break;
                    case 3: x = sw - 1 - sx; y = sh - 1 - sy; break;
                    case 4: y = sh - 1 - sy; break;
                    case 5: x = sy; y = sx; break;
                    case 6: x = sh - 1 - sy; y = sx; break;
                    case 7: x = sh - 1 - sy; y = sw - 1 - sx; break;
                    case 8: x = sy; y = sw - 1 - sx; break;
                    default: break;
                    }
                    std::memcpy(&stored[(size_t(sy) * sw + sx) * 3], upright(x, y), 3);
                }
            const std::string in = At("photo.jpg"), out = At("photo.texa");
            ASSERT_TRUE(WriteJpeg(in, sw, sh, stored, orientation, bigEndian));
            const CommandResult run = CardTex({"from-png", in, out});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, in + ": 16 x 8 JPEG -> " + out +
                                   ": 16 x 16 RGBA .texa, fitted inside the square, padded with transparency\n");
            uint32_t width = 0, height = 0;
            const Bytes seen = ReadSeen(out, width, height);
            ASSERT_EQ(width, 16u);
            // Quarter centres, in the 16 x 8 band that starts at row 4.
            for (uint32_t y : {2u, 6u})
                for (uint32_t x : {3u, 12u}) {
                    const uint8_t* t = &seen[((y + 4) * 16 + x) * 4];
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(t[c], upright(x, y)[c], 24) << "x " << x << " y " << y << " channel " << c;
                    EXPECT_EQ(t[3], 255);
                }
            EXPECT_EQ(seen[3], 0) << "transparent padding above";
            if (orientation != 0 || bigEndian)
                continue;
            // A photo made small is decoded small: same upright result.
            const CommandResult small = CardTex({"from-png", "--size", "4", in, At("small.tex")});
            ASSERT_EQ(small.status, 0) << small.err;
            EXPECT_EQ(small.out, in + ": 16 x 8 JPEG -> " + At("small.tex") +
                                     ": 4 x 4 RGB .tex, fitted inside the square, padded with black\n");
        }
    }
}

// Photos that cannot become a picture are refused with one line and leave
// nothing behind; one too large for the square without --size is refused
// from its header, before it is decoded, and converts with --size.
TEST_F(CardTexTest, DamagedAndOversizedPhotosAreRefused)
{
    ASSERT_TRUE(WriteJpeg(At("wide.jpg"), 20000, 8, Bytes(20000 * 8 * 3, 120), 0));
    ASSERT_TRUE(WriteJpeg(At("tall.jpg"), 20000, 8, Bytes(20000 * 8 * 3, 120), 6)); // stored on its side
    const Bytes good = ReadBytes(At("wide.jpg"));
    std::ofstream(At("cut.jpg"), std::ios::binary).write(reinterpret_cast<const char*>(good.data()), 40);
    std::ofstream(At("junk.jpg"), std::ios::binary).write("\xFF\xD8\xFF\x00 not a photo at all", 24);
    const struct {
        const char* input;
        const char* mentions;
    } cases[] = {
        {"wide.jpg", "\" is 20000 x 8, larger than the 4096 x 4096 that OpenGL can hold on phones; use --size."},
        {"tall.jpg", "\" is 8 x 20000, larger than the 4096 x 4096 that OpenGL can hold on phones; use --size."},
        {"cut.jpg", "Could not read \""},
        {"junk.jpg", "Could not read \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        ExpectCleanFailure(CardTex({"from-png", At(c.input), At("out.texa")}, AddressLimit("200000000")),
                           At("out.texa"), c.mentions);
    }
    const CommandResult fitted = CardTex({"from-png", "--size", "64", At("tall.jpg"), At("tall.texa")});
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    EXPECT_EQ(fitted.out, At("tall.jpg") + ": 8 x 20000 JPEG -> " + At("tall.texa") +
                              ": 64 x 64 RGBA .texa, fitted inside the square, padded with transparency\n");
}

// Bytes that differ on every run, so the hostile files below are fresh
// variants, not one fixed file.
Bytes FreshNoise(size_t count)
{
    static uint32_t seed = uint32_t(getpid()) * 2654435761u ^ uint32_t(time(nullptr));
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

// Where the first marker `second` (0xFF second) starts in a JPEG, or 0.
size_t FindMarker(const Bytes& jpeg, uint8_t second)
{
    for (size_t at = 2; at + 1 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == second)
            return at;
    return 0;
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Hostile photos, made fresh from a noisy picture: each must be refused with
// its sentence, leave nothing behind, and stay within a stated memory bound
// (card-tex runs under an address-space limit), however large its header
// says it is. The good variants next to them convert.
TEST_F(CardTexTest, HostilePhotosAreRefusedWithinBoundedMemory)
{
    const uint32_t w = 64 + FreshNoise(1)[0] % 32, h = 48 + FreshNoise(1)[0] % 32;
    ASSERT_TRUE(WriteJpeg(At("good.jpg"), w, h, FreshNoise(size_t(w) * h * 3), 0));
    const std::vector<jpeg_scan_info> usualProgression;
    ASSERT_TRUE(WriteJpeg(At("progressive.jpg"), w, h, FreshNoise(size_t(w) * h * 3), 0, false, &usualProgression));
    const Bytes good = ReadBytes(At("good.jpg"));
    const Bytes progressive = ReadBytes(At("progressive.jpg"));
    const size_t scan = FindMarker(good, 0xDA);
    ASSERT_GT(scan, 0u);
    const size_t scanData = scan + 2 + (size_t(good[scan + 2]) << 8 | good[scan + 3]);

    WriteBytes(At("half.jpg"), Bytes(good.begin(), good.begin() + good.size() / 2));
    WriteBytes(At("after-scan-header.jpg"), Bytes(good.begin(), good.begin() + scanData));
    Bytes garbage = good;
    const Bytes noise = FreshNoise((garbage.size() - scanData) / 3);
    std::copy(noise.begin(), noise.end(), garbage.begin() + scanData + noise.size());
    garbage[scanData + noise.size()] = 0xFF; // a marker where the scan's data should go on
    garbage[scanData + noise.size() + 1] = 0x99;
    WriteBytes(At("garbage.jpg"), garbage);

    // Progressive, with a header that claims side x side: the coefficients
    // alone would be 3 bytes a texel.
    auto claiming = [&](const Bytes& jpeg, uint32_t side) {
        Bytes claimed = jpeg;
        const size_t frame = FindMarker(claimed, 0xC2);
        EXPECT_GT(frame, 0u);
        claimed[frame + 5] = uint8_t(side >> 8);
        claimed[frame + 6] = uint8_t(side);
        claimed[frame + 7] = uint8_t(side >> 8);
        claimed[frame + 8] = uint8_t(side);
        return claimed;
    };
    WriteBytes(At("claims-16000.jpg"), claiming(progressive, 16000));
    WriteBytes(At("claims-8000.jpg"), claiming(progressive, 8000));

    // 190 scans, each a lawful step: the DC, then every AC coefficient of
    // every component in a scan of its own.
    std::vector<jpeg_scan_info> manyScans;
    manyScans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int component = 0; component < 3; ++component)
        for (int k = 1; k < 64; ++k)
            manyScans.push_back({1, {component, 0, 0, 0}, k, k, 0, 0});
    ASSERT_TRUE(WriteJpeg(At("many-scans.jpg"), 16, 16, FreshNoise(16 * 16 * 3), 0, false, &manyScans));

    // A PNG that declares a 2 GB text chunk and ends after its header.
    ASSERT_TRUE(WriteRgbaPng(At("small.png"), 4, 4, FreshNoise(4 * 4 * 4)));
    Bytes bigChunk = ReadBytes(At("small.png"));
    bigChunk.resize(33); // signature and IHDR
    for (int b : {0x7F, 0xFF, 0xFF, 0xF0, int('t'), int('E'), int('X'), int('t'), int('a'), int('b'), int('c')})
        bigChunk.push_back(uint8_t(b));
    WriteBytes(At("big-chunk.png"), bigChunk);

    const struct {
        const char* input;
        const char* mentions;
    } refused[] = {
        {"half.jpg", "Premature end of JPEG file"},
        {"after-scan-header.jpg", "Premature end of JPEG file"},
        {"garbage.jpg", "Corrupt JPEG data"},
        {"claims-16000.jpg", "it is a progressive JPEG of 16000 x 16000, which would take 768 MB to decode, "
                             "more than the 256 MB allowed"},
        {"claims-8000.jpg", "Corrupt JPEG data"},
        {"many-scans.jpg", "it has more than 100 scans"},
        {"big-chunk.png", "Could not read \""},
    };
    // Well above what the 256 MB coefficient limit lets a photo take, far
    // below what the claimed sizes would cost without it.
    const std::string limit = AddressLimit("450000000");
    for (const auto& c : refused) {
        SCOPED_TRACE(c.input);
        ExpectCleanFailure(CardTex({"from-png", "--size", "64", At(c.input), At("out.texa")}, limit), At("out.texa"),
                           c.mentions);
    }
    for (const char* input : {"good.jpg", "progressive.jpg"}) {
        SCOPED_TRACE(input);
        const CommandResult converted = CardTex({"from-png", "--size", "32", At(input), At("out.tex")}, limit);
        EXPECT_EQ(converted.status, 0) << converted.err;
        EXPECT_EQ(ReadBytes(At("out.tex")).size(), 4u + 32 * 32 * 3);
    }
}

// The peak resident memory of one card-tex run, in kilobytes (-1 when it
// could not be run or was ended by a signal); its output goes nowhere.
long PeakKilobytes(const std::vector<std::string>& args)
{
    std::vector<std::string> arguments = {CARD_TEX_PATH};
    arguments.insert(arguments.end(), args.begin(), args.end());
    const int nowhere = open("/dev/null", O_WRONLY);
    const pid_t child = StartProgram(arguments, nowhere, nowhere);
    close(nowhere);
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return -1;
    return usage.ru_maxrss;
}

// Without any limit set, a PNG's chunk that claims 2 GB costs nothing: the
// chunks the picture does not need are skipped, not allocated as claimed.
// One that holds a text, a gamma and a colour profile converts as the same
// picture without them.
TEST_F(CardTexTest, ChunksThePictureDoesNotNeedCostNoMemory)
{
    ASSERT_TRUE(WriteRgbaPng(At("small.png"), 4, 4, FreshNoise(4 * 4 * 4)));
    const Bytes small = ReadBytes(At("small.png"));
    auto chunk = [](const char* type, const Bytes& data, uint32_t claimed) {
        Bytes out(8 + data.size());
        for (int n = 0; n < 4; ++n) {
            out[size_t(n)] = uint8_t(claimed >> (24 - 8 * n));
            out[size_t(4 + n)] = uint8_t(type[n]);
        }
        std::copy(data.begin(), data.end(), out.begin() + 8);
        const uint32_t crc = uint32_t(crc32(0, out.data() + 4, unsigned(out.size() - 4)));
        for (int shift : {24, 16, 8, 0})
            out.push_back(uint8_t(crc >> shift));
        return out;
    };
    for (const char* type : {"tEXt", "zTXt", "iCCP", "eXIf"}) {
        SCOPED_TRACE(type);
        Bytes claims(small.begin(), small.begin() + 33); // signature and header
        const Bytes header = chunk(type, {}, 2140637195u);
        claims.insert(claims.end(), header.begin(), header.begin() + 8); // and nothing after
        WriteBytes(At("claims.png"), claims);
        const long peak = PeakKilobytes({"from-png", At("claims.png"), At("out.texa")});
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, 200000) << "kilobytes";
        EXPECT_FALSE(fs::exists(At("out.texa")));
    }

    const std::string words = "Comment";
    Bytes text(words.begin(), words.end());
    text.push_back(0);
    text.insert(text.end(), 5000, 'x');
    Bytes extra(small.begin(), small.begin() + 33);
    for (const Bytes& more : {chunk("gAMA", {0, 0, 0x27, 0x10}, 4), chunk("tEXt", text, uint32_t(text.size()))})
        extra.insert(extra.end(), more.begin(), more.end());
    extra.insert(extra.end(), small.begin() + 33, small.end());
    WriteBytes(At("extra.png"), extra);
    ASSERT_EQ(CardTex({"from-png", At("small.png"), At("plain.texa")}).status, 0);
    const CommandResult run = CardTex({"from-png", At("extra.png"), At("extra.texa")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(At("extra.texa")), ReadBytes(At("plain.texa")));
}

// What card-tex writes under the limits a person's machine may set: a
// file-size limit (SIGXFSZ), a disk that fills half-way through card-tex
// new, a read-only target, a name near the 255-byte limit.
TEST_F(CardTexTest, WritesEndCleanlyWhereTheFileSystemSaysNo)
{
    ASSERT_TRUE(WriteRgbaPng(At("photo.png"), 64, 64, FreshNoise(64 * 64 * 4)));
    // ulimit -f 8: at most 8 KB a file, less than a 64 x 64 .texa.
    const CommandResult limited = CardTex({"from-png", At("photo.png"), At("big.texa")}, "prlimit --fsize=8192 ");
    ExpectCleanFailure(limited, At("big.texa"), "File too large");

    // The four defaults take about 100 KB: a 48 KB disk fills part-way. A
    // small disk of its own needs a private mount (root); CI always has one.
    const bool canMount = std::system("unshare -m true 2>/dev/null") == 0;
    const char* ci = std::getenv("CI");
    if (!canMount)
        EXPECT_FALSE(ci && std::string(ci) == "true") << "no private mount can be made here (root is needed)";
    else if (std::system(("unshare -m sh -c 'mount -t tmpfs -o size=48k tmpfs " + Quote(dir.string()) + " && " +
                     Quote(CARD_TEX_PATH) + " new " + Quote(At("my-card")) +
                     " >/dev/null 2>&1; test ! -e " + Quote(At("my-card")) + "' 2>/dev/null").c_str()) != 0)
        ADD_FAILURE() << "card-tex new on a full disk left a part of the card folder behind";

    std::ofstream(At("kept.texa")) << "mine";
    fs::permissions(At("kept.texa"), fs::perms::owner_read | fs::perms::group_read);
    ExpectCleanFailure(CardTex({"from-png", At("photo.png"), At("kept.texa")}), "", "it is read-only");
    EXPECT_EQ(ReadText(At("kept.texa")), "mine");

    const std::string longName = std::string(250, 'n') + ".texa"; // 255 bytes, as long as a name may be
    const CommandResult made = CardTex({"from-png", "--size", "8", At("photo.png"), At(longName)});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(ReadBytes(At(longName)).size(), 4u + 8 * 8 * 4);
    ExpectNoTemporaries();
}

// A photo copied in place of a card picture is named for what it is.
TEST_F(CardTexTest, InfoRecognisesAPhotoInAPicturesPlace)
{
    ASSERT_TRUE(WriteJpeg(At("Pumaro.texa"), 40, 40, FreshNoise(40 * 40 * 3), 0));
    ASSERT_TRUE(WriteRgbaPng(At("Star1.tex"), 4, 4, FreshNoise(4 * 4 * 4)));
    for (const char* name : {"Pumaro.texa", "Star1.tex"}) {
        SCOPED_TRACE(name);
        const CommandResult info = CardTex({"info", At(name)});
        EXPECT_EQ(info.status, 1);
        const std::string kind = name[0] == 'P' ? "JPEG" : "PNG";
        EXPECT_NE(info.out.find("loads:         no. It is a " + kind + " picture, not one in the card's own format"),
                  std::string::npos) << info.out;
        EXPECT_NE(info.out.find("card-tex from-png "), std::string::npos) << info.out;
    }
}

// The limits on hostile files are stated where people look for them.
TEST_F(CardTexTest, HelpStatesTheLimits)
{
    const CommandResult help = CardTex({"--help"});
    ASSERT_EQ(help.status, 0);
    for (const char* limit : {"more than 256 MB", "more than 100 scans", "larger than 16 MB", "1/2, 1/4 or 1/8"})
        EXPECT_NE(help.out.find(limit), std::string::npos) << limit;
}

// The warnings that a picture will show as a square on the card.
TEST_F(CardTexTest, WarnsWhenAPictureWillShowAsASquare)
{
    Bytes opaque(4 * 4 * 4, 200), glow(4 * 4 * 4, 0);
    for (size_t n = 3; n < glow.size(); n += 4)
        glow[n] = 255;
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x)
            std::memset(&glow[(y * 4 + x) * 4], 255, 4);
    for (size_t n = 3; n < opaque.size(); n += 4)
        opaque[n] = 255;
    ASSERT_TRUE(WriteRgbaPng(At("opaque.png"), 4, 4, opaque));
    ASSERT_TRUE(WriteRgbaPng(At("glow.png"), 4, 4, glow));
    ASSERT_TRUE(WriteRgbaPng(At("wide.png"), 4, 2, Bytes(opaque.begin(), opaque.begin() + 32)));
    const struct {
        const char* input;
        const char* output;
        const char* warning; // "" for none
    } cases[] = {
        {"opaque.png", "s.texa", "has no transparency, so the sprite will show as a square"},
        {"wide.png", "w.texa", ""}, // padded with transparency
        {"opaque.png", "s.tex", "is not dark (brightest value 200 of 255)"},
        {"glow.png", "g.tex", ""},
        {"glow.png", "g.texa", "has no transparency"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        const CommandResult run = CardTex({"from-png", At(c.input), At(c.output)});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(fs::exists(At(c.output))) << "a warning does not stop the conversion";
        if (*c.warning) {
            EXPECT_EQ(run.err.rfind("card-tex: warning: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
}

// card-tex new makes a folder ready for a person's pictures, and never
// replaces a picture that is there.
TEST_F(CardTexTest, NewMakesAPictureFolderAndKeepsExistingPictures)
{
    const CommandResult made = CardTex({"new", At("my-card")});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(CardTex({"defaults", At("reference")}).status, 0);
    for (const char* name : {"Star1.tex", "Star2.tex", "Star3.tex", "Pumaro.texa"})
        EXPECT_EQ(ReadBytes(At("my-card/Data/") + name), ReadBytes(At("reference/") + name)) << name;
    EXPECT_NE(made.out.find(At("my-card/Data")), std::string::npos) << made.out;

    std::ofstream(At("my-card/Data/Star2.tex")) << "my own star";
    fs::remove(At("my-card/Data/Star1.tex"));
    ExpectCleanFailure(CardTex({"new", At("my-card")}), "", "Star2.tex\" already exists");
    EXPECT_EQ(ReadText(At("my-card/Data/Star2.tex")), "my own star");
    EXPECT_FALSE(fs::exists(At("my-card/Data/Star1.tex"))) << "nothing is written when one picture is there";
    ExpectCleanFailure(CardTex({"new"}), "", "new takes one folder");
}

// Names that are not files, as the input of every command: refused at once
// by what they are, never waited on, never described as "0 bytes".
TEST_F(CardTexTest, InputsThatAreNotFilesAreRefusedByKind)
{
    ASSERT_EQ(mkfifo(At("pipe.tex").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(At("pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mknod(At("null.texa").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "the tests run as root";
    ASSERT_EQ(mknod(At("zero.png").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
    ASSERT_EQ(mknod(At("disk.tex").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
    fs::create_directory(At("folder.tex"));
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sock = At("sock.tex");
    ASSERT_LT(sock.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, sock.c_str(), sock.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        std::vector<std::string> args;
        std::string sentence;
    } cases[] = {
        {{"info", At("pipe.tex")}, "Could not load \"" + At("pipe.tex") + "\": it is a named pipe, not a file."},
        {{"info", At("null.texa")}, "Could not load \"" + At("null.texa") + "\": it is a character device, not a file."},
        {{"info", At("disk.tex")}, "Could not load \"" + At("disk.tex") + "\": it is a block device, not a file."},
        {{"info", At("sock.tex")}, "Could not load \"" + At("sock.tex") + "\": it is a socket, not a file."},
        {{"info", At("folder.tex")}, "Could not load \"" + At("folder.tex") + "\": it is a folder, not a file."},
        {{"to-png", At("pipe.tex"), At("a.png")}, "\"" + At("pipe.tex") + "\": it is a named pipe, not a file."},
        {{"to-png", At("null.texa"), At("b.png")}, "it is a character device, not a file."},
        {{"from-png", At("pipe.png"), At("c.tex")}, "Could not read \"" + At("pipe.png") + "\": it is a named pipe, not a file."},
        {{"from-png", At("zero.png"), At("d.tex")}, "Could not read \"" + At("zero.png") + "\": it is a character device, not a file."},
        {{"from-png", At("folder.tex"), At("e.tex")}, "it is a folder, not a file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CommandResult run = CardTex(c.args);
        ASSERT_NE(run.status, 124) << "card-tex waited on its input";
        ExpectCleanFailure(run, c.args.size() > 2 ? c.args[2] : "", c.sentence);
        EXPECT_EQ(run.err.find("0 bytes"), std::string::npos) << run.err;
    }
    close(listener);
}

// A sparse 65535 x 65535 .texa that really is as long as its header asks
// (17 GB, nearly all holes): info and to-png refuse it at once, naming both
// sizes, without reading it.
TEST_F(CardTexTest, PicturesLargerThanOpenGLHoldsAreRefused)
{
    std::ofstream(At("giant.texa"), std::ios::binary).write("\xFF\xFF\xFF\xFF", 4);
    fs::resize_file(At("giant.texa"), 4 + uint64_t(65535) * 65535 * 4);
    const std::string sentence = "Could not load \"" + At("giant.texa") +
                                 "\": the picture is 65535 x 65535, larger than the 16384 x 16384 that OpenGL can hold.";
    const CommandResult info = CardTex({"info", At("giant.texa")});
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.out.find("actual size:   17,179,344,904 bytes\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("loads:         no. " + sentence + "\n"), std::string::npos) << info.out;
    ExpectCleanFailure(CardTex({"to-png", At("giant.texa"), At("giant.png")}, AddressLimit("1000000000")),
                       At("giant.png"), sentence);
    fs::remove(At("giant.texa"));

    // A picture file with a small picture and a tail past 4 GiB loads, as
    // it does for every build of the card.
    std::ofstream(At("tail.tex"), std::ios::binary).write("\x01\x00\x01\x00\x10\x20\x30", 7);
    fs::resize_file(At("tail.tex"), (uint64_t(1) << 32) + 100);
    const CommandResult tail = CardTex({"info", At("tail.tex")});
    EXPECT_EQ(tail.status, 0);
    EXPECT_NE(tail.out.find("loads:         yes\n"), std::string::npos) << tail.out;
}

// 16-bit RGBA written with Adam7 interlacing by libpng's full writer, from
// known texels: card-tex gives the same picture as from the same texels
// written without interlacing, and both equal the texels scaled to 8 bits.
TEST_F(CardTexTest, SixteenBitInterlacedPngReadsCorrectly)
{
    const uint32_t width = 13, height = 11; // not multiples of the 8 x 8 Adam7 block
    Bytes rows;
    Bytes expected;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint16_t v[4] = {uint16_t(x * 5000 + y * 7), uint16_t(y * 6000 + x * 3),
                                   uint16_t((x * 977 + y * 1931) * 17), uint16_t(65535 - x * 1000 - y * 2000)};
            for (uint16_t c : v) {
                rows.insert(rows.end(), {uint8_t(c >> 8), uint8_t(c & 0xFF)});
                expected.push_back(uint8_t((c * 2u + 257u) / 514u)); // round(c / 257)
            }
        }
    for (int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
        SCOPED_TRACE(interlace ? "Adam7" : "plain");
        const std::string in = At("deep.png"), out = At("deep.texa");
        ASSERT_TRUE(WriteRawPng(in, width, height, PNG_COLOR_TYPE_RGB_ALPHA, 16, rows, {}, {}, interlace));

        const CommandResult run = CardTex({"from-png", "--crop", in, out});
        ASSERT_EQ(run.status, 0) << run.err;
        // The centre 11 x 11 of the picture, seen upright.
        uint32_t side = 0, sideToo = 0;
        const Bytes seen = ReadSeen(out, side, sideToo);
        ASSERT_EQ(side, height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < side; ++x)
                ASSERT_EQ(Bytes(&seen[(y * side + x) * 4], &seen[(y * side + x) * 4 + 4]),
                          Bytes(&expected[(y * width + x + 1) * 4], &expected[(y * width + x + 1) * 4 + 4]))
                    << "texel " << x << ", " << y;
    }
}

// Memory: a conversion too large for the memory there is ends with one line
// and a non-zero status; shrinking a huge PNG needs memory for the output,
// not for the input.
TEST_F(CardTexTest, MemoryIsBoundedAndItsLackIsOneLine)
{
    const std::string limit = AddressLimit("300000000");
    if (limit.empty())
        GTEST_SKIP() << "no memory limit can be set under the sanitizers";
    ASSERT_TRUE(WriteRgbaPng(At("small.png"), 32, 32, Bytes(32 * 32 * 4, 90)));
    // The largest picture card-tex makes, 4096 x 4096, takes 128 MB to make.
    const CommandResult big =
        CardTex({"from-png", "--size", "4096", At("small.png"), At("big.texa")}, AddressLimit("100000000"));
    ExpectCleanFailure(big, At("big.texa"), "there is not enough memory for this picture");

    // 12000 x 12000 in one palette colour: 576 MB as RGBA, 4.6 GB as the
    // double-precision working copy a whole-picture resampler would need,
    // both far beyond the limit.
    const uint32_t huge = 12000;
    {
        std::FILE* file = std::fopen(At("huge.png").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop pngInfo = png_create_info_struct(png);
        ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
        png_init_io(png, file);
        png_set_IHDR(png, pngInfo, huge, huge, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        const png_color palette[2] = {{200, 100, 50}, {0, 0, 0}};
        png_set_PLTE(png, pngInfo, palette, 2);
        png_write_info(png, pngInfo);
        const Bytes row(huge / 8, 0);
        for (uint32_t y = 0; y < huge; ++y)
            png_write_row(png, row.data());
        png_write_end(png, pngInfo);
        png_destroy_write_struct(&png, &pngInfo);
        std::fclose(file);
    }
    const CommandResult shrink = CardTex({"from-png", "--size", "64", At("huge.png"), At("huge.tex")}, limit);
    ASSERT_EQ(shrink.status, 0) << shrink.err;
    EXPECT_EQ(shrink.out, At("huge.png") + ": 12000 x 12000 PNG -> " + At("huge.tex") + ": 64 x 64 RGB .tex, scaled\n");
    uint32_t width = 0, height = 0;
    const Bytes seen = ReadSeen(At("huge.tex"), width, height);
    ASSERT_EQ(width, 64u);
    EXPECT_EQ(Bytes(seen.begin(), seen.begin() + 4), Bytes({200, 100, 50, 255}));
    EXPECT_EQ(Bytes(seen.end() - 4, seen.end()), Bytes({200, 100, 50, 255}));
}

// The defaults: deterministic, the stated sizes, glows that are black on
// the whole border (no square shows under additive blending) and bright in
// the middle, three different stars, and a sprite on full transparency
// with soft (anti-aliased) edges.
TEST_F(CardTexTest, DefaultPictures)
{
    ASSERT_EQ(CardTex({"defaults", At("one/Data")}).status, 0);
    ASSERT_EQ(CardTex({"defaults", At("two")}).status, 0);
    std::vector<Bytes> stars;
    for (const char* name : {"Star1.tex", "Star2.tex", "Star3.tex", "Pumaro.texa"}) {
        SCOPED_TRACE(name);
        const Bytes file = ReadBytes(At(std::string("one/Data/") + name));
        EXPECT_EQ(file, ReadBytes(At(std::string("two/") + name))) << "same bytes every time";
        const bool sprite = std::string(name) == "Pumaro.texa";
        const uint32_t size = sprite ? 128 : 64;
        const int bpp = sprite ? 4 : 3;
        ASSERT_EQ(file.size(), 4u + size * size * bpp);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Bytes({uint8_t(size), 0, uint8_t(size), 0}));
        auto texel = [&](uint32_t x, uint32_t y) { return &file[4 + (size_t(y) * size + x) * bpp]; };
        for (uint32_t n = 0; n < size; ++n) {
            for (const uint8_t* t : {texel(n, 0), texel(n, size - 1), texel(0, n), texel(size - 1, n)}) {
                if (sprite)
                    ASSERT_EQ(t[3], 0) << "transparent border at " << n;
                else
                    ASSERT_EQ(t[0] + t[1] + t[2], 0) << "black border at " << n;
            }
        }
        if (sprite) {
            int opaque = 0, partial = 0;
            for (size_t n = 4 + 3; n < file.size(); n += 4) {
                opaque += file[n] == 255;
                partial += file[n] > 0 && file[n] < 255;
            }
            EXPECT_GT(opaque, 1000);
            EXPECT_GT(partial, 200) << "edges are anti-aliased";
        } else {
            EXPECT_GT(texel(size / 2, size / 2)[0], 200) << "bright centre";
            // Brightness never rises from the centre outwards along a row.
            for (uint32_t x = size / 2; x + 1 < size; ++x)
                EXPECT_LE(texel(x + 1, size / 2)[0], texel(x, size / 2)[0] + (name[4] == '3' ? 40 : 0));
            stars.push_back(file);
        }
    }
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_NE(stars[0], stars[1]);
    EXPECT_NE(stars[1], stars[2]);
    EXPECT_NE(stars[0], stars[2]);
}

} // namespace
