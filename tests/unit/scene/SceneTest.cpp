// The Scene as a whole: the update order, the starting arrangement against
// the committed one (and that against the stated figures), what DrawScene sends with which texture and blending, and memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "ArrangementText.h"
#include "GLFeedback.h"
#include "RandomState.h"
#include "SceneTestSupport.h"
#include "Texture.h"

namespace {

// The frame time passed to UpdateScene is separate from TestTick: this moves and ages things,
// while the tick count alone decides launches. A test that leaves TestTick unchanged can therefore
// run many frames without a further launch.
constexpr float SixtiethSecond = 1.0f / 60.0f;

// Each test starts from a newly built shared scene. ResetScene comes before InitScene so that
// nothing a previous test left behind takes part, and runs again afterwards for the next suite.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetScene();
        InitScene(TestScene);
    }
    void TearDown() override { ResetScene(); }
};

template <typename Fn>
void ForEachStar(Fn fn)
{
    for (FallingStar& s : TestScene.nearLayer()) fn(s);
    for (FallingStar& s : TestScene.middleLayer()) fn(s);
    for (FallingStar& s : TestScene.farLayer()) fn(s);
}

TEST_F(SceneTest, FirstUpdateGivesEveryStarOneTrailEntryAtItsStart)
{
    std::vector<Vec3> spawned;
    // Copied before the update, because the update records this position in the trail and then
    // moves the star.
    ForEachStar([&](FallingStar& s) { spawned.push_back(s.particle.position); });
    UpdateScene(TestScene, SixtiethSecond, TestTick);
    size_t i = 0;
    ForEachStar([&](FallingStar& s) {
        ASSERT_EQ(s.particle.historyCount, 1);
        if (s.basePosition.y != s.particle.history[0].y - 0.5f * SixtiethSecond) {
            return;  // re-entered at the top in this update: entry is near the bottom instead
        }
        EXPECT_EQ(s.particle.history[0].x, spawned[i].x);
        EXPECT_EQ(s.particle.history[0].y, spawned[i].y);
        ++i;
    });
    // Requires most of the 175 stars to have reached the comparison, so the test cannot pass by
    // checking nearly nothing.
    EXPECT_GT(i, 150u);
}

TEST_F(SceneTest, ZeroFrameTimeMovesNothingDownButRecordsTrailsAndStillLaunches)
{
    UpdateScene(TestScene, 0.5f, TestTick);  // some time and sway first
    // These values are the state after the half-second update, so the zero-length frame is tested
    // on a scene that has already moved, not on its starting arrangement.
    const float sceneTime = TestScene.SceneTime;
    std::vector<float> heights;
    ForEachStar([&](FallingStar& s) { heights.push_back(s.basePosition.y); });
    std::vector<float> spriteHeights;
    for (const TumblingSprite& s : TestScene.sprites) spriteHeights.push_back(s.position.y);

    // The elapsed count becomes 801, just over the launch limit, while the frame time is 0. A
    // launch that measured frame time would not happen here.
    TestScene.LastBurstTick = 0;
    TestTick = 801;
    UpdateScene(TestScene, 0.0f, TestTick);
    EXPECT_EQ(TestScene.SceneTime, sceneTime);
    size_t i = 0;
    ForEachStar([&](FallingStar& s) {
        EXPECT_EQ(s.basePosition.y, heights[i++]);
        // A star's trail holds one entry, so the second update replaces the first record instead
        // of adding to it. With no movement the new entry equals the current position.
        ASSERT_EQ(s.particle.historyCount, 1);
        EXPECT_EQ(s.particle.history[0].y, s.particle.position.y) << "the position it held is recorded";
    });
    for (int k = 0; k < 50; ++k) EXPECT_EQ(TestScene.sprites[k].position.y, spriteHeights[k]);
    EXPECT_EQ(TestScene.bursts.size(), 1u) << "the launch follows the tick count, not the frame time";
}

TEST_F(SceneTest, SceneTimeAdvancesBeforeTheLayersSeeIt)
{
    UpdateScene(TestScene, 0.25f, TestTick);
    EXPECT_EQ(TestScene.SceneTime, 1.0f);
    EXPECT_EQ(TestScene.nearLayer().stars[1].wobble, static_cast<float>(0.1 * std::sin(0.5 + 1.0)));
    const float before = TestScene.SceneTime;
    UpdateScene(TestScene, 0.3f, TestTick);
    EXPECT_EQ(TestScene.SceneTime, before + 4.0f * 0.3f);
}

