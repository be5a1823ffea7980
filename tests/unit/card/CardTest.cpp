// The card through the calls every program uses: started from a picture
// folder, or from the places a shell found (every problem named, nothing
// left uploaded on failure), frames, stopped; the optional greeting, drawn
// last, in its place, faded in; the sound the folder chooses, each bang in
// the frame of its burst.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Card.h"
#include "CardSound.h"
#include "GLFeedback.h"
#include "Greeting.h"
#include "CardTestContext.h"
#include "PictureFolder.h"
#include "RandomState.h"
#include "RegularFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int Side = CardTestSide;

// A throwaway copy of the card's picture folder, so that a test can spoil or add pictures without
// touching the real ones. The copy lives as long as the object.
struct Folder {
    fs::path path;
    Folder()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char name[] = "/tmp/card-test-XXXXXX";
        path = mkdtemp(name) ? fs::path(name) : fs::path();
        for (const auto& entry : fs::directory_iterator(CARD_DATA_DIR))
            fs::copy_file(entry.path(), path / entry.path().filename());
    }
    ~Folder()
    {
        // With an error_code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string operator/(const char* name) const { return (path / name).string(); }
};

// Writes width and height as two bytes each, low byte first, then every texel byte as the same
// value. A width of 300 becomes 44, 1.
void WritePicture(const std::string& path, int width, int height, int bytesPerTexel, uint8_t value)
{
    std::ofstream file(path, std::ios::binary);
    const char header[4] = {char(width & 255), char(width >> 8), char(height & 255), char(height >> 8)};
    file.write(header, 4);
    file << std::string(size_t(width) * size_t(height) * size_t(bytesPerTexel), char(value));
}

class CardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Context().ok()) << Context().error(); }
    // Runs after a test that already stopped its card and after a refused start too, so StopCard
    // has to bear both.
    void TearDown() override { StopCard(card); }
    Card card;
};

