// The browser's CPU half of GL 1.1 against Mesa doing the same: the matrix
// stacks (the card's fixed view bit for bit, since the billboards take their
// axes from it), the triangles that quads and strips become with the colour
// and texture coordinate current at each vertex, and the errors of misuse.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "FixedFunction.h"
#include "GLFeedback.h"
#include "LayerTestContext.h"

namespace {

// One step, done to Mesa and to ours alike.
struct Step {
    // Both sides hold copies of the factory's arguments, so a Step can be stored in a list and run
    // later, more than once. The mesa half works on whatever GL context is current, the ours half
    // on the object it is handed.
    std::function<void()> mesa;
    std::function<void(FixedFunction&)> ours;
};

Step Mode(GLenum mode)
{
    return {[=] { glMatrixMode(mode); }, [=](FixedFunction& f) { f.MatrixMode(mode); }};
}
Step Identity()
{
    return {[] { glLoadIdentity(); }, [](FixedFunction& f) { f.LoadIdentity(); }};
}
Step Translate(float x, float y, float z)
{
    return {[=] { glTranslatef(x, y, z); }, [=](FixedFunction& f) { f.MultiplyBy(TranslationMatrix(x, y, z)); }};
}
Step Scale(float x, float y, float z)
{
    return {[=] { glScalef(x, y, z); }, [=](FixedFunction& f) { f.MultiplyBy(ScaleMatrix(x, y, z)); }};
}
Step Rotate(float angle, float x, float y, float z)
{
    return {[=] { glRotatef(angle, x, y, z); },
            [=](FixedFunction& f) { f.MultiplyBy(RotationMatrix(angle, x, y, z)); }};
}
Step Frustum(double l, double r, double b, double t, double n, double fa)
{
    // glFrustum takes doubles, but FrustumMatrix gets floats. The bounds used below (-1, 1, 3,
    // 100) are exact in float, so the narrowing itself costs no bits there.
    return {[=] { glFrustum(l, r, b, t, n, fa); },
            [=](FixedFunction& f) {
                f.MultiplyBy(FrustumMatrix(float(l), float(r), float(b), float(t), float(n), float(fa)));
            }};
}
Step Push()
{
    return {[] { glPushMatrix(); }, [](FixedFunction& f) { f.PushMatrix(); }};
}
Step Pop()
{
    return {[] { glPopMatrix(); }, [](FixedFunction& f) { f.PopMatrix(); }};
}

// Mesa's state lives in the shared context and ours in the object passed in, so a second call with
// the same object carries on where the first stopped on both sides.
void RunSteps(const std::vector<Step>& steps, FixedFunction& ours)
{
    for (const Step& s : steps) {
        s.mesa();
        s.ours(ours);
    }
}

// Reads the top of the stack, column by column: elements 12 to 14 are the translation. It wants
// the query name, such as GL_MODELVIEW_MATRIX, not the mode GL_MODELVIEW.
Matrix4 MesaMatrix(GLenum which)
{
    Matrix4 m{};
    glGetFloatv(which, m.m);
    return m;
}

class FixedFunctionAgainstMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no GL call is made without
        // a context.
        ASSERT_TRUE(LayerTestContext().ok()) << LayerTestContext().error();
        // The context outlives each test, so matrices left by an earlier one are cleared here. The
        // loop ends with GL_PROJECTION current: a test has to choose its own mode before it
        // touches a matrix.
        for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
            glMatrixMode(mode);
            glLoadIdentity();
        }
        glViewport(0, 0, 64, 64);
    }
};

TEST_F(FixedFunctionAgainstMesa, TheCardsViewIsTheSameToTheBit)
{
    FixedFunction ours;
    // The scale is multiplied in last and so reaches a vertex first: the model-view matrix has 0.8
    // in element 0 and an unscaled -5 in element 14. The frustum gives 2*3/(1+1) = 3 in elements 0
    // and 5.
    RunSteps({Mode(GL_PROJECTION), Identity(), Frustum(-1, 1, -1, 1, 3, 100), Mode(GL_MODELVIEW), Identity(),
         Translate(0.0f, 0.0f, -5.0f), Scale(0.8f, 1.0f, 1.0f)},
        ours);
    for (auto [mode, name] : {std::pair{ff::Modelview, GL_MODELVIEW_MATRIX}, {ff::Projection, GL_PROJECTION_MATRIX}}) {
        const Matrix4 mesa = MesaMatrix(name);
        // Comparing bytes also tells -0.0 from 0.0, which comparing as floats would let through.
        EXPECT_EQ(0, std::memcmp(mesa.m, ours.Top(mode).m, sizeof mesa.m)) << "matrix " << std::hex << name;
    }
}