// Returns an empty string if the file cannot be opened. Both callers turn that into a failure, one
// by testing for empty text and the other through the count of parsed lines.
std::string CommittedArrangement()
{
    std::ifstream file(ARRANGEMENT_FIXTURE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(SceneArrangement, EveryStartGivesTheCommittedArrangement)
{
    const std::string committed = CommittedArrangement();
    ASSERT_FALSE(committed.empty()) << ARRANGEMENT_FIXTURE;
    // Fresh processes, where the sequence starts as the program's does.
    for (int run = 0; run < 2; ++run) {
        std::string out;
        FILE* pipe = popen(ARRANGEMENT_DUMP, "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        // pclose waits for the child and returns its exit status, so a dump that printed the right
        // text but ended with an error still fails.
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(out, committed) << "run " << run;
    }
    // And here, from the restarted sequence: the scene takes its first 1,350
    // values, so the next one is the 1,351st (28182).
    ResetScene();
    // The restart must directly precede InitScene, since a single draw between them would shift
    // the whole arrangement. The 1,350 values are six for each of the 175 stars and six for each
    // of the 50 sprites.
    RestartRandomSequence();
    InitScene(TestScene);
    EXPECT_EQ(ArrangementText(TestScene), committed);
    // RandInt itself takes a value, so it is called once, after the comparison. An extra or
    // missing draw in InitScene would show up here even if the arrangement matched.
    EXPECT_EQ(RandInt(), 28182);
    ResetScene();
}

// One line of the committed arrangement: its group, its index and its values.
struct ArrangementEntry {
    std::string group;
    // A line that ends before its index keeps -1, which matches no expected index.
    int index = -1;
    std::vector<float> values;
};

// The values are stored as the hexadecimal bit patterns of floats, so reading them back loses
// nothing to decimal rounding: 3f000000 becomes exactly 0.5. A field that is not hexadecimal makes
// std::stoul throw, which fails the test.
std::vector<ArrangementEntry> ParseArrangement(const std::string& text)
{
    std::vector<ArrangementEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        ArrangementEntry entry;
        fields >> entry.group >> entry.index;
        std::string hex;
        while (fields >> hex) {
            const uint32_t bits = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
            float value;
            // Copying the bytes reinterprets the bits; a cast would convert the integer's value
            // instead.
            std::memcpy(&value, &bits, sizeof value);
            entry.values.push_back(value);
        }
        entries.push_back(entry);
    }
    return entries;
}

// The committed file is checked against what the draw orders state, so that
// it cannot have been written from a wrong scene.
TEST(SceneArrangement, TheCommittedArrangementHasTheStatedFigures)
{
    const std::vector<ArrangementEntry> entries = ParseArrangement(CommittedArrangement());
    ASSERT_EQ(entries.size(), 225u);
    struct Group {
        const char* name;
        int count;
        float halfWidth, halfHeight, depth;
    };
    // The counts add up to the 225 lines. A star line holds y, x, depth, blue, green, red and
    // half-size, a sprite line y, x, half-size, axis, phase and direction, so values[0] is
    // compared with the height and values[1] with the width.
    const Group groups[] = {{"near", 100, 2.5f, 2.0f, 0.0f},
                            {"middle", 50, 4.5f, 3.5f, -5.0f},
                            {"far", 25, 6.5f, 5.2f, -10.0f},
                            {"sprite", 50, 2.5f, 2.0f, 0.0f}};
    size_t line = 0;
    for (const Group& g : groups) {
        for (int i = 0; i < g.count; ++i, ++line) {
            const ArrangementEntry& e = entries[line];
            ASSERT_EQ(e.group, g.name) << "line " << line + 1;
            ASSERT_EQ(e.index, i) << "line " << line + 1;
            const bool sprite = e.group == "sprite";
            // A star has seven values although it takes six draws, because its depth is fixed by
            // the layer.
            ASSERT_EQ(e.values.size(), sprite ? 6u : 7u) << "line " << line + 1;
            // k = 1000 gives the far end, which rounding may put a step past it.
            EXPECT_LE(std::fabs(e.values[0]), InRangeFromK(1000, -g.halfHeight, g.halfHeight)) << "line " << line + 1;
            EXPECT_LE(std::fabs(e.values[1]), InRangeFromK(1000, -g.halfWidth, g.halfWidth)) << "line " << line + 1;
            if (!sprite) {
                EXPECT_EQ(e.values[2], g.depth) << "line " << line + 1;
            }
        }
    }

    // The first near star takes the first six values: y from k = 41, x from
    // 449, then blue 328, green 474, red 150 and the half-size 709.
    const std::vector<float> nearFirst = {InRangeFromK(41, -2.0f, 2.0f),    InRangeFromK(449, -2.5f, 2.5f),
                                          0.0f,
                                          InRangeFromK(328, 0.1f, 1.0f),     InRangeFromK(474, 0.1f, 1.0f),
                                          InRangeFromK(150, 0.1f, 1.0f),     InRangeFromK(709, 0.025f, 0.1f)};
    // The comparison is exact, since both sides come from the same arithmetic. In numbers, y is -2
    // + 0.041 * 4, about -1.836, and x is -2.5 + 0.449 * 5, about -0.255.
    EXPECT_EQ(entries[0].values, nearFirst);
    // The first sprite takes values 1,051 to 1,056, after the stars' 1,050:
    // 14708, 248, 7491, 13712, 5131, 30114, so y from k = 694, x from 248,
    // the half-size from 484, axis 13712 % 3 = 2, the phase from 126, and
    // direction +1 (30114 is even).
    const std::vector<float> spriteFirst = {InRangeFromK(694, -2.0f, 2.0f), InRangeFromK(248, -2.5f, 2.5f),
                                            InRangeFromK(484, 0.1f, 0.25f), 2.0f,
                                            InRangeFromK(126, -180.0f, 180.0f), 1.0f};
    // Index 175 is the first line after the 100 + 50 + 25 stars.
    EXPECT_EQ(entries[175].values, spriteFirst);
}

// Adds the OpenGL state the drawing tests need. The context is checked before any OpenGL call, and
// a failure there keeps the test body from running. The base SetUp and TearDown are called
// explicitly because these overrides replace them.
class DrawSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestContext().ok()) << TestContext().error();
        SceneTest::SetUp();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
    }
    void TearDown() override
    {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        SceneTest::TearDown();
    }
};

