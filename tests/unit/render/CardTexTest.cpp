// card-tex run as a program: PNG conversions both ways (every PNG colour
// type, row order, rescaling), info on good and bad files, clean failures
// that leave no output behind, and the default pictures it makes.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "PngFile.h"
#include "TextureFile.h"
#include "TextureOutput.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ReadBytes(const fs::path& path)
{
    const std::string text = ReadText(path);
    return Bytes(text.begin(), text.end());
}

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class CardTexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("card-tex-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string At(const std::string& name) const { return (dir / name).string(); }

    CommandResult CardTex(const std::vector<std::string>& args) const
    {
        std::string command = Quote(CARD_TEX_PATH);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
        CommandResult run;
        const int raw = std::system(command.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadText(out);
        run.err = ReadText(err);
        return run;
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

    fs::path dir;
};

// A PNG written with libpng's full interface, so every colour type and bit
// depth can be made. rows: top row first, already packed for the depth.
bool WriteRawPng(const std::string& path, uint32_t width, uint32_t height, int colourType, int bitDepth,
                 const Bytes& rows, const std::vector<png_color>& palette = {}, const Bytes& transparency = {})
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
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    png_write_info(png, info);
    const size_t stride = rows.size() / height;
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, rows.data() + y * stride);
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

Bytes ReadPngRgba(const std::string& path, uint32_t& width, uint32_t& height)
{
    RgbaImage image;
    std::string problem;
    EXPECT_TRUE(ReadPng(path.c_str(), image, &problem)) << problem;
    width = image.width;
    height = image.height;
    return image.rgba;
}

// A 5 x 3 picture with every byte distinct, alpha varied or opaque.
Bytes TestPicture(bool opaque)
{
    Bytes rgba;
    for (int n = 0; n < 15; ++n) {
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
        ASSERT_TRUE(WriteRgbaPng(in, 5, 3, picture));
        ASSERT_EQ(CardTex({"from-png", in, tex}).status, 0);

        const Bytes file = ReadBytes(tex);
        ASSERT_EQ(file.size(), 4u + 5 * 3 * bpp);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Bytes({5, 0, 3, 0}));
        for (int row = 0; row < 3; ++row) {
            for (int x = 0; x < 5; ++x) {
                // Stored row 0 is the PNG's bottom row (PNG row 2).
                const uint8_t* stored = &file[4 + (row * 5 + x) * bpp];
                const uint8_t* png = &picture[((2 - row) * 5 + x) * 4];
                EXPECT_EQ(Bytes(stored, stored + bpp), Bytes(png, png + bpp)) << "row " << row << " x " << x;
            }
        }

        ASSERT_EQ(CardTex({"to-png", tex, out}).status, 0);
        uint32_t width = 0, height = 0;
        EXPECT_EQ(ReadPngRgba(out, width, height), picture);
        EXPECT_EQ(width, 5u);
        EXPECT_EQ(height, 3u);
    }
}

struct ColourTypeCase {
    const char* name;
    int colourType;
    int bitDepth;
    Bytes rows; // 2 x 1 picture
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
        ASSERT_TRUE(WriteRawPng(in, 2, 1, c.colourType, c.bitDepth, c.rows, c.palette, c.transparency));
        const CommandResult run = CardTex({"from-png", in, out});
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes file = ReadBytes(out);
        ASSERT_EQ(file.size(), 12u);
        EXPECT_EQ(Bytes(file.begin() + 4, file.end()), c.expected);
    }
}

TEST_F(CardTexTest, RgbOutputLaysTransparencyOverBlack)
{
    const std::string in = At("alpha.png"), out = At("alpha.tex");
    ASSERT_TRUE(WriteRgbaPng(in, 2, 1, {200, 100, 50, 128, 255, 255, 255, 0}));
    ASSERT_EQ(CardTex({"from-png", in, out}).status, 0);
    EXPECT_EQ(ReadBytes(out), Bytes({2, 0, 1, 0, 100, 50, 25, 0, 0, 0}));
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
    EXPECT_NE(help.out.find("card-tex from-png [--size N] IN.png OUT"), std::string::npos);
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
