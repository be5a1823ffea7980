// The card's window and keys as a user meets them: one window with the exact
// title covering the screen at any screen size, the dark blue picture, Escape
// ending it with status 0 at once, other keys swallowed, the window
// manager's close request taking the same way out, and a card with sound
// where no sound device is to be had.
#include <thread>

#include "CardTest.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const Rgb ClearColour{0, 0, 51}; // 0.2 of 255

struct ScreenSize {
    int width, height;
};

class WindowGeometryTest : public CardTest {};

TEST_P(WindowGeometryTest, OneWindowWithTheExactTitleCoversTheScreenWithoutACursor)
{
    for (const ScreenSize size : {ScreenSize{1024, 768}, ScreenSize{800, 600}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        card_.Stop();
        x_.Close();
        screen_.Stop();
        ASSERT_NO_FATAL_FAILURE(StartScreen(size.width, size.height));
        x_.MovePointer(size.width / 2, size.height / 2);
        EXPECT_TRUE(x_.CursorVisible()) << "the empty screen shows no cursor, so the check below proves nothing";
        ASSERT_NO_FATAL_FAILURE(StartCard());
        WindowInfo window;
        ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window));
        std::this_thread::sleep_for(300ms);
        x_.Focus(window.id);
        EXPECT_FALSE(x_.CursorVisible()) << "the cursor shows over the card";

        EXPECT_EQ(x_.MappedWindowsTitled(CardTitle).size(), 1u);
        EXPECT_EQ(x_.Title(window.id), CardTitle);
        EXPECT_EQ(x_.Geometry(window.id), (Rect{0, 0, size.width, size.height}))
            << "window at " << x_.Geometry(window.id).ToString();
        ASSERT_NO_FATAL_FAILURE(EndWithEscape(window));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowGeometryTest, CARD_BUILDS, ParamName);

class PictureTest : public CardTest {};

TEST_P(PictureTest, BackgroundIsTheClearColourAcrossTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen());
    ASSERT_NO_FATAL_FAILURE(StartCard());
    WindowInfo window;
    ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window));
    std::this_thread::sleep_for(1000ms);
    const Image shot = x_.GrabScreen();
    KeepPicture(shot, "screen");

    // The stars and sprites cover a small part; what is left is dark blue,
    // in every part of the window (so no corner is left undrawn).
    const Rect whole = x_.Geometry(window.id);
    double fraction = 0;
    EXPECT_EQ(MostFrequentColour(shot, whole, &fraction), ClearColour);
    EXPECT_GE(fraction, 0.6);
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx) {
            const Rect quarter{whole.x + qx * whole.width / 2, whole.y + qy * whole.height / 2, whole.width / 2,
                               whole.height / 2};
            SCOPED_TRACE("quarter " + quarter.ToString());
            EXPECT_EQ(MedianColour(shot, quarter), ClearColour);
        }
    ASSERT_NO_FATAL_FAILURE(EndWithEscape(window));
}

INSTANTIATE_TEST_SUITE_P(Programs, PictureTest, CARD_BUILDS, ParamName);

class KeysTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(StartScreen());
        ASSERT_NO_FATAL_FAILURE(StartCard());
        ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window_));
        // Let it run a few frames so that the keys arrive inside the loop.
        std::this_thread::sleep_for(500ms);
    }

    void ExpectStillRunning(const char* after)
    {
        ExitStatus status;
        EXPECT_FALSE(card_.Process().WaitForExit(700ms, &status)) << "ended after " << after << ": "
                                                                   << status.ToString();
        EXPECT_EQ(x_.MappedWindowsTitled(CardTitle).size(), 1u) << "window gone after " << after;
    }

    WindowInfo window_;
};

TEST_P(KeysTest, EscapeEndsWithStatusZeroAndUnmapsTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(EndWithEscape(window_));
    EXPECT_TRUE(x_.MappedWindowsTitled(CardTitle).empty());
}

TEST_P(KeysTest, OtherKeysAreSwallowed)
{
    x_.Focus(window_.id);
    for (const char* key : {"a", "q", "z", "space", "Return", "F1", "F5", "F11", "Up"})
        x_.TapKey(key);
    ExpectStillRunning("letters, space, Return, F-keys and an arrow");

    ASSERT_TRUE(x_.AutoRepeatOn()) << "the server does not repeat held keys, so holding one proves nothing";
    x_.Focus(window_.id);
    x_.HoldKey("x", 1200ms);
    x_.HoldKey("F2", 1200ms);
    ExpectStillRunning("holding x and F2 with autorepeat");

    ASSERT_NO_FATAL_FAILURE(EndWithEscape(window_));
}

TEST_P(KeysTest, WindowManagerCloseRequestEndsWithStatusZero)
{
    EXPECT_TRUE(x_.TakesDeleteRequests(window_.id)) << "WM_DELETE_WINDOW is not in WM_PROTOCOLS";
    x_.RequestClose(window_.id);
    ExitStatus status;
    // As generous as for Escape: Wine on a loaded two-core machine takes
    // seconds to shut down.
    ASSERT_TRUE(card_.Process().WaitForExit(10s, &status)) << "still running 10 s after the close request; stderr:\n"
                                                           << Stderr();
    EXPECT_TRUE(status.exited && status.code == 0) << status.ToString();
}

INSTANTIATE_TEST_SUITE_P(Programs, KeysTest, CARD_BUILDS, ParamName);

// A card that chose the tune, where there is no sound to be had (SDL's
// dummy driver, Wine without a sound server): it plays, M switches the
// sound off and on, and Escape still ends it at once with status 0.
class SoundTest : public CardTest {};

TEST_P(SoundTest, ACardWithTheTunePlaysWithoutADeviceAndEndsWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen());
    DataDamage tune;
    tune.kind = DataDamage::Added;
    tune.file = "Sound.txt";
    tune.contents = "tune\n";
    ASSERT_NO_FATAL_FAILURE(StartCard(tune, {"SDL_AUDIODRIVER=dummy"}));
    WindowInfo window;
    ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window));
    std::this_thread::sleep_for(1500ms); // the first burst, with the tune
    x_.Focus(window.id);
    x_.TapKey("m");
    x_.TapKey("m");
    ExitStatus status;
    EXPECT_FALSE(card_.Process().WaitForExit(700ms, &status)) << "ended after M: " << status.ToString();
    ASSERT_NO_FATAL_FAILURE(EndWithEscape(window));
    if (build() == Build::Native) {
        EXPECT_EQ(Stderr(), "") << "nothing is said about sound";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, SoundTest, CARD_BUILDS, ParamName);

} // namespace
} // namespace e2e
