// card-render seen from outside: its pictures against committed ones, the
// same bytes on every run, frame 1 showing the stars where the scene puts
// them, and clear refusals that leave nothing behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DrivenCard.h"
#include "FrameImage.h"
#include "OffscreenGL.h"
#include "RandomState.h"
#include "RunProgram.h"
#include "Scene.h"
#include "CardPictures.h"

namespace fs = std::filesystem;

namespace {

const std::string CardRender = CARD_RENDER_PATH;
const std::string DataFolder = CARD_DATA_PATH;
const std::string GoldenFolder = GOLDEN_PATH;
constexpr int Width = 320;
constexpr int Height = 200;

// The stated tolerance: a pixel counts as different when a channel is off
// by more than 2, and at most 0.5% of the pixels may be different.
constexpr int ChannelTolerance = 2;
constexpr double DifferentShareAllowed = 0.005;

struct ScratchFolder {
    fs::path path;
    ScratchFolder()
    {
        char name[] = "/tmp/card-golden-XXXXXX";
        path = mkdtemp(name) ? fs::path(name) : fs::path();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(path))
            names.push_back(entry.path().string());
        return names;
    }
};

std::string FrameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return name;
}

std::string Bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

RgbImage LoadPng(const std::string& path)
{
    RgbImage image;
    std::string problem;
    EXPECT_TRUE(ReadPng(path, image, problem)) << problem;
    return image;
}

ProgramResult Render(const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments = {CardRender, "--data", DataFolder};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram(arguments);
}

struct Difference {
    int64_t pixelsOver = 0;
    int maxChannel = 0;
};

Difference Compare(const RgbImage& a, const RgbImage& b)
{
    Difference difference;
    for (size_t i = 0; i + 2 < a.pixels.size(); i += 3) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])));
        difference.maxChannel = std::max(difference.maxChannel, worst);
        if (worst > ChannelTolerance)
            ++difference.pixelsOver;
    }
    return difference;
}

bool WithinTolerance(const RgbImage& a, const RgbImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    return double(Compare(a, b).pixelsOver) <= DifferentShareAllowed * double(a.width) * double(a.height);
}

// --- pictures with a top, a bottom, a left and a right -----------------------

// The default pictures (round glows, a snowflake) look the same turned over,
// so they cannot show a texture drawn upside down or mirrored. These can:
// each star picture lights only its upper-left quarter, each in a colour of
// its own, and the sprite is an opaque letter F on a clear ground. Rows are
// stored bottom first, as the file format has it.
void WriteLittleEndian16(std::ofstream& file, int value)
{
    file.put(char(value & 0xff));
    file.put(char((value >> 8) & 0xff));
}

void WriteOrientedPictures(const fs::path& folder)
{
    fs::create_directories(folder);
    const int starSide = 32;
    const uint8_t tints[3][3] = {{255, 80, 40}, {60, 255, 60}, {70, 120, 255}};
    for (int star = 0; star < 3; ++star) {
        std::ofstream file(folder / ("Star" + std::to_string(star + 1) + ".tex"), std::ios::binary);
        WriteLittleEndian16(file, starSide);
        WriteLittleEndian16(file, starSide);
        for (int row = 0; row < starSide; ++row)
            for (int x = 0; x < starSide; ++x) {
                const bool lit = x < starSide / 2 && row >= starSide / 2;
                for (int c = 0; c < 3; ++c)
                    file.put(char(lit ? tints[star][c] : 0));
            }
    }
    const int spriteSide = 64;
    std::ofstream file(folder / "Pumaro.texa", std::ios::binary);
    WriteLittleEndian16(file, spriteSide);
    WriteLittleEndian16(file, spriteSide);
    for (int row = 0; row < spriteSide; ++row) {
        const int y = spriteSide - 1 - row;  // from the top, as the letter is drawn
        for (int x = 0; x < spriteSide; ++x) {
            const bool stem = x >= 12 && x < 24 && y >= 8 && y < 56;
            const bool top = x >= 12 && x < 52 && y >= 8 && y < 18;
            const bool middle = x >= 12 && x < 42 && y >= 28 && y < 37;
            const bool ink = stem || top || middle;
            const uint8_t colour[4] = {uint8_t(ink ? 255 : 0), uint8_t(ink ? 230 : 0), uint8_t(ink ? 160 : 0),
                                       uint8_t(ink ? 255 : 0)};
            file.write(reinterpret_cast<const char*>(colour), 4);
        }
    }
}

