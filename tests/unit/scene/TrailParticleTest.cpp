// Trail particles: what the history holds after a sequence of moves, and the
// billboards with their opacities as OpenGL receives them, oldest first.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "GLFeedback.h"
#include "SceneTestSupport.h"
#include "TrailParticle.h"

namespace {

struct DrawnQuad {
    float x, y;  // centre in world units (the billboard's mean corner)
    float alpha;
};

// Each billboard is two triangles; recover its centre from LL and UR and its
// opacity from the colour OpenGL received.
std::vector<DrawnQuad> DrawAndRecord(const TrailParticle& particle, Vec3* colourSeen = nullptr)
{
    GLFeedback feedback;
    feedback.Start();
    particle.Draw(TestAxes);
    const std::vector<FeedbackItem> polygons = Polygons(feedback.Stop());
    EXPECT_FALSE(feedback.overflowed());
    EXPECT_EQ(polygons.size() % 2, 0u);
    std::vector<DrawnQuad> quads;
    for (size_t p = 0; p + 1 < polygons.size(); p += 2) {
        const std::vector<FeedbackVertex> corners = Corners(polygons, p, 2);
        EXPECT_EQ(corners.size(), 4u);
        if (corners.size() != 4u) {
            break;
        }
        // LL and UR are symmetric about the centre for the identity axes.
        quads.push_back({(corners[0].x + corners[3].x) * 0.5f, (corners[0].y + corners[3].y) * 0.5f, corners[0].a});
        for (const FeedbackVertex& v : corners) {
            EXPECT_EQ(v.a, corners[0].a) << "one colour per quad";
        }
        if (colourSeen) {
            *colourSeen = Vec3(corners[0].r, corners[0].g, corners[0].b);
        }
    }
    return quads;
}

class TrailParticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestContext().ok()) << TestContext().error();
        UseExactWindowMapping(64);
        glLoadIdentity();
        // Identity axes: each quad is centred on the particle's own x and y.
        TakeAxesFromCurrentMatrix();
    }
};

// One step of a scripted particle life: a move, or a clear when clear is set.
struct Step {
    bool clear;
    float x, y;
};

struct TrailCase {
    const char* name;
    int32_t capacity;
    float alpha;
    std::vector<Step> steps;
    std::vector<Vec3> history;     // expected history[0..count-1], newest first
    std::vector<DrawnQuad> quads;  // expected billboards in drawing order
};

std::vector<TrailCase> TrailCases()
{
    std::vector<TrailCase> cases;
    cases.push_back({"fresh particle draws only its head", 3, 0.75f, {}, {}, {{1, 1, 0.75f}}});
    cases.push_back({"capacity 1 keeps only the position just left",
                     1, 0.5f,
                     {{false, 2, 1}, {false, 3, 1}, {false, 4, 1}},
                     {Vec3(3, 1, 0)},
                     {{3, 1, 0.25f}, {4, 1, 0.5f}}});
    cases.push_back({"clear then move records the position held before the move",
                     4, 1.0f,
                     {{false, 2, 1}, {false, 3, 1}, {true, 0, 0}, {false, 5, 5}},
                     {Vec3(3, 1, 0)},
                     {{3, 1, 0.5f}, {5, 5, 1.0f}}});
    cases.push_back({"three entries fade in quarters, oldest first",
                     5, 1.0f,
                     {{false, 2, 1}, {false, 3, 1}, {false, 4, 1}},
                     {Vec3(3, 1, 0), Vec3(2, 1, 0), Vec3(1, 1, 0)},
                     {{1, 1, 0.25f}, {2, 1, 0.5f}, {3, 1, 0.75f}, {4, 1, 1.0f}}});

    // A full history of 30 after 35 moves along x: the five oldest positions
    // have dropped out.
    TrailCase full{"a full history of 30 drops its oldest entry", 30, 0.5f, {}, {}, {}};
    for (int i = 1; i <= 35; ++i) {
        full.steps.push_back({false, static_cast<float>(i + 1), 1});
    }
    for (int k = 0; k < 30; ++k) {
        full.history.push_back(Vec3(static_cast<float>(35 - k), 1, 0));
    }
    const float step = 1.0f / 31.0f;
    for (int k = 30; k >= 1; --k) {
        const float a = static_cast<float>((1.0 - k * static_cast<double>(step)) * 0.5);
        full.quads.push_back({static_cast<float>(36 - k), 1, a});
    }
    full.quads.push_back({36, 1, 0.5f});
    cases.push_back(full);
    return cases;
}

TEST_F(TrailParticleTest, HistoryAndDrawnTrailFollowTheMoves)
{
    for (const TrailCase& c : TrailCases()) {
        SCOPED_TRACE(c.name);
        TrailParticle particle;
        particle.Init(c.capacity, Vec3(1, 1, 0));
        particle.SetColour(Vec3(0.25f, 0.5f, 1.0f));
        particle.SetAlpha(c.alpha);
        particle.SetHalfSize(0.25f);
        EXPECT_EQ(particle.historyCount, 0);
        EXPECT_EQ(particle.historyCapacity, c.capacity);
        for (const Step& s : c.steps) {
            if (s.clear) {
                particle.ClearHistory();
            } else {
                particle.MoveTo(Vec3(s.x, s.y, 0));
            }
        }
        ASSERT_EQ(particle.historyCount, static_cast<int32_t>(c.history.size()));
        for (size_t k = 0; k < c.history.size(); ++k) {
            EXPECT_EQ(particle.history[k].x, c.history[k].x) << "entry " << k;
            EXPECT_EQ(particle.history[k].y, c.history[k].y) << "entry " << k;
        }

        Vec3 colour;
        const std::vector<DrawnQuad> quads = DrawAndRecord(particle, &colour);
        ASSERT_EQ(quads.size(), c.quads.size());
        for (size_t q = 0; q < quads.size(); ++q) {
            SCOPED_TRACE(q);
            EXPECT_EQ(quads[q].x, c.quads[q].x);
            EXPECT_EQ(quads[q].y, c.quads[q].y);
            EXPECT_EQ(quads[q].alpha, c.quads[q].alpha);
        }
        EXPECT_EQ(colour.x, 0.25f);
        EXPECT_EQ(colour.y, 0.5f);
        EXPECT_EQ(colour.z, 1.0f);
        particle.ReleaseHistory();
    }
}

TEST(TrailParticleStorage, IsMoveOnlyAndTravelsWithARelocatedParticle)
{
    static_assert(!std::is_copy_constructible<TrailParticle>::value, "a copy would share the history");
    static_assert(std::is_nothrow_move_constructible<TrailParticle>::value, "lists relocate by moving");

    std::vector<TrailParticle> particles;
    std::vector<const Vec3*> storage;
    for (int i = 0; i < 20; ++i) {  // growing relocates the earlier particles several times
        TrailParticle p;
        p.Init(3, Vec3(static_cast<float>(i), 0, 0));
        p.MoveTo(Vec3(static_cast<float>(i), 1, 0));
        storage.push_back(p.history.get());
        particles.push_back(std::move(p));
        EXPECT_EQ(p.history.get(), nullptr) << "the moved-from particle keeps nothing";
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(particles[i].history.get(), storage[i]);
        EXPECT_EQ(particles[i].history[0].x, static_cast<float>(i));
        particles[i].ReleaseHistory();
        EXPECT_EQ(particles[i].history.get(), nullptr);
        particles[i].ReleaseHistory();  // a second release finds nothing to free
    }
    TrailParticle never;
    never.ReleaseHistory();
}

}  // namespace
