// Star layers on the real Scene: which random values each star takes, the
// sway, the strict exit test and re-entry at the top edge.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneTestSupport.h"

namespace {

class StarLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetScene();
        InitScene(TestScene);
    }
    void TearDown() override { ResetScene(); }
};

// Where each star starts and with which values is the committed
// arrangement's (SceneTest); here, what a spawn sets besides those values.
TEST_F(StarLayerTest, EveryStarStartsAtItsPlaceWithFullAlphaAndAnEmptyOneEntryTrail)
{
    auto check = [](const FallingStar& star, float depth) {
        EXPECT_EQ(star.basePosition.z, depth);
        EXPECT_EQ(star.particle.position.x, star.basePosition.x);
        EXPECT_EQ(star.particle.position.y, star.basePosition.y);
        EXPECT_EQ(star.particle.position.z, depth);
        EXPECT_EQ(star.particle.alpha, 1.0f);
        EXPECT_EQ(star.wobble, 0.0f);
        EXPECT_EQ(star.particle.historyCapacity, 1);
        EXPECT_EQ(star.particle.historyCount, 0);
    };
    for (const FallingStar& star : TestScene.nearLayer()) check(star, 0.0f);
    for (const FallingStar& star : TestScene.middleLayer()) check(star, -5.0f);
    for (const FallingStar& star : TestScene.farLayer()) check(star, -10.0f);
}

TEST_F(StarLayerTest, ReEntryTakesFiveValuesAndStartsAtTheTopEdge)
{
    StarLayer& layer = TestScene.middleLayer();
    for (FallingStar& star : layer) {
        star.basePosition.y = 0.0f;
    }
    FallingStar& star = layer.stars[7];
    star.basePosition.y = -3.4f;
    star.particle.position = star.basePosition;  // where the last move left it

    // From the restarted sequence the re-entry takes its first five values:
    // x from k = 41, blue 449, green 328, red 474, the half-size 150.
    RestartRandomSequence();
    UpdateLayer(layer, 0.25f, 1.0f);
    EXPECT_EQ(DrawsSinceRestart(), 5) << "exactly five draws for one re-entry";
    const float x = InRangeFromK(41, -4.5f, 4.5f);
    const float blue = InRangeFromK(449, 0.1f, 1.0f);
    const float green = InRangeFromK(328, 0.1f, 1.0f);
    const float red = InRangeFromK(474, 0.1f, 1.0f);
    const float halfSize = InRangeFromK(150, 0.025f, 0.1f);
    EXPECT_EQ(star.basePosition.x, x);
    EXPECT_EQ(star.basePosition.y, 3.5f);
    EXPECT_EQ(star.particle.position.x, x);
    EXPECT_EQ(star.particle.position.y, 3.5f);
    EXPECT_EQ(star.particle.position.z, -5.0f);
    EXPECT_EQ(star.particle.colour.x, red);
    EXPECT_EQ(star.particle.colour.y, green);
    EXPECT_EQ(star.particle.colour.z, blue);
    EXPECT_EQ(star.particle.halfSize, halfSize);
    EXPECT_EQ(star.particle.alpha, 1.0f);
    // The one trail entry is the position left near the bottom; one update
    // later it is the re-entry point.
    ASSERT_EQ(star.particle.historyCount, 1);
    EXPECT_EQ(star.particle.history[0].y, -3.4f);
    UpdateLayer(layer, 0.25f, 1.0f);
    EXPECT_EQ(star.particle.history[0].x, x);
    EXPECT_EQ(star.particle.history[0].y, 3.5f);
}

// Runs one layer update with every star of the layer at height y and reports
// how many random draws it made.
int DrawsOfOneUpdate(StarLayer& layer, float y, float fallStep)
{
    for (FallingStar& star : layer) {
        star.basePosition.y = y;
    }
    RestartRandomSequence();
    UpdateLayer(layer, fallStep, 0.0f);
    return DrawsSinceRestart();
}

TEST_F(StarLayerTest, ExitTestIsStrictAtTheBottomEdge)
{
    const float fallStep = 0.5f;
    struct Case {
        const char* name;
        float halfHeight;
        int (*run)(float y, float fallStep);
        int count;
    };
    const Case cases[] = {
        {"near", 2.0f, [](float y, float s) { return DrawsOfOneUpdate(TestScene.nearLayer(), y, s); }, 100},
        {"middle", 3.5f, [](float y, float s) { return DrawsOfOneUpdate(TestScene.middleLayer(), y, s); }, 50},
        {"far (5.19999981)", 5.2f, [](float y, float s) { return DrawsOfOneUpdate(TestScene.farLayer(), y, s); }, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float landsOnEdge = -c.halfHeight + fallStep;
        ASSERT_EQ(landsOnEdge - fallStep, -c.halfHeight);
        EXPECT_EQ(c.run(landsOnEdge, fallStep), 0) << "a star exactly at the edge stays";
        // The nearest start that falls below the edge (float steps near the
        // edge are coarser than near the start).
        float below = landsOnEdge;
        while (!(below - fallStep < -c.halfHeight)) {
            below = std::nextafter(below, -10.0f);
        }
        EXPECT_EQ(c.run(below, fallStep), 5 * c.count) << "just below re-enters";
    }
    EXPECT_EQ(TestScene.farLayer().stars[0].basePosition.y, 5.2f);
}

TEST_F(StarLayerTest, AHugeFallReEntersInTheSameUpdate)
{
    UpdateLayer(TestScene.farLayer(), 1000.0f, 0.0f);
    for (const FallingStar& star : TestScene.farLayer()) {
        EXPECT_EQ(star.basePosition.y, 5.2f);
        EXPECT_EQ(star.particle.position.y, 5.2f);
    }
}

TEST_F(StarLayerTest, OnlyTheNearLayerSways)
{
    UpdateLayer(TestScene.nearLayer(), 0.0f, 0.0f);
    EXPECT_EQ(TestScene.nearLayer().stars[0].wobble, 0.0f);
    EXPECT_EQ(TestScene.nearLayer().stars[1].wobble, static_cast<float>(0.1 * std::sin(0.5)));
    for (int i = 0; i < 100; ++i) {
        const FallingStar& star = TestScene.nearLayer().stars[i];
        EXPECT_EQ(star.particle.position.x, star.basePosition.x + star.wobble) << i;
    }

    const float middleX = TestScene.middleLayer().stars[3].basePosition.x;
    const float farX = TestScene.farLayer().stars[3].basePosition.x;
    for (float sceneTime : {0.0f, 1.0f, 2.5f, 100.0f}) {
        UpdateLayer(TestScene.middleLayer(), 0.0f, sceneTime);
        UpdateLayer(TestScene.farLayer(), 0.0f, sceneTime);
        EXPECT_EQ(TestScene.middleLayer().stars[3].wobble, 0.0f);
        EXPECT_EQ(TestScene.middleLayer().stars[3].particle.position.x, middleX);
        EXPECT_EQ(TestScene.farLayer().stars[3].wobble, 0.0f);
        EXPECT_EQ(TestScene.farLayer().stars[3].particle.position.x, farX);
    }
}

}  // namespace
