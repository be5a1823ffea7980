// The shell run in-process on the headless platform backend: WinMain from
// class registration to the end of the message loop, with window-system
// input injected between frames and a real Mesa context behind WGL.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Billboard.h"
#include "RandomState.h"
#include "HeadlessControl.h"
#include "Scene.h"
#include "Shell.h"
#include "Texture.h"

namespace fs = std::filesystem;

namespace {

const char* const CardTitle = "Happy New Year, Tarmoven!!! :)";

// The card's window as the platform keeps it: null when there is none.
std::unique_ptr<HeadlessWindow> CardWindow()
{
    for (const HeadlessWindow& w : HeadlessWindows())
        if (w.title == CardTitle)
            return std::make_unique<HeadlessWindow>(w);
    return nullptr;
}

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Each test runs the card in a fresh working directory holding a copy of
// the default Data/, which a test may damage first.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartAgain();
        previousDirectory_ = fs::current_path();
        workDirectory_ = fs::temp_directory_path() /
                         ("card-shell-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(workDirectory_);
        fs::create_directories(workDirectory_);
        fs::copy(CARD_DATA_DIR, workDirectory_ / "Data", fs::copy_options::recursive);
        fs::current_path(workDirectory_);
    }

    void TearDown() override
    {
        HeadlessSetSwapHook(nullptr);
        fs::current_path(previousDirectory_);
        fs::remove_all(workDirectory_);
        HeadlessReset();
    }

    // The platform, the scene and the shell as before the first start.
    static void StartAgain()
    {
        HeadlessReset();
        TheCard = Card{};
        TheShell = ShellState{};
    }

    int RunCard() { return WinMain(reinterpret_cast<HINSTANCE>(1), nullptr, const_cast<char*>(""), 1); }

    fs::path previousDirectory_;
    fs::path workDirectory_;
};

TEST_F(ShellTest, StartUpSetsTheFixedViewAndTheFirstFrameAdvancesBySixtiethOfASecond)
{
    HeadlessSetScreenSize(640, 480);
    struct Seen {
        float savedView[16] = {};
        GLboolean texture2D = GL_FALSE, blend = GL_FALSE, depthTest = GL_TRUE;
        float projection[16] = {};
        GLint matrixMode = 0;
        GLint viewport[4] = {};
        float sceneTimeAfterFirstFrame = -1.0f;
        RECT windowRect = {};
        bool cursorVisible = true;
        std::vector<unsigned char> pixel;
        uint32_t lastBurstTick = 0;
        DWORD tickAtFirstSwap = 0;
    } seen;

    HeadlessSetSwapHook([&](unsigned swap) {
        if (swap == 1) {
            std::memcpy(seen.savedView, TheCard.SavedViewMatrix, sizeof seen.savedView);
            seen.texture2D = glIsEnabled(GL_TEXTURE_2D);
            seen.blend = glIsEnabled(GL_BLEND);
            seen.depthTest = glIsEnabled(GL_DEPTH_TEST);
            glGetFloatv(GL_PROJECTION_MATRIX, seen.projection);
            glGetIntegerv(GL_MATRIX_MODE, &seen.matrixMode);
            glGetIntegerv(GL_VIEWPORT, seen.viewport);
            seen.sceneTimeAfterFirstFrame = TheCard.scene.SceneTime;
            if (const auto window = CardWindow())
                seen.windowRect = window->rect;
            seen.cursorVisible = HeadlessCursorVisible();
            seen.lastBurstTick = TheCard.scene.LastBurstTick;
            seen.tickAtFirstSwap = GetTickCount();
        }
        if (swap == 3)
            HeadlessInjectKeyDown(nullptr, VK_ESCAPE, false);
    });

    const DWORD tickBeforeStart = GetTickCount();
    EXPECT_EQ(RunCard(), 0);
    // The launch clock was read during the start-up.
    EXPECT_GE(seen.lastBurstTick, tickBeforeStart);
    EXPECT_LE(seen.lastBurstTick, seen.tickAtFirstSwap);

    const float expectedView[16] = {0.8f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Bits(seen.savedView[i]), Bits(expectedView[i])) << "element " << i;
    EXPECT_EQ(Bits(seen.savedView[0]), 0x3f4ccccdu); // the float nearest 0.8

    EXPECT_TRUE(seen.texture2D);
    EXPECT_TRUE(seen.blend);
    EXPECT_FALSE(seen.depthTest);
    EXPECT_EQ(seen.matrixMode, GL_MODELVIEW);

    // glFrustum(-1, 1, -1, 1, 3, 100), column-major.
    const double n = 3, f = 100;
    const double expectedProjection[16] = {n, 0, 0, 0, 0, n, 0, 0, 0, 0, -(f + n) / (f - n), -1,
                                           0, 0, -2 * f * n / (f - n), 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(seen.projection[i], static_cast<float>(expectedProjection[i])) << "element " << i;

    // The viewport is the whole window, which is the whole screen.
    EXPECT_EQ(seen.viewport[2], 640);
    EXPECT_EQ(seen.viewport[3], 480);
    EXPECT_EQ(seen.windowRect.left, 0);
    EXPECT_EQ(seen.windowRect.top, 0);
    EXPECT_EQ(seen.windowRect.right, 640);
    EXPECT_EQ(seen.windowRect.bottom, 480);

    // The first UpdateScene received exactly the float nearest 1/60.
    EXPECT_EQ(Bits(seen.sceneTimeAfterFirstFrame), Bits(0.0f + 4.0f * (1.0f / 60.0f)));
    EXPECT_FALSE(seen.cursorVisible);

    // Escape came in during frame 3: no frame was drawn after it, and the
    // teardown gave everything back.
    EXPECT_EQ(HeadlessSwapCount(), 3u);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_EQ(TheCard.textures.star1, 0u);
    EXPECT_EQ(TheCard.textures.sprite, 0u);
    EXPECT_EQ(RenderContext, nullptr);
    EXPECT_FALSE(HeadlessCursorVisible()); // never shown again
}

TEST_F(ShellTest, WindowCoversTheScreenAtEverySize)
{
    const int sizes[][2] = {{800, 600}, {1280, 720}};
    for (const auto& size : sizes) {
        StartAgain();
        HeadlessSetScreenSize(size[0], size[1]);
        RECT rect = {};
        std::string className;
        bool shown = false;
        HeadlessSetSwapHook([&](unsigned swap) {
            const std::vector<HeadlessWindow> windows = HeadlessWindows();
            if (windows.size() == 1 && windows[0].hwnd == MainWindow && windows[0].title == CardTitle) {
                rect = windows[0].rect;
                className = windows[0].className;
                shown = windows[0].visible;
            }
            if (swap == 1)
                HeadlessInjectKeyDown(nullptr, VK_ESCAPE, false);
        });
        EXPECT_EQ(RunCard(), 0);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, size[0]);
        EXPECT_EQ(rect.bottom, size[1]);
        EXPECT_EQ(className, "Display3D");
        EXPECT_TRUE(shown);
    }
}