TEST_F(FixedFunctionAgainstMesa, RotationsAndTheStackAgreeClosely)
{
    FixedFunction ours;
    // The last axis is not of unit length (about 0.71). glRotatef normalises its axis, so
    // RotationMatrix must do so too for the elements to agree.
    RunSteps({Mode(GL_MODELVIEW), Identity(), Translate(1.5f, -2.0f, -7.0f), Push(), Rotate(37.5f, 0.0f, 1.0f, 0.0f),
         Push(), Rotate(-121.0f, 1.0f, 0.0f, 0.0f), Rotate(200.0f, 0.3f, 0.4f, 0.5f)},
        ours);
    // Has to be read before the pops below, which discard this matrix.
    const Matrix4 deep = MesaMatrix(GL_MODELVIEW_MATRIX);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(deep.m[i], ours.Top(ff::Modelview).m[i], 1e-6f) << "element " << i;
    // Two pops undo the two pushes and bring back the plain translation, saved before any
    // rotation, so here the match can be exact again.
    RunSteps({Pop(), Pop()}, ours);
    const Matrix4 back = MesaMatrix(GL_MODELVIEW_MATRIX);
    EXPECT_EQ(0, std::memcmp(back.m, ours.Top(ff::Modelview).m, sizeof back.m));
    EXPECT_EQ(0.0f, ours.Top(ff::Modelview).m[1]);
}

// What a quad and a strip become: the same corners, in window space, with
// the attributes current at each vertex, as Mesa's feedback hands them out.
TEST_F(FixedFunctionAgainstMesa, QuadsAndStripsBecomeTheSameTrianglesWithTheirAttributes)
{
    constexpr int Extent = 64;
    UseExactWindowMapping(Extent);
    FixedFunction ours;
    ours.MatrixMode(ff::Projection);
    // Divides by 64 what the comparison below multiplies by 64 again: the corner at x -10 moves to
    // -7, becomes -7/64 in clip space and comes back as -7.
    ours.MultiplyBy(ScaleMatrix(1.0f / Extent, 1.0f / Extent, 1.0f / 64.0f));
    ours.MatrixMode(ff::Modelview);
    glLoadIdentity();
    glTranslatef(3.0f, -2.0f, 0.0f);
    ours.MultiplyBy(TranslationMatrix(3.0f, -2.0f, 0.0f));

    struct V {
        float x, y, r, g, b, a, s, t;
    };
    const std::vector<V> quad = {{-10, -10, 1, 0, 0, 1, 0, 0}, {10, -10, 0, 1, 0, 0.5f, 1, 0},
                                 {10, 10, 0, 0, 1, 0.25f, 1, 1}, {-10, 10, 1, 1, 0, 0.75f, 0, 1}};
    const std::vector<V> strip = {{20, 0, 1, 1, 1, 1, 0, 0}, {30, 0, 0.5f, 0.5f, 0.5f, 1, 1, 0},
                                  {20, 8, 0.2f, 0.4f, 0.6f, 1, 0, 0.5f}, {30, 8, 1, 0, 1, 1, 1, 0.5f},
                                  {20, 16, 0, 1, 1, 1, 0, 1}};
    GLFeedback feedback;
    feedback.Start();
    for (auto [primitive, vertices] : {std::pair{GL_QUADS, &quad}, {GL_TRIANGLE_STRIP, &strip}}) {
        glBegin(primitive);
        ours.Begin(primitive);
        for (const V& v : *vertices) {
            // Colour and texture coordinate come before the vertex, since a vertex takes the
            // values current when it is issued; set afterwards, they would go to the next one.
            glColor4f(v.r, v.g, v.b, v.a);
            glTexCoord2f(v.s, v.t);
            glVertex3f(v.x, v.y, 0.0f);
            ours.Colour(v.r, v.g, v.b, v.a);
            ours.TexCoord(v.s, v.t);
            ours.Vertex(v.x, v.y, 0.0f);
        }
        glEnd();
        ours.End();
    }
    const std::vector<FeedbackItem> polygons = Polygons(feedback.Stop());
    ASSERT_FALSE(feedback.overflowed());

    // Ours as feedback polygons: one per triangle, clip space to window.
    const std::vector<BatchVertex>& batch = ours.Batch();
    // The batch holds separate triangles, three vertices each with shared corners repeated: four
    // quad vertices become 6, five strip vertices become 9, 15 in all.
    ASSERT_EQ(0u, batch.size() % 3);
    ASSERT_EQ(2u + 3u, batch.size() / 3) << "two triangles for the quad, three for the strip";
    std::vector<FeedbackItem> ourPolygons;
    for (size_t i = 0; i < batch.size(); i += 3) {
        FeedbackItem item;
        item.token = GL_POLYGON_TOKEN;
        for (size_t k = i; k < i + 3; ++k) {
            const BatchVertex& b = batch[k];
            FeedbackVertex v;
            v.x = b.x / b.w * Extent;
            v.y = b.y / b.w * Extent;
            v.r = b.r, v.g = b.g, v.b = b.b, v.a = b.a, v.s = b.s, v.t = b.t;
            item.vertices.push_back(v);
        }
        ourPolygons.push_back(item);
    }
    // Two cursors, since the lists may advance at different rates: Mesa's by the polygons it
    // handed out, ours by triangles.
    size_t mesaFirst = 0;
    size_t oursFirst = 0;
    for (size_t triangles : {size_t(2), size_t(3)}) {
        // Mesa may hand a quad out as one polygon of four or as triangles.
        size_t mesaCount = 0;
        size_t seen = 0;
        // A polygon of n corners counts as n - 2 triangles, so a quad is complete after one
        // polygon of four (2) or two of three (1 + 1). The bound on the list ends the loop if Mesa
        // gave too few.
        while (mesaFirst + mesaCount < polygons.size() && seen < triangles) {
            seen += polygons[mesaFirst + mesaCount].vertices.size() - 2;
            ++mesaCount;
        }
        // How a quad is cut into triangles is up to the implementation:
        // compare the corners by place.
        std::vector<FeedbackVertex> mesa = Corners(polygons, mesaFirst, mesaCount);
        std::vector<FeedbackVertex> mine = Corners(ourPolygons, oursFirst, triangles);
        // Rows are told apart by rounded y, so 7.9999 and 8.0001 stay in one row and x decides
        // their order. Comparing raw y would let rounding noise pair up different corners.
        const auto byPlace = [](const FeedbackVertex& a, const FeedbackVertex& b) {
            return std::round(a.y) != std::round(b.y) ? a.y < b.y : a.x < b.x;
        };
        std::sort(mesa.begin(), mesa.end(), byPlace);
        std::sort(mine.begin(), mine.end(), byPlace);
        ASSERT_EQ(mesa.size(), mine.size());
        for (size_t k = 0; k < mesa.size(); ++k) {
            SCOPED_TRACE("vertex " + std::to_string(k));
            EXPECT_NEAR(mesa[k].x, mine[k].x, 1e-3f);
            EXPECT_NEAR(mesa[k].y, mine[k].y, 1e-3f);
            // Attributes pass through no matrix, so they are held to a few units in the last
            // place, while positions get 1e-3 for the trip through projection and viewport.
            for (auto [m, o] : {std::pair{mesa[k].r, mine[k].r}, {mesa[k].g, mine[k].g}, {mesa[k].b, mine[k].b},
                                {mesa[k].a, mine[k].a}, {mesa[k].s, mine[k].s}, {mesa[k].t, mine[k].t}})
                EXPECT_FLOAT_EQ(m, o);
        }
        mesaFirst += mesaCount;
        oursFirst += triangles;
    }
}