// The default pictures with a greeting beside them: a light banner with a
// thick bar along its top and a notch at its left, so that a greeting drawn
// turned over, mirrored or squashed shows in the picture.
void WriteGreetingPictures(const fs::path& folder)
{
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(DataFolder))
        fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
    const int width = 256, height = 64;
    std::ofstream file(folder / "Greeting.texa", std::ios::binary);
    WriteLittleEndian16(file, width);
    WriteLittleEndian16(file, height);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;  // from the top
        for (int x = 0; x < width; ++x) {
            const bool frame = x >= 8 && x < width - 8 && y >= 8 && y < height - 8;
            const bool bar = frame && y < 24;
            const bool notch = x >= 8 && x < 40 && y >= 24 && y < 56;
            const uint8_t alpha = bar || notch ? 255 : frame ? 96 : 0;
            const uint8_t colour[4] = {255, 244, 214, alpha};
            file.write(reinterpret_cast<const char*>(colour), 4);
        }
    }
}

// --- the committed pictures -------------------------------------------------

// Each case: the pictures drawn with, the frame and its committed picture.
// Frames 1 and 120 use the default pictures; frame 60 (one burst out) uses
// the pictures above, where a texture turned over or mirrored, or bound to
// the wrong layer, moves or recolours light; frame 150 the default pictures
// with the greeting above, fully faded in.
enum class Pictures { Default, Oriented, Greeted };