TEST_F(ShellTest, OtherKeysAreSwallowedAndTheCardGoesOn)
{
    HeadlessSetSwapHook([&](unsigned swap) {
        if (swap == 2) {
            const WPARAM keys[] = {'A', 'Q', VK_SPACE, VK_RETURN, VK_F1, VK_F10, VK_F12};
            for (WPARAM key : keys) {
                HeadlessInjectKeyDown(nullptr, key, false);
                HeadlessInjectKeyDown(nullptr, key, true); // autorepeat
                HeadlessInjectKeyUp(nullptr, key);
            }
        }
        if (swap == 6)
            HeadlessInjectKeyDown(nullptr, VK_ESCAPE, false);
    });
    EXPECT_EQ(RunCard(), 0);
    EXPECT_EQ(HeadlessSwapCount(), 6u);
}

TEST_F(ShellTest, SystemCloseRequestsEndTheCardLikeEscape)
{
    struct Case {
        const char* name;
        bool altF4;
    };
    for (const Case& c : {Case{"window manager close", false}, Case{"Alt+F4", true}}) {
        SCOPED_TRACE(c.name);
        StartAgain();
        HeadlessSetSwapHook([&](unsigned swap) {
            if (swap == 2) {
                if (c.altF4)
                    HeadlessInjectKeyDown(nullptr, VK_F4, false, true);
                else
                    HeadlessInjectCloseRequest(nullptr);
            }
        });
        EXPECT_EQ(RunCard(), 0);
        EXPECT_EQ(HeadlessSwapCount(), 2u);
        EXPECT_EQ(RenderContext, nullptr);
        EXPECT_EQ(TheCard.textures.star3, 0u);
    }
}

TEST_F(ShellTest, FailedClassRegistrationShowsOneBoxAndEndsWithZero)
{
    WNDCLASSEXA existing = {};
    existing.cbSize = sizeof existing;
    existing.lpfnWndProc = DefWindowProcA;
    existing.lpszClassName = "Display3D";
    ASSERT_NE(RegisterClassExA(&existing), 0);

    const uint32_t randomBefore = CurrentRandomState();
    EXPECT_EQ(RunCard(), 0);

    const auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not register Window Class!");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(CardWindow(), nullptr);
    EXPECT_EQ(HeadlessSwapCount(), 0u);
    EXPECT_EQ(TheCard.textures.star1, 0u);
    EXPECT_EQ(CurrentRandomState(), randomBefore); // no scene was built
}

