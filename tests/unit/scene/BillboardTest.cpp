// The billboard as OpenGL receives it: corners, texture coordinates and the
// axes taken from the saved view rather than from the current matrix.
#include <gtest/gtest.h>

#include <vector>

#include "GLFeedback.h"
#include "SceneTestSupport.h"

namespace {

struct Corner {
    float x, y, z, s, t;
};

// The strip arrives as two triangles; its four distinct vertices in the
// order they were sent are LL, LR, UL, UR.
std::vector<FeedbackVertex> DrawAndRecord(Vec3 centre, float halfSize)
{
    GLFeedback feedback;
    feedback.Start();
    DrawBillboard(TestAxes, centre, halfSize);
    const std::vector<FeedbackItem> polygons = Polygons(feedback.Stop());
    EXPECT_FALSE(feedback.overflowed());
    EXPECT_EQ(polygons.size(), 2u);
    return Corners(polygons, 0, polygons.size());
}

void ExpectCorners(const std::vector<FeedbackVertex>& got, const Corner (&want)[4])
{
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].z, want[i].z / 128.0f + 0.5f);  // the exact window mapping's depth
        EXPECT_EQ(got[i].s, want[i].s);
        EXPECT_EQ(got[i].t, want[i].t);
    }
}

class BillboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestContext().ok()) << TestContext().error();
        UseExactWindowMapping(8);
        UseCardView();
        glLoadIdentity();  // corners reach OpenGL as world coordinates
    }
};

struct BillboardCase {
    const char* name;
    Vec3 centre;
    float halfSize;
    Corner corners[4];  // LL, LR, UL, UR with their texture coordinates
};

const BillboardCase BillboardCases[] = {
    {"unit square at the origin",
     Vec3(0, 0, 0), 1.0f,
     {{-0.8f, -1, 0, 0, 0}, {0.8f, -1, 0, 1, 0}, {-0.8f, 1, 0, 0, 1}, {0.8f, 1, 0, 1, 1}}},
    {"half size in the far layer",
     Vec3(1, 2, -10), 0.5f,
     {{0.6f, 1.5f, -10, 0, 0}, {1.4f, 1.5f, -10, 1, 0}, {0.6f, 2.5f, -10, 0, 1}, {1.4f, 2.5f, -10, 1, 1}}},
    {"zero size collapses onto the centre",
     Vec3(0.5f, -0.25f, 0), 0.0f,
     {{0.5f, -0.25f, 0, 0, 0}, {0.5f, -0.25f, 0, 1, 0}, {0.5f, -0.25f, 0, 0, 1}, {0.5f, -0.25f, 0, 1, 1}}},
    {"negative size turns the square by half a revolution",
     Vec3(0, 0, 0), -1.0f,
     {{0.8f, 1, 0, 0, 0}, {-0.8f, 1, 0, 1, 0}, {0.8f, -1, 0, 0, 1}, {-0.8f, -1, 0, 1, 1}}},
};

TEST_F(BillboardTest, CornersAndTextureCoordinatesReachOpenGL)
{
    for (const BillboardCase& c : BillboardCases) {
        SCOPED_TRACE(c.name);
        const std::vector<FeedbackVertex> got = DrawAndRecord(c.centre, c.halfSize);
        if (c.halfSize == 0.0f) {
            // All four corners coincide, so only the texture coordinates tell
            // them apart; they still come in the strip's order.
            ASSERT_EQ(got.size(), 4u);
        }
        ExpectCorners(got, c.corners);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BillboardTest, SetsNoColourOfItsOwn)
{
    glColor4f(0.25f, 0.5f, 0.75f, 0.125f);
    const std::vector<FeedbackVertex> got = DrawAndRecord(Vec3(0, 0, 0), 0.5f);
    ASSERT_EQ(got.size(), 4u);
    for (const FeedbackVertex& v : got) {
        EXPECT_EQ(v.r, 0.25f);
        EXPECT_EQ(v.g, 0.5f);
        EXPECT_EQ(v.b, 0.75f);
        EXPECT_EQ(v.a, 0.125f);
    }
}

TEST_F(BillboardTest, CurrentMatrixMovesTheSquareButNotItsAxes)
{
    unsigned char savedBefore[sizeof(BillboardAxes)];
    std::memcpy(savedBefore, &TestAxes, sizeof savedBefore);

    // Twice as large and shifted by (1, 2): both exact, so the corners must be
    // exactly 2 * corner + (1, 2) of the card-view square, not a square built
    // from the axes of this matrix (which would be 2 wide instead of 1.6).
    glTranslatef(1.0f, 2.0f, 0.0f);
    glScalef(2.0f, 2.0f, 1.0f);
    const std::vector<FeedbackVertex> got = DrawAndRecord(Vec3(0, 0, 0), 1.0f);
    const Corner want[4] = {{-0.6f, 0, 0, 0, 0}, {2.6f, 0, 0, 1, 0}, {-0.6f, 4, 0, 0, 1}, {2.6f, 4, 0, 1, 1}};
    ExpectCorners(got, want);

    // A second square after the matrix changed back keeps the same size.
    glLoadIdentity();
    const std::vector<FeedbackVertex> again = DrawAndRecord(Vec3(0, 0, 0), 1.0f);
    ExpectCorners(again, BillboardCases[0].corners);
    EXPECT_EQ(std::memcmp(savedBefore, &TestAxes, sizeof savedBefore), 0);
}

}  // namespace
