// The animation as it shows on the screen: many small coloured star glows
// that fall, the snowflake sprites in their own colours with the background
// showing around them, a firework burst of one colour within three seconds,
// and a card stopped for a while that goes on where it was. Where the
// snowflakes would hide what is counted, the test gives the card a fully
// transparent sprite picture.
#include <signal.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <thread>

#include "CardTest.h"
#include "harness/CardPicture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

DataDamage InvisibleSprites()
{
    DataDamage data;
    data.kind = DataDamage::Replaced;
    data.file = "Pumaro.texa";
    // 128 x 128 RGBA, every texel transparent black.
    data.contents = std::string("\x80\x00\x80\x00", 4) + std::string(128 * 128 * 4, '\0');
    return data;
}

// Only the stars of the near and middle layers show: the sprites are
// transparent, and Star1.tex (the far stars and the fireworks) is black.
// The pixels counted are then many small glows of random heights, not a few
// large sprites and bursts.
DataDamage OnlyNearAndMiddleStars()
{
    DataDamage data = InvisibleSprites();
    data.alsoReplaced = {{"Star1.tex", std::string("\x20\x00\x20\x00", 4) + std::string(32 * 32 * 3, '\0')}};
    return data;
}

class SceneTest : public CardTest {
protected:
    void StartScene(const DataDamage& data = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartScreen(1024, 768));
        ASSERT_NO_FATAL_FAILURE(StartCard(data));
        ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window_));
        shown_ = std::chrono::steady_clock::now();
        whole_ = x_.Geometry(window_.id);
    }

    void SleepUntil(std::chrono::milliseconds sinceShown) { std::this_thread::sleep_until(shown_ + sinceShown); }

    static std::string Describe(const PictureCensus& c)
    {
        return std::to_string(c.stars.size()) + " stars (" + std::to_string(c.colouredStars) + " coloured), " +
               std::to_string(c.sprites.size()) + " sprites, " + std::to_string(c.fireworks.size()) + " fireworks";
    }

    WindowInfo window_;
    Rect whole_;
    std::chrono::steady_clock::time_point shown_;
};

// Lit pixels (brighter than the dark blue background) in each eighth of the
// window's height, top first, added up over the shots given.
using Eighths = std::array<double, 8>;

void AddLitEighths(const Image& shot, const Rect& whole, Eighths& eighths)
{
    for (int i = 0; i < 8; ++i) {
        const Rect band{whole.x, whole.y + whole.height * i / 8, whole.width,
                        whole.height * (i + 1) / 8 - whole.height * i / 8};
        eighths[i] += static_cast<double>(CountPixels(shot, band, [](Rgb c) {
            return std::max({int(c.r), int(c.g), int(c.b) - int(CardBackground.b)}) > 40;
        }));
    }
}

std::string EighthsText(const Eighths& eighths)
{
    std::ostringstream text;
    for (double n : eighths)
        text << ' ' << n;
    return text.str();
}

TEST_P(SceneTest, ManyColouredStarsThatFall)
{
    ASSERT_NO_FATAL_FAILURE(StartScene(InvisibleSprites()));
    SleepUntil(1000ms);
    const Image first = x_.GrabScreen();
    std::this_thread::sleep_for(500ms);
    const Image later = x_.GrabScreen();
    KeepPicture(first, "first");
    KeepPicture(later, "later");

    // About 136 of the 175 stars are in view; a few overlap and merge.
    const PictureCensus census = TakeCensus(first, whole_, false);
    SCOPED_TRACE(Describe(census));
    EXPECT_GT(census.stars.size(), 100u);
    EXPECT_GT(census.colouredStars, census.stars.size() / 2) << "the stars look white, not coloured";
    double fraction = 0;
    EXPECT_EQ(MostFrequentColour(first, whole_, &fraction), CardBackground);

    // Half a second later the stars have fallen by tens of pixels.
    const size_t changed = CountDifferentPixels(first, later, 8);
    EXPECT_GT(changed, static_cast<size_t>(whole_.Area() / 50)) << changed << " pixels changed";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape(window_));
}