TEST_F(DrawSceneTest, SendsSpritesThenEachLayerThenTheSparksInOrder)
{
    UseExactWindowMapping(8);
    UseCardView();
    TestScene.LastBurstTick = 0;
    TestTick = 801;
    UpdateScene(TestScene, SixtiethSecond, TestTick);
    UpdateScene(TestScene, SixtiethSecond, TestTick);  // the burst's sparks now have two trail entries
    ASSERT_EQ(TestScene.bursts.size(), 1u);

    GLFeedback feedback;
    feedback.Start();
    DrawScene(TestScene, TestTextures, TestAxes);
    const std::vector<FeedbackItem> polygons = Polygons(feedback.Stop());
    ASSERT_FALSE(feedback.overflowed());

    const size_t sparkQuads = 50 * 3;
    ASSERT_EQ(polygons.size(), 2 * (50 + 350 + sparkQuads)) << "every quad arrives as two triangles";
    size_t p = 0;
    for (int i = 0; i < 50; ++i, p += 2) {
        for (const FeedbackVertex& v : Corners(polygons, p, 2)) {
            ASSERT_EQ(v.r + v.g + v.b + v.a, 4.0f) << "sprite " << i << " is drawn in white";
        }
    }
    auto expectStarQuads = [&](const char* name, const FallingStar* stars, int count) {
        for (int i = 0; i < count; ++i) {
            const Vec3 c = stars[i].particle.colour;
            for (float alpha : {0.5f, 1.0f}) {  // the trail entry, then the head
                const FeedbackVertex v = polygons[p].vertices[0];
                ASSERT_TRUE(v.r == c.x && v.g == c.y && v.b == c.z && v.a == alpha) << name << " star " << i;
                p += 2;
            }
        }
    };
    expectStarQuads("near", TestScene.nearLayer().stars, 100);
    expectStarQuads("middle", TestScene.middleLayer().stars, 50);
    expectStarQuads("far", TestScene.farLayer().stars, 25);
    const Vec3 sparkColour = TestScene.bursts[0].sparks[0].particle.colour;
    for (; p < polygons.size(); p += 2) {
        EXPECT_EQ(polygons[p].vertices[0].r, sparkColour.x);
    }
}