// A damaged Data/ never reaches the loop: one box names every bad file, the
// window is destroyed, and whatever was acquired is given back.
TEST_F(ShellTest, BadPicturesAreNamedInOneBoxAndNothingIsDrawn)
{
    fs::remove(workDirectory_ / "Data/Pumaro.texa");
    fs::resize_file(workDirectory_ / "Data/Star2.tex", 100);

    EXPECT_EQ(RunCard(), 0);

    const auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_NE(boxes[0].text.find("\"Data/Star2.tex\""), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("\"Data/Pumaro.texa\""), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("Star1"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(HeadlessSwapCount(), 0u);
    EXPECT_EQ(CardWindow(), nullptr);
    EXPECT_TRUE(HeadlessCursorVisible());
    EXPECT_EQ(TheCard.textures.star1, 0u);
    EXPECT_EQ(TheCard.textures.star3, 0u);
    EXPECT_EQ(RenderContext, nullptr);
    EXPECT_EQ(TheCard.scene.nearLayer.stars[0].particle.historyCapacity, 0); // scene never built
}

// OpenGL that cannot start, refused at each step in turn: one box says
// which step and why, the window is destroyed before anything is drawn,
// nothing past the failed step is done, and everything is given back once.
TEST_F(ShellTest, EachRefusedOpenGLStepShowsOneBoxAndGivesEverythingBack)
{
    struct Case {
        HeadlessGLStep step;
        const char* reason;
        const char* text;
    };
    const Case cases[] = {
        {HeadlessGLStep::OfferPixelFormat, "GLX is not supported",
         "The card cannot start OpenGL on this display: no double-buffered RGBA pixel format is offered for its "
         "window.\nReason: GLX is not supported"},
        {HeadlessGLStep::SetPixelFormat, "BadMatch",
         "The card cannot start OpenGL on this display: the pixel format of its window cannot be set.\n"
         "Reason: BadMatch"},
        {HeadlessGLStep::CreateContext, "Could not create GL context: GLXBadFBConfig",
         "The card cannot start OpenGL on this display: no OpenGL rendering context can be made for its window.\n"
         "Reason: Could not create GL context: GLXBadFBConfig"},
        // Without a reason from underneath, the step alone is said.
        {HeadlessGLStep::MakeCurrent, "",
         "The card cannot start OpenGL on this display: its OpenGL rendering context cannot be made current."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        HeadlessReset();
        TheCard = Card{};
        TheShell = ShellState{};
        HeadlessRefuseGLStep(c.step, c.reason);
        const uint32_t randomBefore = CurrentRandomState();

        EXPECT_EQ(RunCard(), 0);

        const auto boxes = HeadlessMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u); // and not "Could not create the window" after it
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_TRUE(HeadlessWindows().empty()); // destroyed, never shown: no frame was swapped
        EXPECT_EQ(HeadlessSwapCount(), 0u);
        EXPECT_EQ(HeadlessCursorCount(), 0);
        EXPECT_TRUE(HeadlessCursorVisible());
        EXPECT_EQ(TheCard.textures.star1, 0u);
        EXPECT_EQ(TheCard.textures.sprite, 0u);
        EXPECT_EQ(CurrentRandomState(), randomBefore); // no scene was built
        EXPECT_EQ(RenderContext, nullptr);
        EXPECT_EQ(WindowDC, nullptr);
        const HeadlessGiveBacks held = HeadlessGiveBackCounts();
        EXPECT_EQ(held.deviceContextsHeld, 0);
        EXPECT_EQ(held.contextsAlive, 0);
        EXPECT_EQ(held.refusedGiveBacks, 0);
    }
}

// The same bookkeeping on the two other ways out: a full run and a run
// refused for its pictures after the context was made.
TEST_F(ShellTest, TeardownGivesBackTheContextsExactlyOnce)
{
    for (bool badPicture : {false, true}) {
        SCOPED_TRACE(badPicture ? "bad picture" : "Escape");
        HeadlessReset();
        TheCard = Card{};
        if (badPicture)
            fs::resize_file(workDirectory_ / "Data/Star3.tex", 10);
        HeadlessGiveBacks during{-1, -1, -1};
        HeadlessSetSwapHook([&](unsigned swap) {
            during = HeadlessGiveBackCounts();
            if (swap == 1)
                HeadlessInjectKeyDown(nullptr, VK_ESCAPE, false);
        });
        EXPECT_EQ(RunCard(), 0);
        if (!badPicture) {
            EXPECT_EQ(during.deviceContextsHeld, 1);
            EXPECT_EQ(during.contextsAlive, 1);
        }
        EXPECT_EQ(HeadlessMessageBoxes().size(), badPicture ? 1u : 0u);
        const HeadlessGiveBacks held = HeadlessGiveBackCounts();
        EXPECT_EQ(held.deviceContextsHeld, 0);
        EXPECT_EQ(held.contextsAlive, 0);
        EXPECT_EQ(held.refusedGiveBacks, 0);
    }
}

TEST(FrameClock, ElapsedSecondsDividesInDoubleAndRoundsOnce)
{
    struct Case {
        int64_t now, previous, frequency;
        float expected;
    };
    const Case cases[] = {
        {1000, 1000, 10000000, 0.0f},
        {16666667, 0, 1000000000, static_cast<float>(16666667.0 / 1e9)},
        {(int64_t{1} << 40) + 3, int64_t{1} << 40, 3, 1.0f},
        // A long pause reaches the scene in full: no bound.
        {int64_t{3600} * 10000000, 0, 10000000, 3600.0f},
    };
    const int64_t saved = TheShell.CounterFrequency;
    for (const Case& c : cases) {
        TheShell.CounterFrequency = c.frequency;
        EXPECT_EQ(Bits(ElapsedSeconds(c.now, c.previous)), Bits(c.expected));
    }
    TheShell.CounterFrequency = saved;
}

} // namespace