TEST_F(FixedFunctionAgainstMesa, MisuseGivesTheSameErrors)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Step beginQuads = {[] { glBegin(GL_QUADS); }, [](FixedFunction& f) { f.Begin(GL_QUADS); }};
    const Step end = {[] { glEnd(); }, [](FixedFunction& f) { f.End(); }};
    // GL_POINTS is 0, so this is 0x100, beyond the last primitive. The begin is refused and opens
    // nothing, which is why its case has no end.
    const Step beginPoints = {[] { glBegin(GL_POINTS + 0x100); }, [](FixedFunction& f) { f.Begin(GL_POINTS + 0x100); }};
    // Both keep 32 model-view matrices.
    std::vector<Step> overflow = {Mode(GL_MODELVIEW)};
    // The stack starts with one matrix: 31 pushes fill it to 32 and the last one overflows.
    for (int i = 0; i < 32; ++i)
        overflow.push_back(Push());
    const std::vector<Case> cases = {
        {"pop of the last matrix", {Mode(GL_MODELVIEW), Pop()}},
        {"model-view pushed past 32", overflow},
        {"end without begin", {end}},
        {"begin inside begin", {beginQuads, beginQuads, end}},
        {"unknown primitive", {beginPoints}},
        {"matrix change inside begin", {beginQuads, Identity(), end}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // glGetError may hold several flags and hands out one per call, so it is drained until it
        // reports none.
        while (glGetError() != GL_NO_ERROR) {
        }
        FixedFunction ours;
        RunSteps(c.steps, ours);
        // Cases that open a begin also close it, because glGetError is itself an error between
        // glBegin and glEnd.
        EXPECT_EQ(glGetError(), ours.TakeError());
        glEnd();
        for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
            glMatrixMode(mode);
            // Ours is new for each case but Mesa's stacks are not: the overflow case leaves 32
            // matrices. Forty pops empty any such stack down to its last matrix, and the surplus
            // ones only raise errors, drained below.
            for (int i = 0; i < 40; ++i)
                glPopMatrix();
            glLoadIdentity();
        }
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

} // namespace