// Makes a one-texel texture, so that whichever part of a quad is probed has the same colour. The
// caller owns the returned name and has to delete it.
GLuint SolidTexture(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const GLubyte texel[4] = {r, g, b, a};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // The default minifying filter expects mipmaps. With only level 0 supplied the texture would
    // be incomplete and would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

// Keeps z, so a star stays at its layer's depth. White leaves the texture's colour unchanged, and
// alpha 0.5 makes an additive quad contribute half of it.
void Park(TrailParticle& particle, float x, float y, float halfSize)
{
    particle.position = Vec3(x, y, particle.position.z);
    particle.SetColour(Vec3(1, 1, 1));
    particle.SetAlpha(0.5f);
    particle.SetHalfSize(halfSize);
}

// Renders one scene whose groups sit apart (plus one star over one sprite),
// each texture a different solid colour, and reads what reached the pixels:
// that shows the texture bound and the blend function in force per group.
TEST_F(DrawSceneTest, EachGroupIsDrawnWithItsTextureAndBlending)
{
    TestTextures.star1 = SolidTexture(0, 0, 255, 255);
    TestTextures.star2 = SolidTexture(0, 255, 0, 255);
    TestTextures.star3 = SolidTexture(255, 0, 0, 255);
    TestTextures.sprite = SolidTexture(255, 255, 0, 128);

    UseExactWindowMapping(32);  // eye x, y are pixel coordinates
    glLoadIdentity();
    TakeAxesFromCurrentMatrix();
    ForEachStar([](FallingStar& s) { Park(s.particle, -20, -20, 1); });
    for (TumblingSprite& s : TestScene.sprites) s.position = Vec3(-20, -20, 0);
    Park(TestScene.nearLayer().stars[0].particle, 6, 6, 3);
    Park(TestScene.middleLayer().stars[0].particle, 16, 6, 3);
    Park(TestScene.farLayer().stars[0].particle, 26, 6, 3);
    Park(TestScene.nearLayer().stars[1].particle, 16, 16, 2);  // over sprite 1
    for (int i : {0, 1}) {
        TumblingSprite& s = TestScene.sprites[i];
        s.position = Vec3(i == 0 ? 6.0f : 16.0f, 16, 0);
        s.halfSize = 3;
        s.axis = 2;
        s.phase = 0;
        s.direction = 1;
    }
    TestScene.SceneTime = 0;
    BurstParams params;
    params.sparkCount = 1;
    params.trailCapacity = 30;
    params.colour = Vec3(1, 1, 1);
    params.sparkHalfSize = 3;
    params.lifetime = 1.2f;
    params.ageRate = 0.7f;
    params.centre = Vec3(26, 16, 0);
    params.startAlpha = 0.5f;
    FireworkBurst burst;
    burst.Init(params);
    TestScene.bursts.push_back(std::move(burst));

    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawScene(TestScene, TestTextures, TestAxes);
    glFinish();

    struct Probe {
        const char* what;
        int x, y;
        int r, g, b;
    };
    const Probe probes[] = {
        {"near star: star3, additive", 6, 6, 178, 51, 51},
        {"middle star: star2, additive", 16, 6, 51, 178, 51},
        {"far star: star1, additive", 26, 6, 51, 51, 178},
        {"sprite: sprite texture, alpha blending", 6, 16, 153, 153, 25},
        {"star added over the sprite drawn first", 16, 16, 255, 153, 25},
        {"spark: star1, additive", 26, 16, 51, 51, 178},
        {"background", 11, 11, 51, 51, 51},
    };
    for (const Probe& probe : probes) {
        GLubyte pixel[4] = {};
        glReadPixels(probe.x, probe.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_NEAR(pixel[0], probe.r, 3) << probe.what;
        EXPECT_NEAR(pixel[1], probe.g, 3) << probe.what;
        EXPECT_NEAR(pixel[2], probe.b, 3) << probe.what;
    }

    // What DrawScene leaves behind: star1 bound and the additive function.
    GLint bound = 0, source = 0, destination = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(static_cast<GLuint>(bound), TestTextures.star1);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE);

    const GLuint names[4] = {TestTextures.star1, TestTextures.star2, TestTextures.star3, TestTextures.sprite};
    glDeleteTextures(4, names);
    TestTextures = TextureSet{};
}

// TestTick stays the same throughout, so no burst becomes due. At 0.5 units per second a star
// falls 5 units in 600 frames, more than the 4-unit height over which the near stars start, so
// re-entry is covered as well.
TEST_F(DrawSceneTest, FramesWithoutALaunchAllocateNothing)
{
    if (!AllocationCountingWorks()) {
        GTEST_SKIP() << "operator new is not ours here (memory checker)";
    }
    UseExactWindowMapping(8);
    UseCardView();
    UpdateScene(TestScene, SixtiethSecond, TestTick);
    DrawScene(TestScene, TestTextures, TestAxes);  // first draw: whatever the GL driver sets up once
    const AllocationSnapshot before = Allocations();
    for (int frame = 0; frame < 600; ++frame) {  // ten seconds: stars and sprites re-enter
        UpdateScene(TestScene, SixtiethSecond, TestTick);
        DrawScene(TestScene, TestTextures, TestAxes);
    }
    const AllocationSnapshot after = Allocations();
    // The allocation count catches memory taken and given back within a frame, which the live
    // bytes alone would not show.
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.liveBytes, before.liveBytes);
    EXPECT_TRUE(TestScene.bursts.empty());
}

