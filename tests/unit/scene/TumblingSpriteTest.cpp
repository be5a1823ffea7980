// Tumbling sprites: their draws, the strict exit test, and the quad OpenGL
// receives for each axis and sense of rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GLFeedback.h"
#include "SceneTestSupport.h"

namespace {

TEST(TumblingSpriteDraws, PlacementTakesValues1051To1056AndInitMakes1350Draws)
{
    ResetScene();
    RestartRandomSequence();
    InitScene(TestScene);
    EXPECT_EQ(DrawsSinceRestart(), 1350);
    // Values 1,051 to 1,056 of the sequence: 14708, 248, 7491, 13712, 5131,
    // 30114 (the rest of the sprites are in the committed arrangement).
    const TumblingSprite& s = TestScene.sprites[0];
    EXPECT_EQ(s.position.y, InRangeFromK(694, -2.0f, 2.0f));
    EXPECT_EQ(s.position.x, InRangeFromK(248, -2.5f, 2.5f));
    EXPECT_EQ(s.position.z, 0.0f);
    EXPECT_EQ(s.halfSize, InRangeFromK(484, 0.1f, 0.25f));
    EXPECT_EQ(s.axis, 2);           // 13712 % 3
    EXPECT_EQ(s.phase, InRangeFromK(126, -180.0f, 180.0f));
    EXPECT_EQ(s.direction, 1.0f);   // 30114 is even
    ResetScene();
}

TEST(TumblingSpriteDraws, ExactlyAtTheEdgeStaysBelowReEntersWithFiveDraws)
{
    TumblingSprite sprite;
    sprite.position = Vec3(1.0f, -1.5f, 0.0f);
    sprite.halfSize = 0.2f;
    uint32_t start = CurrentRandomState();
    UpdateSprite(sprite, 0.5f);
    EXPECT_EQ(sprite.position.y, -2.0f);
    EXPECT_EQ(sprite.position.x, 1.0f);
    EXPECT_EQ(CurrentRandomState(), start);

    const float oneStepBelow = std::nextafter(2.0f, 3.0f) - 2.0f;  // one float step at 2
    // From the restarted sequence: x from k = 41, the half-size from 449,
    // axis 6334 % 3 = 1, the phase from 474, direction -1 (19169 is odd).
    RestartRandomSequence();
    UpdateSprite(sprite, oneStepBelow);
    EXPECT_EQ(DrawsSinceRestart(), 5);
    const float x = InRangeFromK(41, -2.5f, 2.5f);
    const float halfSize = InRangeFromK(449, 0.1f, 0.25f);
    const int32_t axis = 1;
    const float phase = InRangeFromK(474, -180.0f, 180.0f);
    const float direction = -1.0f;
    EXPECT_EQ(sprite.position.x, x);
    EXPECT_EQ(sprite.position.y, 2.0f);
    EXPECT_EQ(sprite.position.z, 0.0f);
    EXPECT_EQ(sprite.halfSize, halfSize);
    EXPECT_EQ(sprite.axis, axis);
    EXPECT_EQ(sprite.phase, phase);
    EXPECT_EQ(sprite.direction, direction);
}

class DrawSpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestContext().ok()) << TestContext().error();
        UseExactWindowMapping(8);
        glLoadIdentity();
    }
};

struct SpriteCase {
    const char* name;
    int32_t axis;
    float direction;
    // Where the sprite's own (u, v) lands after the quarter turn: a world
    // offset for a unit step along u and along v.
    Vec3 alongU, alongV;
};

// spinAngle 60 and phase 30 give +90 degrees, or -90 with direction -1.
const SpriteCase SpriteCases[] = {
    {"x axis tips top over bottom", 0, 1.0f, Vec3(1, 0, 0), Vec3(0, 0, 1)},
    {"y axis turns about the vertical", 1, 1.0f, Vec3(0, 0, -1), Vec3(0, 1, 0)},
    {"z axis turns in the picture plane", 2, 1.0f, Vec3(0, 1, 0), Vec3(-1, 0, 0)},
    {"z axis, direction -1 turns the other way", 2, -1.0f, Vec3(0, -1, 0), Vec3(1, 0, 0)},
    {"x axis, direction -1", 0, -1.0f, Vec3(1, 0, 0), Vec3(0, 0, -1)},
};