TEST_F(CardTest, StartsWithTheFixedViewAndEveryPictureAndStopsCleanly)
{
    std::string problems;
    ASSERT_TRUE(StartCard(card, CARD_DATA_DIR, problems)) << problems;
    EXPECT_TRUE(problems.empty());
    const float view[16] = {0.8f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    EXPECT_EQ(std::memcmp(card.SavedViewMatrix, view, sizeof view), 0);
    const GLuint names[] = {card.textures.star1, card.textures.star2, card.textures.star3, card.textures.sprite};
    for (GLuint name : names)
        EXPECT_TRUE(glIsTexture(name)) << name;
    EXPECT_EQ(card.textures.greeting, 0u) << "the default card has no greeting";

    StartBurstClock(card, 5000);
    RunCardFrame(card, FirstFrameDelta, 5000);
    EXPECT_EQ(card.scene.SceneTime, 4.0f * FirstFrameDelta);
    EXPECT_TRUE(card.scene.bursts.empty());
    RunCardFrame(card, 0.5f, 5801);
    EXPECT_EQ(card.scene.bursts.size(), 1u) << "801 ms after the clock started";

    StopCard(card);
    for (GLuint name : names)
        EXPECT_FALSE(glIsTexture(name)) << name;
    EXPECT_EQ(card.scene.nearLayer().stars[0].particle.historyCapacity, 0);
}

TEST_F(CardTest, RefusesAFolderWithBadPicturesNamingEachAndKeepsNothing)
{
    Folder folder;
    WritePicture(folder / "Star2.tex", 8, 8, 3, 0);
    // The header still promises 8 x 8 x 3 = 192 bytes of texels, but only 36 remain after its 4
    // bytes.
    std::filesystem::resize_file(folder / "Star2.tex", 40);
    std::filesystem::remove(folder / "Pumaro.texa");
    WritePicture(folder / "Greeting.texa", 4, 4, 3, 0); // RGB texels in an RGBA file: too short

    // Building a scene draws from the random sequence, so an unmoved state shows that the pictures
    // were checked first.
    const uint32_t randomBefore = CurrentRandomState();
    std::string problems;
    EXPECT_FALSE(StartCard(card, folder.path.string(), problems));
    EXPECT_NE(problems.find(folder / "Star2.tex"), std::string::npos) << problems;
    EXPECT_NE(problems.find(folder / "Pumaro.texa"), std::string::npos) << problems;
    EXPECT_NE(problems.find(folder / "Greeting.texa"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("Star1.tex"), std::string::npos) << "only the bad files: " << problems;
    EXPECT_EQ(CurrentRandomState(), randomBefore) << "no scene was built";
    EXPECT_EQ(card.textures.star1, 0u);
    EXPECT_EQ(card.textures.star3, 0u);
    EXPECT_FALSE(glIsTexture(1) || glIsTexture(2) || glIsTexture(3)) << "the good pictures were given back";
}

// The start every program makes from the places its shell found: the card
// started from the first folder that exists, or every problem and every
// folder looked in, with the places' separator.
TEST_F(CardTest, StartsFromThePictureFolderItChoosesOrSaysWhereItLooked)
{
    Folder program;
    fs::create_directory(program.path / "Data");
    for (const auto& entry : fs::directory_iterator(program.path))
        if (entry.is_regular_file())
            fs::rename(entry.path(), program.path / "Data" / entry.path().filename());
    const std::string data = program / "Data";
    PicturePlaces places;
    places.workingDirectory = "/nowhere";
    places.programPath = program / "newyear-card";
    places.lookup = {[&](const std::string& path) { return path == data; }, AnythingAtPath};

    std::string problems, folder;
    ASSERT_TRUE(StartCardFromPictureFolder(card, places, problems, &folder)) << problems;
    EXPECT_EQ(folder, data);
    EXPECT_TRUE(glIsTexture(card.textures.star2));
    StopCard(card);

    fs::remove(program.path / "Data" / "Star2.tex");
    folder.clear();
    EXPECT_FALSE(StartCardFromPictureFolder(card, places, problems, &folder));
    EXPECT_EQ(problems, "Could not load \"" + data + "/Star2.tex\": the file is missing.\n"
                        "Folders looked in for the pictures:\n/nowhere/Data\n" + data);
    EXPECT_EQ(folder, "") << "no folder was started from";
    EXPECT_EQ(card.textures.star1, 0u) << "nothing stays uploaded";

    places.lookup.isFolder = [](const std::string&) { return false; };
    EXPECT_FALSE(StartCardFromPictureFolder(card, places, problems));
    EXPECT_EQ(problems.rfind("There is no Data folder with the card's pictures (", 0), 0u) << problems;
    EXPECT_NE(problems.find("Folders looked in for the pictures:\n/nowhere/Data\n" + data), std::string::npos)
        << problems;
}

// The card started from picture files held in memory (the Windows
// screensaver's built-in pictures): the same textures as from the folder,
// and a damaged one refused by its name with nothing kept.
TEST_F(CardTest, StartsFromPictureFilesHeldInMemoryAndRefusesADamagedOne)
{
    std::vector<std::string> files(CardPictureCount);
    PictureBytes pictures[CardPictureCount];
    for (int i = 0; i < CardPictureCount; ++i) {
        const fs::path path = fs::path(CARD_DATA_DIR) / CardPictures[i].file;
        if (!fs::exists(path))
            continue; // the greeting: the default card has none
        std::ifstream in(path, std::ios::binary);
        files[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        pictures[i] = {reinterpret_cast<const uint8_t*>(files[i].data()), files[i].size()};
    }
    std::string problems;
    ASSERT_TRUE(StartCardWithPictures(card, pictures, problems)) << problems;
    GLint width = 0;
    BindTexture(card.textures.sprite);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 128);
    const GLuint names[] = {card.textures.star1, card.textures.star2, card.textures.star3, card.textures.sprite};
    for (GLuint name : names)
        EXPECT_TRUE(glIsTexture(name)) << name;
    EXPECT_EQ(card.textures.greeting, 0u);
    RunCardFrame(card, FirstFrameDelta, 0);
    StopCard(card);

    pictures[1].size = 40; // Star2.tex cut short
    EXPECT_FALSE(StartCardWithPictures(card, pictures, problems));
    EXPECT_NE(problems.find("\"Star2.tex\""), std::string::npos) << problems;
    EXPECT_EQ(problems.find('\n'), std::string::npos) << "only the bad one: " << problems;
    EXPECT_FALSE(card.started);
    EXPECT_EQ(card.textures.star1, 0u);
    EXPECT_FALSE(glIsTexture(names[0])) << "the good pictures were given back";
}

// Everything the card sends in one frame, in order.
std::vector<FeedbackItem> RecordFrame(Card& card, float frameDelta, uint32_t tick)
{
    // In feedback mode GL hands back the transformed vertices instead of drawing pixels, which
    // lets a test read positions, colours and drawing order.
    GLFeedback feedback;
    feedback.Start();
    RunCardFrame(card, frameDelta, tick);
    std::vector<FeedbackItem> polygons = Polygons(feedback.Stop());
    EXPECT_FALSE(feedback.overflowed());
    return polygons;
}

TEST_F(CardTest, TheGreetingFadesInLastInFrontInItsPlace)
{
    Folder folder;
    WritePicture(folder / "Greeting.texa", 64, 16, 4, 200);
    std::string problems;
    ASSERT_TRUE(StartCard(card, folder.path.string(), problems)) << problems;
    ASSERT_NE(card.textures.greeting, 0u);
    EXPECT_EQ(card.textures.greetingSize.width, 64u);
    EXPECT_EQ(card.textures.greetingSize.height, 16u);

    // The same frames as a card without a greeting, until it shows.
    Card plain;
    // Both scenes must be built from the same random numbers for their counts to be comparable.
    // The plain card is built and its frame recorded before the second restart; then this card's
    // scene is made anew from the same starting point.
    RestartRandomSequence();
    ASSERT_TRUE(StartCard(plain, CARD_DATA_DIR, problems)) << problems;
    const size_t plainCount = RecordFrame(plain, FirstFrameDelta, 0).size();
    RestartRandomSequence();
    card.scene = Scene{};
    InitScene(card.scene);
    EXPECT_EQ(RecordFrame(card, FirstFrameDelta, 0).size(), plainCount);
    // TearDown stops only the fixture's card, so this one is stopped by hand.
    StopCard(plain);

    // 1.5 s in: half faded in, drawn after everything else.
    AdvanceCard(card, 1.5f - FirstFrameDelta - 0.25f, 0);
    // The last quarter second brings the total to 1.5 s: FirstFrameDelta, then 1.25 -
    // FirstFrameDelta, then 0.25.
    const std::vector<FeedbackItem> polygons = RecordFrame(card, 0.25f, 0);
    ASSERT_GE(polygons.size(), 2u);
    const std::vector<FeedbackVertex> corners = Corners(polygons, polygons.size() - 2, 2);
    ASSERT_EQ(corners.size(), 4u);
    // On the 64 x 64 screen the width limit decides: 0.8 x 64 = 51.2 pixels wide and 12.8 high, so
    // left is about -0.8 and right 0.8.
    const GreetingPlace place = PlaceGreeting({64, 16}, Side, Side);
    for (const FeedbackVertex& v : corners) {
        EXPECT_EQ(v.a, 0.5f);
        // The texture coordinate tells which corner this is, so the order of the vertices does not
        // matter and a mirrored picture would fail.
        const float x = v.s == 0.0f ? place.left : place.right;
        const float y = v.t == 0.0f ? place.bottom : place.top;
        // From -1..1 to pixels: -0.8 becomes 0.1 x 64 = 6.4.
        EXPECT_NEAR(v.x, (x + 1.0f) / 2.0f * Side, 1e-3);
        EXPECT_NEAR(v.y, (y + 1.0f) / 2.0f * Side, 1e-3);
    }
    // The greeting is drawn last, so matrix state it left changed would carry over into whatever
    // is drawn next.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_EQ(std::memcmp(modelView, card.SavedViewMatrix, sizeof modelView), 0) << "the view is as it was";
}

TEST_F(CardTest, TheGreetingsTextNamesACardWithAGreetingOnly)
{
    Folder folder;
    std::ofstream(folder / "Greeting.txt") << "Happy New Year,\nAnna!\n";
    std::string problems;
    ASSERT_TRUE(StartCard(card, folder.path.string(), problems)) << problems;
    EXPECT_EQ(card.greetingTitle, "") << "a text without its picture is no greeting";
    StopCard(card);

    WritePicture(folder / "Greeting.texa", 64, 16, 4, 200);
    ASSERT_TRUE(StartCard(card, folder.path.string(), problems)) << problems;
    EXPECT_EQ(card.greetingTitle, "Happy New Year, \xC2\xB7 Anna!");
    StopCard(card);

    // A text that cannot be a title gives none, and the card plays all the same.
    fs::remove(folder / "Greeting.txt");
    fs::create_symlink(folder / "Star1.tex", folder / "Greeting.txt");
    ASSERT_TRUE(StartCard(card, folder.path.string(), problems)) << problems;
    EXPECT_EQ(card.greetingTitle, "");
    EXPECT_NE(card.textures.greeting, 0u);
}

// The sound a folder's Sound.txt chooses; a folder without one is silent.
TEST_F(CardTest, TheSoundIsTheFoldersChoiceAndSilentWithoutOne)
{
    Folder folder;
    EXPECT_EQ(ReadSoundChoice(folder.path.string()), SoundChoice::None);
    struct Case {
        const char* text;
        SoundChoice choice;
    } cases[] = {{"tune\n", SoundChoice::Tune}, {"bursts", SoundChoice::Bursts},
                 {"none\n", SoundChoice::None}, {"loud\n", SoundChoice::None},
                 {"tune\n                                                                   ", SoundChoice::None}};
    for (const Case& c : cases) {
        std::ofstream(folder / SoundChoiceFile) << c.text;
        EXPECT_EQ(ReadSoundChoice(folder.path.string()), c.choice) << c.text;
    }
    fs::remove(folder / SoundChoiceFile);
    fs::create_directory(folder / SoundChoiceFile);
    EXPECT_EQ(ReadSoundChoice(folder.path.string()), SoundChoice::None) << "a folder of that name";

    std::string problems;
    ASSERT_TRUE(StartCard(card, CARD_DATA_DIR, problems)) << problems;
    EXPECT_EQ(card.sound.choice, SoundChoice::None);
}

// Frame by frame, as a clip takes them: each burst's bang starts with the
// first sample of the frame that launched it, and nothing sounds before.
TEST_F(CardTest, EachBangStartsInTheFrameOfItsBurst)
{
    Folder folder;
    std::ofstream(folder / SoundChoiceFile) << "bursts\n";
    std::string problems;
    ASSERT_TRUE(StartCard(card, folder.path.string(), problems)) << problems;
    ASSERT_EQ(card.sound.choice, SoundChoice::Bursts);
    StartBurstClock(card, 0);
    std::vector<float> samples;
    std::vector<int64_t> launches;
    uint32_t tick = 0;
    for (int frame = 0; frame < 120; ++frame) {
        const uint32_t lastBurstTick = card.scene.LastBurstTick;
        const int64_t frameStart = card.soundClock;
        AdvanceCard(card, FirstFrameDelta, tick);
        if (card.scene.LastBurstTick != lastBurstTick)
            launches.push_back(frameStart);
        const int64_t count = card.soundClock - frameStart;
        ASSERT_EQ(count, 800);
        samples.resize(samples.size() + size_t(2 * count));
        RenderCardSound(card, samples.data() + 2 * frameStart, int32_t(count));
        tick += frame % 3 == 0 ? 16 : 17;
    }
    ASSERT_EQ(launches.size(), 2u) << "bursts after 801 and 1602 ms";
    int64_t firstHeard = 0;
    while (samples[size_t(2 * firstHeard)] == 0.0f && samples[size_t(2 * firstHeard + 1)] == 0.0f)
        ++firstHeard;
    EXPECT_EQ(firstHeard, launches[0] + 1) << "the bang rises from its frame's first sample";
    // The second bang: loud within its frame, though the first still crackles.
    auto energy = [&](int64_t from) {
        double sum = 0.0;
        for (int64_t i = 2 * from; i < 2 * (from + 800); ++i)
            sum += double(samples[size_t(i)]) * samples[size_t(i)];
        return sum;
    };
    EXPECT_GT(energy(launches[1]), 4.0 * energy(launches[1] - 800));
}

} // namespace