struct GoldenCase {
    const char* name;
    Pictures pictures;
    int frame;
    const char* golden;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class GoldenFrames : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFrames, MatchTheCommittedPictureWithinTolerance)
{
    const GoldenCase& c = GetParam();
    ScratchFolder scratch;
    std::string pictures = DataFolder;
    if (c.pictures == Pictures::Oriented) {
        pictures = scratch / "pictures";
        WriteOrientedPictures(pictures);
    } else if (c.pictures == Pictures::Greeted) {
        pictures = scratch / "pictures";
        WriteGreetingPictures(pictures);
    }
    const ProgramResult run = RunProgram({CardRender, "--data", pictures, "--size", "320x200", "--frames",
                                          std::to_string(c.frame), "--out", scratch / "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbImage golden = LoadPng(GoldenFolder + "/" + c.golden);
    const RgbImage drawn = LoadPng(scratch / ("out/" + FrameName(c.frame)));
    ASSERT_EQ(drawn.width, golden.width);
    ASSERT_EQ(drawn.height, golden.height);
    const Difference difference = Compare(drawn, golden);
    EXPECT_LE(double(difference.pixelsOver), DifferentShareAllowed * Width * Height)
        << difference.pixelsOver << " pixels differ by more than " << ChannelTolerance
        << " (largest difference " << difference.maxChannel << "); if the change of look is meant, run "
        << "tests/golden/regenerate.sh";
}

INSTANTIATE_TEST_SUITE_P(Committed, GoldenFrames,
                         ::testing::Values(GoldenCase{"Frame1", Pictures::Default, 1, "frame-000001.png"},
                                           GoldenCase{"Frame120", Pictures::Default, 120, "frame-000120.png"},
                                           GoldenCase{"OrientedFrame60", Pictures::Oriented, 60,
                                                      "oriented-frame-000060.png"},
                                           GoldenCase{"GreetedFrame150", Pictures::Greeted, 150,
                                                      "greeted-frame-000150.png"}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return std::string(info.param.name);
                         });

// The tolerance is loose enough for rounding and tight enough for what the
// golden pictures are there to catch: a picture upside down, the view moved
// by a pixel, or the bursts left out.
TEST(GoldenTolerance, RejectsFlippedShiftedAndIncompletePictures)
{
    const RgbImage golden = LoadPng(GoldenFolder + "/" + FrameName(120));
    ASSERT_EQ(golden.width, Width);
    EXPECT_TRUE(WithinTolerance(golden, golden));

    RgbImage flipped = golden;
    for (int y = 0; y < Height; ++y)
        std::copy_n(golden.Pixel(0, Height - 1 - y), Width * 3, &flipped.pixels[size_t(y) * Width * 3]);
    EXPECT_FALSE(WithinTolerance(golden, flipped));

    RgbImage shifted = golden;
    for (int y = 0; y < Height; ++y)
        std::copy_n(golden.Pixel(0, y), (Width - 1) * 3, &shifted.pixels[(size_t(y) * Width + 1) * 3]);
    EXPECT_FALSE(WithinTolerance(golden, shifted));

    const RgbImage frameOne = LoadPng(GoldenFolder + "/" + FrameName(1));
    EXPECT_FALSE(WithinTolerance(golden, frameOne));
}

// --- determinism ------------------------------------------------------------

TEST(Determinism, TwoRunsWriteIdenticalBytes)
{
    ScratchFolder first, second;
    const std::vector<std::string> what = {"--size", "320x200", "--frames", "1,2,90-91,150", "--gif-frames", "1-60",
                                           "--gif-size", "160x100"};
    std::vector<std::string> a = what, b = what;
    a.insert(a.end(), {"--out", first.path.string(), "--gif", first / "preview.gif"});
    b.insert(b.end(), {"--out", second.path.string(), "--gif", second / "preview.gif"});
    const ProgramResult runA = Render(a);
    const ProgramResult runB = Render(b);
    ASSERT_EQ(runA.status, 0) << runA.err;
    ASSERT_EQ(runB.status, 0) << runB.err;
    for (const std::string& name : {FrameName(1), FrameName(2), FrameName(90), FrameName(91), FrameName(150),
                                    std::string("preview.gif")}) {
        const std::string bytes = Bytes(first / name);
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(bytes == Bytes(second / name)) << name << " differs between two runs";
    }
    // Consecutive frames must differ, or the clock is not moving the scene.
    EXPECT_FALSE(Bytes(first / FrameName(90)) == Bytes(first / FrameName(91)));
}

// --- the driven clock -------------------------------------------------------

struct ClockCase {
    int32_t framesPerSecond;
    int64_t framesDone;
    uint32_t tick;       // during the next frame
    float frameDelta;    // of the next frame
};

class DrivenClock : public ::testing::TestWithParam<ClockCase> {};

// The tick is the start tick plus the frames done at 1/fps, rounded to the
// nearest millisecond (halves up); the first frame advances by 1/60 as the
// program's does, every later one by the float nearest 1/fps.
TEST_P(DrivenClock, GivesTheTickAndFrameTimeOfTheNextFrame)
{
    const ClockCase& c = GetParam();
    DrivenCard card;
    card.framesPerSecond = c.framesPerSecond;
    card.framesDone = c.framesDone;
    EXPECT_EQ(card.NextFrameTick(), c.tick);
    EXPECT_EQ(card.NextFrameDelta(), c.frameDelta);
}

INSTANTIATE_TEST_SUITE_P(
    FrameRates, DrivenClock,
    ::testing::Values(ClockCase{60, 0, DrivenStartTick, 1.0f / 60.0f},
                      ClockCase{60, 1, DrivenStartTick + 17, 0.016666668f},
                      // 48 frames are exactly 800 ms: no launch yet; the first
                      // burst comes in frame 50, 817 ms after the start.
                      ClockCase{60, 48, DrivenStartTick + 800, 0.016666668f},
                      ClockCase{60, 49, DrivenStartTick + 817, 0.016666668f},
                      ClockCase{60, 100000, DrivenStartTick + 1666667, 0.016666668f},
                      ClockCase{30, 0, DrivenStartTick, 1.0f / 60.0f},
                      ClockCase{30, 1, DrivenStartTick + 33, 0.033333335f},
                      ClockCase{16, 1, DrivenStartTick + 63, 0.0625f},
                      ClockCase{1000, 7, DrivenStartTick + 7, 0.001f}));

// --- the starting arrangement -----------------------------------------------

struct Pixel {
    int x = -1;
    int y = -1;
};

// Where a scene point lands with the card's view: eye position
// (0.8x, y, z - 5), the frustum -1..1 at near 3, stretched over the picture.
Pixel Project(Vec3 p)
{
    const double depth = 5.0 - double(p.z);
    const double ndcX = 3.0 * 0.8 * double(p.x) / depth;
    const double ndcY = 3.0 * double(p.y) / depth;
    Pixel pixel;
    pixel.x = int((ndcX + 1.0) * 0.5 * Width);
    pixel.y = Height - 1 - int((ndcY + 1.0) * 0.5 * Height);
    return pixel;
}

// Brighter than the dark blue clear colour (0, 0, 51) somewhere in the 3x3
// pixels around the point: what the glows add over the three channels. The
// dimmest star (colour 0.1 per channel, a pixel across) still adds more.
bool BrightAround(const RgbImage& image, Pixel at)
{
    constexpr int Lift = 10;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = at.x + dx, y = at.y + dy;
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                continue;
            const uint8_t* p = image.Pixel(x, y);
            if (int(p[0]) + int(p[1]) + std::max(0, int(p[2]) - 51) >= Lift)
                return true;
        }
    return false;
}

struct Hits {
    int inView = 0;
    int bright = 0;
    int mirroredBright = 0;
    double Share() const { return inView ? double(bright) / inView : 0.0; }
    double MirroredShare() const { return inView ? double(mirroredBright) / inView : 0.0; }
};

Hits CountHits(const StarLayer& layer, const RgbImage& frame)
{
    Hits hits;
    for (const FallingStar& star : layer) {
        const Vec3 p = star.particle.position;
        const Pixel at = Project(p);
        if (at.x < 1 || at.y < 1 || at.x >= Width - 1 || at.y >= Height - 1)
            continue;
        ++hits.inView;
        hits.bright += BrightAround(frame, at) ? 1 : 0;
        // The same star reflected through the centre: where a wrong view or
        // a picture turned over would put it.
        hits.mirroredBright += BrightAround(frame, Project(Vec3(-p.x, -p.y, p.z))) ? 1 : 0;
    }
    return hits;
}

TEST(StartingArrangement, FrameOneShowsTheStarsWhereTheSceneHoldsThem)
{
    // The scene below must be built from the generator's very first values,
    // as the program builds it.
    ASSERT_EQ(CurrentRandomState(), 1u) << "something drew random numbers before this test";

    ScratchFolder out;
    const ProgramResult run = Render({"--size", "320x200", "--frames", "1", "--out", out.path});
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbImage frame = LoadPng(out / FrameName(1));
    ASSERT_EQ(frame.width, Width);

    OffscreenGL context(Width, Height);
    ASSERT_TRUE(context.ok()) << context.error();
    DrivenCard card;
    std::string problems;
    ASSERT_TRUE(card.Start(DataFolder, problems)) << problems;
    card.UpdateOnly();
    const Scene& scene = card.card.scene;
    ASSERT_TRUE(scene.bursts.empty()) << "no burst may be launched in the first frame";

    const Hits nearHits = CountHits(scene.nearLayer(), frame);
    const Hits middleHits = CountHits(scene.middleLayer(), frame);
    const Hits farHits = CountHits(scene.farLayer(), frame);
    card.Stop();

    // Every star in view must show where the scene holds it, down to the far
    // ones of about a pixel.
    EXPECT_GT(nearHits.inView, 60);
    EXPECT_GT(middleHits.inView, 25);
    EXPECT_GT(farHits.inView, 15);
    EXPECT_EQ(nearHits.bright, nearHits.inView);
    EXPECT_EQ(middleHits.bright, middleHits.inView);
    EXPECT_EQ(farHits.bright, farHits.inView);
    // The same test at the mirrored places finds far fewer: the frame is
    // not simply bright everywhere, so the hits above mean something.
    const int mirrored = nearHits.mirroredBright + middleHits.mirroredBright + farHits.mirroredBright;
    const int inView = nearHits.inView + middleHits.inView + farHits.inView;
    EXPECT_LT(mirrored * 2, inView) << mirrored << " of " << inView << " mirrored places are bright";
}

// --- refusals ---------------------------------------------------------------

struct Refusal {
    const char* what;
    std::vector<std::string> arguments;
    const char* mentions;
};

class CardRenderRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(CardRenderRefuses, WithOneLineANonZeroStatusAndNothingWritten)
{
    const Refusal& refusal = GetParam();
    ScratchFolder scratch;
    const std::string notAFolder = scratch / "plain-file";
    std::ofstream(notAFolder) << "x";
    std::vector<std::string> arguments = {CardRender};
    for (std::string argument : refusal.arguments) {
        // Placeholders for paths inside this test's own scratch folder.
        if (argument == "@out")
            argument = scratch / "out";
        else if (argument == "@file")
            argument = notAFolder;
        else if (argument == "@under-file")
            argument = notAFolder + "/out";
        else if (argument == "@gif-under-file")
            argument = notAFolder + "/anim.gif";
        else if (argument == "@gif")
            argument = scratch / "anim.gif";
        else if (argument == "@data")
            argument = DataFolder;
        arguments.push_back(argument);
    }
    const ProgramResult run = RunProgram(arguments);
    EXPECT_NE(run.status, 0);
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(refusal.mentions), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    const std::vector<std::string> left = scratch.Entries();
    EXPECT_EQ(left, std::vector<std::string>{notAFolder}) << "something was written";
}

INSTANTIATE_TEST_SUITE_P(
    BadOptionsAndPlaces, CardRenderRefuses,
    ::testing::Values(
        Refusal{"NothingToDo", {"--data", "@data", "--out", "@out"}, "nothing to do"},
        Refusal{"UnknownOption", {"--frames", "1", "--out", "@out", "--colour", "red"}, "unknown option '--colour'"},
        Refusal{"MissingValue", {"--out", "@out", "--frames"}, "--frames needs a value"},
        Refusal{"SizeNotWxH", {"--size", "320", "--frames", "1", "--out", "@out"}, "--size"},
        Refusal{"SizeZero", {"--size", "0x200", "--frames", "1", "--out", "@out"}, "--size"},
        Refusal{"SizeJunk", {"--size", "320x200px", "--frames", "1", "--out", "@out"}, "--size"},
        Refusal{"FpsZero", {"--fps", "0", "--frames", "1", "--out", "@out"}, "--fps"},
        Refusal{"FpsNegative", {"--fps", "-60", "--frames", "1", "--out", "@out"}, "--fps"},
        Refusal{"FrameZero", {"--frames", "0", "--out", "@out"}, "--frames"},
        Refusal{"RangeBackwards", {"--frames", "9-3", "--out", "@out"}, "--frames"},
        Refusal{"ListHole", {"--frames", "1,,3", "--out", "@out"}, "--frames"},
        Refusal{"GifLargerThanFrame", {"--size", "320x200", "--gif", "@gif", "--gif-size", "640x400"}, "--gif-size"},
        Refusal{"GifStepZero", {"--gif", "@gif", "--gif-step", "0"}, "--gif-step"},
        Refusal{"OutIsAFile", {"--data", "@data", "--frames", "1", "--out", "@file"}, "not a folder"},
        Refusal{"OutUnderAFile", {"--data", "@data", "--frames", "1", "--out", "@under-file"}, "not a folder"},
        Refusal{"GifUnderAFile", {"--data", "@data", "--gif", "@gif-under-file"}, "not a folder"},
        Refusal{"GifNotNamedGif", {"--data", "@data", "--gif", "@file"}, "must end in .gif"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

// card-render reads the pictures from the folder it is given, whatever its
// name, and its sentences name the files there; it writes nothing then.
TEST(CardRenderData, NamesTheFilesOfTheFolderGivenAndWritesNothing)
{
    ScratchFolder scratch;
    fs::create_directory(scratch.path / "empty");
    fs::copy(DataFolder, scratch.path / "my pictures");
    fs::resize_file(scratch.path / "my pictures" / "Star2.tex", 100);

    struct Case {
        std::string data;
        std::vector<std::string> named; // the files the lines name, in order
    };
    const std::string empty = scratch / "empty";
    const std::string mine = scratch / "my pictures";
    const Case cases[] = {
        {empty, {empty + "/Star1.tex", empty + "/Star2.tex", empty + "/Star3.tex", empty + "/Pumaro.texa"}},
        {empty + "/", {empty + "/Star1.tex", empty + "/Star2.tex", empty + "/Star3.tex", empty + "/Pumaro.texa"}},
        {mine, {mine + "/Star2.tex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const ProgramResult run = RunProgram({CardRender, "--data", c.data, "--size", "64x64", "--frames", "1",
                                              "--out", scratch / "out", "--gif", scratch / "anim.gif"});
        EXPECT_EQ(run.status, 1);
        std::vector<std::string> lines;
        std::string::size_type start = 0;
        for (std::string::size_type end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(run.err.substr(start, end - start));
        EXPECT_EQ(start, run.err.size()) << "the last line ends in a newline";
        ASSERT_EQ(lines.size(), c.named.size()) << run.err;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].rfind("Could not load \"" + c.named[i] + "\": ", 0), 0u) << lines[i];
        EXPECT_FALSE(fs::exists(scratch.path / "out"));
        EXPECT_FALSE(fs::exists(scratch.path / "anim.gif"));
    }

    // The same folder, read by the loader directly, gives the same sentences.
    std::string expected;
    {
        OffscreenGL context(16, 16);
        ASSERT_TRUE(context.ok()) << context.error();
        TextureSet textures;
        EXPECT_FALSE(LoadTextureSet(mine, textures, expected));
        DeleteTextureSet(textures);
    }
    const ProgramResult run =
        RunProgram({CardRender, "--data", mine, "--size", "64x64", "--frames", "1", "--out", scratch / "out"});
    EXPECT_EQ(run.err, expected + "\n");
}

} // namespace

// The tests, or with --write-oriented-pictures DIR or --write-greeting-pictures
// DIR only those pictures (tests/golden/regenerate.sh draws its golden frames
// from them).
int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--write-oriented-pictures") {
        WriteOrientedPictures(argv[2]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--write-greeting-pictures") {
        WriteGreetingPictures(argv[2]);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
