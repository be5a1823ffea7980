// Fireworks: launch timing on the driven tick count, what a launch draws and
// builds, the life of a burst frame by frame, and removal from the list.
#include <gtest/gtest.h>

#include <vector>

#include "GLFeedback.h"
#include "RandomState.h"
#include "SceneTestSupport.h"

namespace {

// This is already rounded to float, so exact checks on an age widen this value to double rather
// than recompute 1/60. At an age rate of 0.7 one such step ages a burst by about 0.01167.
constexpr float SixtiethSecond = 1.0f / 60.0f;

// Tests of the launch rule and the list functions work on the fixture's own list and
// lastBurstTick, which start empty and at 0 because gtest builds a new fixture object per test.
// Tests of whole frames use the shared TestScene and TestTick instead, hence the reset on both
// sides.
class FireworksTest : public ::testing::Test {
protected:
    void SetUp() override { ResetScene(); }
    void TearDown() override
    {
        // The release has to come before clear(), while the bursts are still in the list for it to
        // reach.
        ReleaseBursts(list);
        list.clear();
        ResetScene();
    }

    BurstList list;
    uint32_t lastBurstTick = 0;
};

// The elapsed time is the unsigned difference now - last, taken modulo 2^32. With last =
// 4294967000 and now = 600 it is 296 + 600 = 896, so a burst is due; with now = 404 it is 700 and
// none is.
TEST_F(FireworksTest, LaunchNeedsStrictlyMoreThan800MsAcrossTheWrap)
{
    struct Case {
        const char* name;
        uint32_t last;
        uint32_t now;
        bool launches;
    };
    const Case cases[] = {
        {"same tick", 5000, 5000, false},
        {"exactly 800", 1000, 1800, false},
        {"801", 1000, 1801, true},
        {"counter wrapped: 296 below 2^32, now 600", 4294967000u, 600, true},
        {"counter wrapped, only 700 since", 4294967000u, 404, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseBursts(list);
        list.clear();
        lastBurstTick = c.last;
        TestTick = c.now;
        // Restarting here makes DrawsSinceRestart() count this case's launch alone: 5 values for
        // centre and colour plus 50 * 3 for the velocities. A refused launch must draw nothing, or
        // the later random values would depend on the frame rate.
        RestartRandomSequence();
        LaunchBurst(list, lastBurstTick, TestTick);
        EXPECT_EQ(list.size(), c.launches ? 1u : 0u);
        EXPECT_EQ(lastBurstTick, c.launches ? c.now : c.last);
        EXPECT_EQ(DrawsSinceRestart(), c.launches ? 155 : 0);
    }
}

TEST_F(FireworksTest, FirstBurstOnlyAfter800MsAndOneBurstAfterALongPause)
{
    lastBurstTick = 10000;  // as the shell sets it at start-up
    int frame = 0;
    // The steps of 16 end exactly on 10800, 51 frames in all, so the last one tests an elapsed
    // time of exactly 800.
    for (uint32_t tick = 10000; tick <= 10800; tick += 16, ++frame) {
        TestTick = tick;
        LaunchBurst(list, lastBurstTick, TestTick);
    }
    EXPECT_TRUE(list.empty()) << "no burst in the first 800 ms (" << frame << " frames)";
    TestTick = 10801;
    LaunchBurst(list, lastBurstTick, TestTick);
    EXPECT_EQ(list.size(), 1u);

    // A pause of several seconds between two frames: one burst, not several.
    TestTick = 17000;
    // A launch sets lastBurstTick to the current tick instead of adding 800 to it. After the 6199
    // ms gap the second call therefore sees 0 ms elapsed and launches nothing, and the next burst
    // is due at 17801.
    LaunchBurst(list, lastBurstTick, TestTick);
    LaunchBurst(list, lastBurstTick, TestTick);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(lastBurstTick, 17000u);
    TestTick = 17800;
    LaunchBurst(list, lastBurstTick, TestTick);
    EXPECT_EQ(list.size(), 2u);
    TestTick = 17801;
    LaunchBurst(list, lastBurstTick, TestTick);
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(FireworksTest, LaunchFrameDrawsCentreColourAndVelocitiesInOrder)
{
    InitScene(TestScene);
    // Mid-box, so no star or sprite re-enters in this frame: the only draws
    // of the update are the launch's.
    for (FallingStar& star : TestScene.nearLayer()) star.basePosition.y = 0.0f;
    for (FallingStar& star : TestScene.middleLayer()) star.basePosition.y = 0.0f;
    for (FallingStar& star : TestScene.farLayer()) star.basePosition.y = 0.0f;
    for (TumblingSprite& sprite : TestScene.sprites) sprite.position.y = 0.0f;
    TestTick = 801;
    RestartRandomSequence();
    UpdateScene(TestScene, SixtiethSecond, TestTick);
    ASSERT_EQ(TestScene.bursts.size(), 1u);
    const FireworkBurst& burst = TestScene.bursts[0];
    // Five values for the centre and colour, then three for each of the 50
    // velocities: 155 in all, starting from the restarted sequence's first.
    ASSERT_EQ(DrawsSinceRestart(), 155);
    const float y = InRangeFromK(41, -1.5f, 1.5f);
    const float x = InRangeFromK(449, -1.5f, 1.5f);
    const float blue = InRangeFromK(328, 0.1f, 1.0f);
    const float green = InRangeFromK(474, 0.1f, 1.0f);
    const float red = InRangeFromK(150, 0.1f, 1.0f);
    EXPECT_EQ(burst.centre.x, x);
    EXPECT_EQ(burst.centre.y, y);
    EXPECT_EQ(burst.centre.z, 0.0f);
    EXPECT_EQ(burst.sparkCount, 50);
    ASSERT_EQ(burst.sparks.size(), 50u);
    EXPECT_EQ(burst.sparks.capacity(), 50u);
    EXPECT_EQ(burst.lifetime, 1.2f);
    EXPECT_EQ(burst.ageRate, 0.7f);
    EXPECT_EQ(burst.startAlpha, 0.5f);
    EXPECT_TRUE(burst.alive);
    EXPECT_EQ(burst.age, static_cast<float>(static_cast<double>(SixtiethSecond) * static_cast<double>(0.7f)));
    // Values 6 to 11 of the sequence, modulo 1001: 709, 467, 329, then 936,
    // 440, 700; every later component lies in -1..1.
    const float firstVelocities[2][3] = {{CubeFromK(709), CubeFromK(467), CubeFromK(329)},
                                         {CubeFromK(936), CubeFromK(440), CubeFromK(700)}};
    for (size_t i = 0; i < burst.sparks.size(); ++i) {
        const Spark& spark = burst.sparks[i];
        SCOPED_TRACE(i);
        if (i < 2) {
            EXPECT_EQ(spark.velocity.x, firstVelocities[i][0]);
            EXPECT_EQ(spark.velocity.y, firstVelocities[i][1]);
            EXPECT_EQ(spark.velocity.z, firstVelocities[i][2]);
        }
        for (float component : {spark.velocity.x, spark.velocity.y, spark.velocity.z}) {
            EXPECT_GE(component, -1.0f);
            EXPECT_LE(component, 1.0f);
        }
        // In its launch frame every spark sits at the centre with the centre as
        // its one trail entry, at the start alpha.
        EXPECT_EQ(spark.particle.position.x, x);
        EXPECT_EQ(spark.particle.position.y, y);
        EXPECT_EQ(spark.particle.position.z, 0.0f);
        ASSERT_EQ(spark.particle.historyCount, 1);
        EXPECT_EQ(spark.particle.historyCapacity, 30);
        EXPECT_EQ(spark.particle.history[0].x, x);
        EXPECT_EQ(spark.particle.history[0].y, y);
        EXPECT_EQ(spark.particle.alpha, 0.5f);
        EXPECT_EQ(spark.particle.halfSize, 0.04f);
        EXPECT_EQ(spark.particle.colour.x, red);
        EXPECT_EQ(spark.particle.colour.y, green);
        EXPECT_EQ(spark.particle.colour.z, blue);
    }
}

TEST_F(FireworksTest, ManyLaunchesStayInRange)
{
    // Ticks 801 apart make every call launch, and nothing here removes bursts, so all 300 stay in
    // the list.
    for (uint32_t i = 1; i <= 300; ++i) {
        TestTick = i * 801;
        LaunchBurst(list, lastBurstTick, TestTick);
    }
    ASSERT_EQ(list.size(), 300u);
    const float top = 1.5f + 1e-6f;  // k = 1000 may land one unit past the end
    for (const FireworkBurst& burst : list) {
        EXPECT_EQ(burst.centre.z, 0.0f);
        EXPECT_GE(burst.centre.x, -1.5f);
        EXPECT_LE(burst.centre.x, top);
        EXPECT_GE(burst.centre.y, -1.5f);
        EXPECT_LE(burst.centre.y, top);
        // The sparks of a launched burst share one colour, so the first stands for the whole
        // burst.
        const Vec3 c = burst.sparks[0].particle.colour;
        EXPECT_GE(c.x, 0.1f);
        EXPECT_GE(c.y, 0.1f);
        EXPECT_GE(c.z, 0.1f);
        EXPECT_LE(c.x, 1.0f);
    }
}

// Apart from the spark count, centre and colour, these are the values a launch uses. The unequal
// centre and colour components would reveal swapped ones.
BurstParams TestParams(int32_t sparkCount)
{
    BurstParams p;
    p.sparkCount = sparkCount;
    p.trailCapacity = 30;
    p.colour = Vec3(1.0f, 0.5f, 0.25f);
    p.sparkHalfSize = 0.04f;
    p.lifetime = 1.2f;
    p.ageRate = 0.7f;
    p.centre = Vec3(0.5f, -0.25f, 0.0f);
    p.startAlpha = 0.5f;
    return p;
}

// Uneven steps show that a position is centre + velocity * age, not a sum of per-frame moves whose
// rounding would build up. The steps add up to an age of about 0.184, far below the lifetime of
// 1.2, so the burst does not expire here.
TEST_F(FireworksTest, PositionsFollowTheAgeAloneAndAlphaFallsLinearly)
{
    FireworkBurst burst;
    burst.Init(TestParams(50));
    for (float delta : {0.01f, 0.2f, 0.003f, 0.05f}) {
        // Both values are taken before Update, which uses the old age and then advances it. The
        // first pass has age 0 and alpha 0.5; the second has age 0.007 and alpha of about 0.497.
        const float age = burst.age;
        const float alpha = static_cast<float>((1.0 - static_cast<double>(age) / static_cast<double>(1.2f)) * 0.5);
        burst.Update(delta);
        for (const Spark& spark : burst.sparks) {
            const Vec3 want = Vec3(0.5f, -0.25f, 0.0f) + spark.velocity * age;
            EXPECT_EQ(spark.particle.position.x, want.x);
            EXPECT_EQ(spark.particle.position.y, want.y);
            EXPECT_EQ(spark.particle.position.z, want.z);
            EXPECT_EQ(spark.particle.alpha, alpha);
        }
        EXPECT_EQ(burst.age, static_cast<float>(static_cast<double>(age) +
                                                static_cast<double>(delta) * static_cast<double>(0.7f)));
    }
    burst.Release();
    EXPECT_TRUE(burst.sparks.empty());
    // Clearing the list alone would keep its storage; a capacity of 0 shows that Release gave it
    // back.
    EXPECT_EQ(burst.sparks.capacity(), 0u);
}

TEST_F(FireworksTest, UpdateAtTheLifetimeOnlyClearsAliveAndDrawShowsNothing)
{
    ASSERT_TRUE(TestContext().ok()) << TestContext().error();
    UseExactWindowMapping(8);
    glLoadIdentity();
    TakeAxesFromCurrentMatrix();

    FireworkBurst burst;
    burst.Init(TestParams(5));
    // One ordinary update gives the sparks a trail entry and a position, so the later comparison
    // would notice a further move or record.
    burst.Update(0.1f);
    burst.age = burst.lifetime;
    const Vec3 position = burst.sparks[2].particle.position;
    const float alpha = burst.sparks[2].particle.alpha;
    const int32_t count = burst.sparks[2].particle.historyCount;

    GLFeedback feedback;
    feedback.Start();
    // The burst is still marked alive at this point, so Draw has to decide by the age and not by
    // the alive flag.
    burst.Draw(TestAxes);
    EXPECT_TRUE(Polygons(feedback.Stop()).empty());

    burst.Update(0.1f);
    EXPECT_FALSE(burst.IsAlive());
    EXPECT_EQ(burst.age, 1.2f);
    EXPECT_EQ(burst.sparks[2].particle.position.x, position.x);
    EXPECT_EQ(burst.sparks[2].particle.position.y, position.y);
    EXPECT_EQ(burst.sparks[2].particle.alpha, alpha);
    EXPECT_EQ(burst.sparks[2].particle.historyCount, count);
    burst.Release();
}

TEST_F(FireworksTest, LifeAtASteadySixtiethOfASecond)
{
    ASSERT_TRUE(TestContext().ok()) << TestContext().error();
    UseExactWindowMapping(8);
    UseCardView();
    InitScene(TestScene);
    TestTick = 801;  // launches in frame 1, and never again

    std::vector<int> drawnFrames;
    int expiredFrame = 0, deadFrame = 0, removedFrame = 0;
    // Frame n leaves the age at about n * 0.01167: 1.19 after frame 102, which is still drawn, and
    // 1.2017 after frame 103, which is not. Frame 104 finds the age past the lifetime and clears
    // alive, and frame 105 removes the burst. The bound of 106 ends the loop if removal does not
    // happen.
    for (int frame = 1; frame <= 106 && removedFrame == 0; ++frame) {
        UpdateScene(TestScene, SixtiethSecond, TestTick);
        if (TestScene.bursts.empty()) {
            removedFrame = frame;
            break;
        }
        const FireworkBurst& burst = TestScene.bursts[0];
        if (!burst.IsAlive() && deadFrame == 0) {
            deadFrame = frame;
        }
        if (burst.IsAlive() && !(burst.age < burst.lifetime) && expiredFrame == 0) {
            expiredFrame = frame;
        }
        GLFeedback feedback;
        feedback.Start();
        DrawBursts(TestScene.bursts, TestAxes);
        if (!Polygons(feedback.Stop()).empty()) {
            drawnFrames.push_back(frame);
        }
    }
    ASSERT_EQ(drawnFrames.size(), 102u);
    EXPECT_EQ(drawnFrames.front(), 1);
    EXPECT_EQ(drawnFrames.back(), 102);
    EXPECT_EQ(expiredFrame, 103);
    EXPECT_EQ(deadFrame, 104);
    EXPECT_EQ(removedFrame, 105);
}

TEST_F(FireworksTest, DeadBurstsGoInOnePassAndTheRestKeepTheirOrder)
{
    for (int i = 0; i < 5; ++i) {
        BurstParams p = TestParams(3);
        p.centre = Vec3(static_cast<float>(i), 0.0f, 0.0f);
        FireworkBurst burst;
        burst.Init(p);
        list.push_back(std::move(burst));
    }
    // Bursts 1 and 2 test that removing one does not skip its neighbour, and burst 4 tests the end
    // of the list. Setting the age alone is not enough: the update is what clears alive.
    for (int i : {1, 2, 4}) {  // two of them side by side
        list[i].age = list[i].lifetime;
        list[i].Update(SixtiethSecond);
    }
    // Burst 3 moves to index 1. An unchanged history address shows that its trail storage was
    // handed over, not copied.
    const Vec3* keptHistory = list[3].sparks[1].particle.history.get();
    RemoveDeadBursts(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].centre.x, 0.0f);
    EXPECT_EQ(list[1].centre.x, 3.0f);
    EXPECT_EQ(list[1].sparks[1].particle.history.get(), keptHistory) << "moved with its burst";
    RemoveDeadBursts(list);
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(FireworksTest, BurstWithoutSparksAgesExpiresAndIsRemoved)
{
    FireworkBurst burst;
    // Init draws three values per spark, so with no sparks the generator state must stay as it
    // was.
    const uint32_t start = CurrentRandomState();
    burst.Init(TestParams(0));
    EXPECT_EQ(CurrentRandomState(), start);
    EXPECT_TRUE(burst.sparks.empty());
    list.push_back(std::move(burst));
    int frames = 0;
    while (!list.empty() && frames < 1000) {
        // Removal runs before the update, so a burst that dies in pass 104 stays in the list until
        // pass 105, the same count as for a burst with sparks.
        RemoveDeadBursts(list);
        UpdateBursts(list, SixtiethSecond);
        ++frames;
    }
    EXPECT_EQ(frames, 105);
}

}  // namespace