// With 17 ms frames, 47 frames make 799 ms and 48 make 816, hence the launch interval. A burst
// stays for 104 frames, so the one from frame 48 leaves in frame 152, after those of frames 96 and
// 144 have joined it: three at once is the maximum.
TEST_F(SceneTest, LaunchesAllocateAFixedAmountAndMemoryStaysFlat)
{
    if (!AllocationCountingWorks()) {
        GTEST_SKIP() << "operator new is not ours here (memory checker)";
    }
    // 17 ms frames: a launch every 48 frames, each burst in the list for 104.
    std::vector<size_t> perLaunch;
    perLaunch.reserve(1000);  // its own growth would show in the live bytes
    long long peakEarly = 0, peakLate = 0;
    TestScene.LastBurstTick = 0;
    for (int frame = 1; frame <= 10000; ++frame) {
        TestTick = static_cast<uint32_t>(frame) * 17u;
        // Comparing the launch tick before and after tells whether this frame launched, without
        // repeating the timing rule in the test.
        const uint32_t lastBefore = TestScene.LastBurstTick;
        const AllocationSnapshot before = Allocations();
        UpdateScene(TestScene, SixtiethSecond, TestTick);
        const AllocationSnapshot after = Allocations();
        if (TestScene.LastBurstTick != lastBefore) {
            perLaunch.push_back(after.allocations - before.allocations);
        } else {
            ASSERT_EQ(after.allocations, before.allocations) << "frame " << frame;
        }
        // Both windows span 200 frames, more than four launch intervals, so each includes a
        // stretch with three bursts. The early one starts after the burst list has grown to hold
        // three. Equal peaks then mean that nothing accumulates over the 9,600 frames between
        // them.
        if (frame > 200 && frame <= 400) peakEarly = std::max(peakEarly, after.liveBytes);
        if (frame > 9800) peakLate = std::max(peakLate, after.liveBytes);
        ASSERT_LE(TestScene.bursts.size(), 3u);
    }
    ASSERT_GT(perLaunch.size(), 200u);
    // The sparks list once and fifty histories; the list of bursts itself
    // grows only over the first few launches.
    for (size_t i = 4; i < perLaunch.size(); ++i) {
        ASSERT_EQ(perLaunch[i], 51u) << "launch " << i;
    }
    for (size_t i = 0; i < 4; ++i) {
        // The 52nd allocation is the burst list growing, which a launch causes at most once.
        EXPECT_LE(perLaunch[i], 52u);
    }
    EXPECT_EQ(peakLate, peakEarly);
    RecordProperty("allocations_first_launch", static_cast<int>(perLaunch[0]));
    RecordProperty("allocations_per_launch", static_cast<int>(perLaunch.back()));
}

// Runs without a fixture, so that the baseline is taken between the reset and InitScene.
TEST(SceneRelease, GivesBackEveryByteTheSceneTook)
{
    if (!AllocationCountingWorks()) {
        GTEST_SKIP() << "operator new is not ours here (memory checker)";
    }
    ResetScene();
    const long long baseline = Allocations().liveBytes;
    InitScene(TestScene);
    // One Vec3 for each of the 175 stars is the single trail entry; the rest of a new scene takes
    // no heap memory.
    EXPECT_EQ(Allocations().liveBytes - baseline, 175 * static_cast<long long>(sizeof(Vec3)));
    for (int frame = 1; frame <= 300; ++frame) {
        TestTick = static_cast<uint32_t>(frame) * 17u;
        UpdateScene(TestScene, SixtiethSecond, TestTick);
    }
    // After 300 frames the bursts launched in frames 240 and 288 are still present, so the release
    // has live sparks and histories to free.
    ASSERT_FALSE(TestScene.bursts.empty());
    ReleaseScene(TestScene);
    // Only the emptied burst records remain, in the list's own storage.
    EXPECT_EQ(Allocations().liveBytes - baseline,
              static_cast<long long>(TestScene.bursts.capacity() * sizeof(FireworkBurst)));
    for (const FireworkBurst& burst : TestScene.bursts) {
        EXPECT_EQ(burst.sparks.capacity(), 0u);
    }
    ForEachStar([](FallingStar& s) { EXPECT_EQ(s.particle.history.get(), nullptr); });
    // Replacing the scene drops the burst list's own storage, the last memory still held after
    // ReleaseScene.
    TestScene = Scene{};
    EXPECT_EQ(Allocations().liveBytes, baseline);
}

}  // namespace