TEST_F(DrawSpriteTest, QuadTurnsAboutItsOwnAxisAndRestoresTheMatrix)
{
    for (const SpriteCase& c : SpriteCases) {
        SCOPED_TRACE(c.name);
        TumblingSprite sprite;
        sprite.position = Vec3(1.0f, 0.5f, 0.0f);
        sprite.halfSize = 0.25f;
        sprite.axis = c.axis;
        sprite.phase = 30.0f;
        sprite.direction = c.direction;

        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -2.0f);
        float matrixBefore[16], matrixAfter[16];
        GLint depthBefore = 0, depthAfter = 0;
        glGetFloatv(GL_MODELVIEW_MATRIX, matrixBefore);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
        glColor4f(0.1f, 0.2f, 0.3f, 0.4f);

        GLFeedback feedback;
        feedback.Start();
        DrawSprite(sprite, 60.0f);
        const std::vector<FeedbackItem> polygons = Polygons(feedback.Stop());
        glGetFloatv(GL_MODELVIEW_MATRIX, matrixAfter);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        EXPECT_EQ(std::memcmp(matrixBefore, matrixAfter, sizeof matrixBefore), 0);
        EXPECT_EQ(depthAfter, depthBefore);

        // Vertices in sending order with their texture coordinates: (0,0) at
        // (-h,-h), (0,1) at (-h,h), (1,1) at (h,h), (1,0) at (h,-h).
        const std::vector<FeedbackVertex> corners = Corners(polygons, 0, polygons.size());
        ASSERT_EQ(corners.size(), 4u);
        for (const FeedbackVertex& v : corners) {
            const float u = v.s == 0.0f ? -0.25f : 0.25f;
            const float w = v.t == 0.0f ? -0.25f : 0.25f;
            const Vec3 want = Vec3(1.0f, 0.5f, -2.0f) + c.alongU * u + c.alongV * w;
            // A rotation by 90 degrees is not exact in float: cos(pi/2) ~ 4e-8.
            EXPECT_NEAR(v.x, want.x, 1e-6) << "s=" << v.s << " t=" << v.t;
            EXPECT_NEAR(v.y, want.y, 1e-6) << "s=" << v.s << " t=" << v.t;
            EXPECT_NEAR(v.z, want.z / 128.0f + 0.5f, 1e-6) << "s=" << v.s << " t=" << v.t;
            EXPECT_EQ(v.r, 1.0f);
            EXPECT_EQ(v.g, 1.0f);
            EXPECT_EQ(v.b, 1.0f);
            EXPECT_EQ(v.a, 1.0f);
        }
        // All four texture corners appear once.
        int mask = 0;
        for (const FeedbackVertex& v : corners) {
            mask |= 1 << (static_cast<int>(v.s) * 2 + static_cast<int>(v.t));
        }
        EXPECT_EQ(mask, 15);
    }
}

TEST_F(DrawSpriteTest, ZAxisSpriteStaysInItsPlaneAtAnyAngle)
{
    TumblingSprite sprite;
    sprite.position = Vec3(-1.0f, 1.0f, 0.0f);
    sprite.halfSize = 0.2f;
    sprite.axis = 2;
    sprite.phase = -17.0f;
    sprite.direction = 1.0f;
    for (float spin : {0.0f, 33.0f, 200.0f, 1234.5f}) {
        GLFeedback feedback;
        feedback.Start();
        DrawSprite(sprite, spin);
        const std::vector<FeedbackItem> polygons = Polygons(feedback.Stop());
        const std::vector<FeedbackVertex> corners = Corners(polygons, 0, polygons.size());
        ASSERT_EQ(corners.size(), 4u);
        for (const FeedbackVertex& v : corners) {
            EXPECT_EQ(v.z, 0.5f);  // eye z 0
            const float dx = v.x + 1.0f, dy = v.y - 1.0f;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 0.2f * std::sqrt(2.0f), 1e-5);
        }
    }
}

}  // namespace