TEST_P(SceneTest, SnowflakeSpritesInTheirOwnColoursOverTheBackground)
{
    ASSERT_NO_FATAL_FAILURE(StartScene());
    SleepUntil(1000ms);
    const Image shot = x_.GrabScreen();
    KeepPicture(shot, "sprites");
    const PictureCensus census = TakeCensus(shot, whole_);
    SCOPED_TRACE(Describe(census));

    // About 35 of the 50 sprites are in view at any time; some overlap.
    EXPECT_GE(census.sprites.size(), 10u) << "no snowflake sprites in their pale colours";
    // Alpha blending: the transparent parts of a sprite's square let the dark
    // blue through, so much of each sprite's box is background. Drawn without
    // it, the squares would cover what lies behind them.
    size_t showBackground = 0;
    for (const Blob& sprite : census.sprites) {
        EXPECT_GE(sprite.meanB, sprite.meanR) << "a sprite at " << sprite.box.ToString() << " is not pale blue-white";
        if (CountColour(shot, sprite.box, CardBackground, 10) * 4 >= static_cast<size_t>(sprite.box.Area()))
            ++showBackground;
    }
    EXPECT_GE(showBackground * 4, census.sprites.size() * 3)
        << showBackground << " of " << census.sprites.size() << " sprites let the background through";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape(window_));
}

TEST_P(SceneTest, AFireworkOfOneColourWithinThreeSeconds)
{
    ASSERT_NO_FATAL_FAILURE(StartScene(InvisibleSprites()));
    bool seen = false;
    for (auto at = 300ms; at <= 3000ms && !seen; at += 150ms) {
        SleepUntil(at);
        const Image shot = x_.GrabScreen();
        const PictureCensus census = TakeCensus(shot, whole_, false);
        if (!census.fireworks.empty()) {
            seen = true;
            KeepPicture(shot, "firework");
            const Blob& burst = census.fireworks.front();
            // Fifty sparks and their trails: far wider than any one glow.
            EXPECT_GE(std::min(burst.box.width, burst.box.height), 60) << burst.box.ToString();
        }
    }
    EXPECT_TRUE(seen) << "no burst of one colour in three seconds";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape(window_));
}

// Stopped for 12 s (a laptop asleep, a debugger, a loaded machine), the card
// goes on where it was: its lit pixels stay spread over the height as they
// were before the stop, instead of every star and sprite that passed the
// bottom meanwhile coming back at the top on one line and falling as a band.
TEST_P(SceneTest, StoppedForTwelveSecondsItGoesOnWhereItWas)
{
    ASSERT_NO_FATAL_FAILURE(StartScene(OnlyNearAndMiddleStars()));
    const auto shots = {800ms, 1200ms, 1600ms, 2000ms};
    // Until the stop, this is a run that was never paused.
    Eighths before = {};
    for (auto at : shots) {
        SleepUntil(at);
        AddLitEighths(x_.GrabScreen(), whole_, before);
    }
    // The whole process group: under Wine that is every process of the card.
    const pid_t group = card_.Process().Pid();
    ASSERT_EQ(kill(-group, SIGSTOP), 0);
    std::this_thread::sleep_for(12s);
    ASSERT_EQ(kill(-group, SIGCONT), 0);
    // A band from the top would be in view, in the top eighth, by now.
    shown_ = std::chrono::steady_clock::now();
    Eighths after = {};
    Image last;
    for (auto at : shots) {
        SleepUntil(at);
        last = x_.GrabScreen();
        AddLitEighths(last, whole_, after);
    }
    KeepPicture(last, "after-the-stop");
    double totalBefore = 0, totalAfter = 0;
    for (int i = 0; i < 8; ++i) {
        totalBefore += before[i];
        totalAfter += after[i];
    }
    ASSERT_GT(totalBefore, 0);
    ASSERT_GT(totalAfter, 0) << "nothing lit after the stop";
    for (int i = 0; i < 8; ++i)
        EXPECT_LE(after[i] / totalAfter, 2 * before[i] / totalBefore)
            << "eighth " << i + 1 << " from the top holds more than twice its share; lit pixels per eighth before the stop:"
            << EighthsText(before) << ", after:" << EighthsText(after);
    ASSERT_NO_FATAL_FAILURE(EndWithEscape(window_));
}

INSTANTIATE_TEST_SUITE_P(Programs, SceneTest, CARD_BUILDS, ParamName);

} // namespace
} // namespace e2e
