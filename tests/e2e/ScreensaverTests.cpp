// The card as a screensaver. Windows (newyear-card.scr under Wine): /s over
// the whole screen, ended by a key, a click, a 20-pixel move of the mouse
// (not a 1-pixel one) or another window taking the focus; its own pictures
// where Data/ is missing or damaged, and no box where OpenGL cannot start;
// /c's box and the sound setting it stores, which /s follows; /p playing as
// the child of the window a stand-in for the settings dialog gives it
// (tests/win32/PreviewHost.cpp), and ending with it. Linux (the native
// program as a hack): drawing into a window the test makes until it is
// destroyed, and onto the root window until SIGTERM.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "CardTest.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const Rgb ClearColour{0, 0, 51}; // 0.2 of 255
const Rgb White{255, 255, 255};

// The share of the region in the card's clear colour (0 when another
// colour is the most frequent).
double ClearShare(const Image& shot, Rect region)
{
    double fraction = 0;
    return MostFrequentColour(shot, region, &fraction) == ClearColour ? fraction : 0;
}

// Pixels that differ between two shots, inside the region or outside it.
size_t ChangedPixels(const Image& a, const Image& b, Rect region, bool inside)
{
    size_t changed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const bool in = x >= region.x && x < region.x + region.width && y >= region.y &&
                            y < region.y + region.height;
            const Rgb p = a.At(x, y), q = b.At(x, y);
            if (in == inside && (p.r != q.r || p.g != q.g || p.b != q.b))
                ++changed;
        }
    return changed;
}

// The card covers the whole region: every quarter of it is mostly its
// clear colour (a quarter left as it was would not be; the stars and
// snowflakes themselves may be white).
void ExpectEveryQuarterDrawn(const Image& shot, Rect region)
{
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx) {
            const Rect quarter{region.x + qx * region.width / 2, region.y + qy * region.height / 2,
                               region.width / 2, region.height / 2};
            EXPECT_EQ(MedianColour(shot, quarter), ClearColour) << "quarter " << quarter.ToString();
        }
}

// Stars, sprites or sparks: pixels well above the dark blue.
size_t BrightPixels(const Image& shot, Rect region)
{
    return CountPixels(shot, region, [](Rgb c) { return c.Sum() > 150; });
}

// Base of the screensaver tests: the program, the screen, and waiting for
// the card's picture in a region.
class ScreensaverTest : public CardTest {
protected:
    // Grabs the screen until the region shows the card (mostly its clear
    // colour), or the start bound passes.
    Image WaitForCardIn(Rect region)
    {
        const auto deadline = std::chrono::steady_clock::now() + StartBound(build());
        Image shot;
        do {
            std::this_thread::sleep_for(300ms);
            shot = x_.GrabScreen();
            if (ClearShare(shot, region) > 0.5)
                return shot;
        } while (std::chrono::steady_clock::now() < deadline && card_.Process().Running());
        ADD_FAILURE() << "no card drawn in " << region.ToString() << "; stderr:\n" << Stderr();
        KeepPicture(shot, "no-card");
        return shot;
    }

    void ExpectStillRunning(const char* after)
    {
        ExitStatus status;
        EXPECT_FALSE(card_.Process().WaitForExit(1500ms, &status)) << "ended after " << after << ": "
                                                                    << status.ToString();
    }

    void ExpectEndsWithZero(const char* after, std::chrono::milliseconds bound = 20s)
    {
        ExitStatus status;
        ASSERT_TRUE(card_.WaitForExit(bound, &status)) << "still running after " << after << "; stderr:\n"
                                                       << Stderr();
        EXPECT_TRUE(status.exited && status.code == 0) << after << ": " << status.ToString() << "\n"
                                                       << card_.Process().Stdout() << Stderr();
    }
};

// ---- Windows: newyear-card.scr ----

class WindowsScreensaverTest : public ScreensaverTest {
protected:
    void SetUp() override
    {
        ScreensaverTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const char* scr = std::getenv("CARD_WINDOWS_SCR");
        scr_ = scr ? scr : "";
        std::error_code ec;
        CARD_E2E_SKIP_IF_MISSING(fs::is_regular_file(scr_, ec),
                                 "no newyear-card.scr at \"" + scr_ + "\": make the Windows build");
        program_.executable = scr_;
    }

    // Starts "/s" with its pictures beside it, waits for its window and
    // gives it the focus.
    WindowInfo StartFullScreenWithItsData()
    {
        program_.arguments = {"/s"};
        DataDamage damage;
        damage.besideProgram = true;
        WindowInfo window;
        StartCard(damage);
        if (!HasFatalFailure())
            WaitForCardWindow(&window);
        if (!HasFatalFailure())
            x_.Focus(window.id);
        return window;
    }

    std::string scr_;
};

struct EndingCase {
    const char* name;
    void (*act)(XSession& x);
};

TEST_P(WindowsScreensaverTest, FillsTheScreenAndEndsOnAKeyAClickOrAMoveButNotOnAOnePixelMove)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen(1024, 768));
    const EndingCase cases[] = {
        {"key", [](XSession& x) { x.TapKey("a"); }},
        {"click", [](XSession& x) { x.Click(); }},
        {"20-pixel move", [](XSession& x) { x.MovePointer(512 + 20, 384); }},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Where Focus below puts it, so that focusing moves nothing.
        x_.MovePointer(512, 384);
        WindowInfo window;
        ASSERT_NO_FATAL_FAILURE(window = StartFullScreenWithItsData());
        EXPECT_EQ(x_.Geometry(window.id), (Rect{0, 0, 1024, 768})) << x_.Geometry(window.id).ToString();
        const Image shot = WaitForCardIn(Rect{0, 0, 1024, 768});
        EXPECT_GT(ClearShare(shot, Rect{0, 0, 1024, 768}), 0.6);

        x_.MovePointer(513, 384);
        ExpectStillRunning("a 1-pixel move");
        c.act(x_);
        ASSERT_NO_FATAL_FAILURE(ExpectEndsWithZero(c.name));
    }
}

TEST_P(WindowsScreensaverTest, PlaysWithItsOwnPicturesWithoutABoxWhereDataIsMissingOrDamaged)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600));
    DataDamage noFolder;
    noFolder.kind = DataDamage::NoFolder;
    DataDamage damaged;
    damaged.kind = DataDamage::Truncated;
    damaged.file = "Star2.tex";
    damaged.keepBytes = 10;
    damaged.besideProgram = true;
    for (const DataDamage& damage : {noFolder, damaged}) {
        SCOPED_TRACE(damage.kind == DataDamage::NoFolder ? "no Data/" : "Star2.tex cut short");
        const std::set<WindowId> before = WindowsNow();
        program_.arguments = {"/s"};
        ASSERT_NO_FATAL_FAILURE(StartCard(damage));
        WindowInfo window;
        ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window));
        const Image shot = WaitForCardIn(Rect{0, 0, 800, 600});
        KeepPicture(shot, "built-in-pictures");
        EXPECT_GT(BrightPixels(shot, Rect{0, 0, 800, 600}), 100u) << "no stars or sprites drawn";
        for (const WindowInfo& w : x_.TopLevelWindows()) {
            if (w.mapped && !before.count(w.id) && w.geometry.width >= 16 && w.geometry.height >= 16) {
                EXPECT_EQ(w.id, window.id) << "another window: \"" << w.title << "\" " << w.geometry.ToString();
            }
        }
        x_.Focus(window.id);
        x_.TapKey("Escape");
        ASSERT_NO_FATAL_FAILURE(ExpectEndsWithZero("Escape"));
    }
}

TEST_P(WindowsScreensaverTest, EndsWhenAnotherWindowTakesTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600));
    x_.MovePointer(400, 300);
    ASSERT_NO_FATAL_FAILURE(StartFullScreenWithItsData());
    WaitForCardIn(Rect{0, 0, 800, 600});
    ExpectStillRunning("nothing yet");
    // Centred where the pointer is, so that focusing it moves nothing.
    const WindowId other = x_.CreatePlainWindow(Rect{350, 250, 100, 100}, White);
    x_.Focus(other);
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithZero("another window took the focus"));
    x_.DestroyPlainWindow(other);
}

// A display without OpenGL: a screensaver starts at night, with nobody to
// answer a box, so it ends with 0 at once and shows nothing (the .exe's box
// for the same display is OpenGLFailureTest's).
TEST_P(WindowsScreensaverTest, EndsWithZeroWithoutABoxWhereOpenGLCannotStart)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600, false));
    x_.MovePointer(400, 300);
    const std::set<WindowId> before = WindowsNow();
    program_.arguments = {"/s"};
    ASSERT_NO_FATAL_FAILURE(StartCard());
    StartFailureSeen seen;
    WatchForMessageBoxes(before, &seen);
    EXPECT_TRUE(seen.boxes.empty()) << "new windows:" << seen.described;
    EXPECT_FALSE(seen.cardWindowSeen);
    ASSERT_TRUE(seen.ended) << "still running on a display without OpenGL";
    EXPECT_TRUE(seen.status.exited && seen.status.code == 0) << seen.status.ToString();
    EXPECT_NE(Stderr().find("newyear-card.scr: The card cannot start OpenGL on this display"), std::string::npos)
        << Stderr();
}

// The screensaver's setting in the session's Wine prefix, forgotten before
// and after each test so that none of them sees another's.
class ScreensaverSettingTest : public WindowsScreensaverTest {
protected:
    void SetUp() override
    {
        WindowsScreensaverTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            ForgetSetting();
    }

    void TearDown() override
    {
        WindowsScreensaverTest::TearDown();
        if (!IsSkipped())
            ForgetSetting();
    }

    // Wine's reg with these arguments; its output, and whether it ended with 0.
    std::string Reg(const std::vector<std::string>& arguments, bool* succeeded = nullptr)
    {
        std::vector<std::string> command = {"reg"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ExitStatus status;
        std::string out, problem;
        const bool ran = RunInWinePrefix(program_.wine, command, &status, &out, &problem);
        EXPECT_TRUE(ran) << problem;
        if (succeeded)
            *succeeded = ran && status.exited && status.code == 0;
        return out;
    }

    void ForgetSetting() { Reg({"delete", "HKCU\\Software\\newyear-card", "/f"}); }

    void StoreSetting(int value)
    {
        bool stored = false;
        Reg({"add", SettingKey, "/v", "Sound", "/t", "REG_DWORD", "/d", std::to_string(value), "/f"}, &stored);
        ASSERT_TRUE(stored) << "reg add did not store the setting";
    }

    // The Sound value as reg shows it ("REG_DWORD 0x1"), or "none".
    std::string StoredSetting()
    {
        bool found = false;
        const std::string out = Reg({"query", SettingKey, "/v", "Sound"}, &found);
        if (!found)
            return "none";
        std::istringstream lines(out);
        std::string name, type, value;
        while (lines >> name)
            if (name == "Sound" && lines >> type >> value)
                return type + " " + value;
        return "unreadable: " + out;
    }

    static constexpr const char* SettingKey = "HKCU\\Software\\newyear-card\\Screensaver";
};

struct SettingsBoxCase {
    const char* name;
    const char* argument;
    std::vector<const char*> keys; // on the box, the focus on its checkbox
    const char* stored;            // what the registry holds after
};

// One after the other on one prefix: nothing stored at first, the box
// shows the sound off; Cancel stores nothing, OK stores it on, and the box
// then shows it on, so that unchecking it stores 0.
TEST_P(ScreensaverSettingTest, TheBoxShowsTheSoundOffAtFirstOKStoresItAndCancelLeavesIt)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen(1024, 768));
    const SettingsBoxCase cases[] = {
        {"checked, then Cancel", "/c", {"space", "Escape"}, "none"},
        {"checked, then OK", "/c:65540", {"space", "Return"}, "REG_DWORD 0x1"},
        {"unchecked again, then OK", "/c", {"space", "Return"}, "REG_DWORD 0x0"},
    };
    for (const SettingsBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        program_.arguments = {c.argument};
        ASSERT_NO_FATAL_FAILURE(StartCard());
        WindowInfo box;
        ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&box));
        EXPECT_LT(box.geometry.width, 800) << "a box, not the card: " << box.geometry.ToString();
        EXPECT_LT(box.geometry.height, 400) << box.geometry.ToString();
        x_.Focus(box.id);
        std::this_thread::sleep_for(300ms);
        if (&c == &cases[0])
            KeepPicture(x_.GrabScreen(), "settings-box");
        for (const char* key : c.keys)
            x_.TapKey(key);
        ASSERT_NO_FATAL_FAILURE(ExpectEndsWithZero(c.keys.back()));
        EXPECT_EQ(StoredSetting(), c.stored);
    }
}

struct SoundSettingCase {
    const char* name;
    int setting; // -1: never set
    bool deviceAsked;
};

// A card that chose the tune, as the screensaver: with the setting never
// set, or off, no sound device is even asked for; on, the card's choice is
// followed. Wine's own trace of winmm tells (without a sound server the
// device it asks for is refused, and the card plays silently either way).
TEST_P(ScreensaverSettingTest, ACardWithSoundIsHeardOnlyWhenTheSettingIsOn)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600));
    const SoundSettingCase cases[] = {
        {"never set", -1, false},
        {"on", 1, true},
        {"off", 0, false},
    };
    for (const SoundSettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting >= 0) {
            ASSERT_NO_FATAL_FAILURE(StoreSetting(c.setting));
        }
        x_.MovePointer(400, 300);
        program_.arguments = {"/s"};
        DataDamage tune;
        tune.kind = DataDamage::Added;
        tune.file = "Sound.txt";
        tune.contents = "tune\n";
        tune.besideProgram = true;
        ASSERT_NO_FATAL_FAILURE(StartCard(tune, {"WINEDEBUG=trace+winmm"}));
        WindowInfo window;
        ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window));
        WaitForCardIn(Rect{0, 0, 800, 600});
        x_.Focus(window.id);
        x_.TapKey("Escape");
        ASSERT_NO_FATAL_FAILURE(ExpectEndsWithZero("Escape"));
        const std::string said = Stderr();
        ASSERT_NE(said.find("trace:winmm:"), std::string::npos) << "no trace of winmm to tell by:\n" << said;
        EXPECT_EQ(said.find(":waveOutOpen") != std::string::npos, c.deviceAsked)
            << (c.deviceAsked ? "no sound device asked for" : "a sound device asked for");
    }
}

// Under Wine 8 nothing a process draws into a child window of another
// process's window reaches the X screen (neither OpenGL nor GDI), so what
// the preview draws is read back by the screensaver itself: with the test's
// variable set it writes two frames, a second apart, from its own
// framebuffer at its window's size. The host checks that the screensaver's
// window is its one child at its whole size, and the screen shows that
// nothing is drawn outside it.
TEST_P(WindowsScreensaverTest, PreviewPlaysAsTheChildOfTheWindowItIsGivenAndEndsWithIt)
{
    const char* host = std::getenv("CARD_WINDOWS_PREVIEW_HOST");
    std::error_code ec;
    CARD_E2E_SKIP_IF_MISSING(host && fs::is_regular_file(host, ec),
                             "no preview_host.exe: make the Windows build with its tests");
    ASSERT_NO_FATAL_FAILURE(StartScreen(640, 480));
    // The host starts the screensaver as the settings dialog does; Wine
    // sees the build's folders on drive Z:.
    std::string scr = "Z:" + scr_;
    for (char& c : scr)
        if (c == '/')
            c = '\\';
    const Rect preview{100, 100, 200, 150};
    program_.executable = host;
    program_.arguments = {scr, "100", "100", "200", "150"};
    // Relative: the screensaver runs in the host's working directory.
    ASSERT_NO_FATAL_FAILURE(StartCard({}, {"CARD_TEST_PREVIEW_READBACK=preview"}));
    WindowInfo window;
    ASSERT_TRUE(x_.WaitForWindow("newyear-card preview host", StartBound(build()), &window))
        << card_.Process().Stdout() << Stderr();
    EXPECT_EQ(x_.Geometry(window.id), preview);
    std::this_thread::sleep_for(300ms);
    const std::set<WindowId> before = WindowsNow();
    const Image first = x_.GrabScreen();

    const fs::path folder = card_.WorkingDirectory();
    const auto deadline = std::chrono::steady_clock::now() + StartBound(build()) + 2s;
    while ((card_.Process().Stdout().find("child:") == std::string::npos ||
            !fs::exists(folder / "preview-2.ppm", ec)) &&
           card_.Process().Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(200ms);
    ASSERT_NE(card_.Process().Stdout().find("child:"), std::string::npos)
        << "no window of the screensaver in the preview window:\n" << card_.Process().Stdout() << Stderr();
    std::string said = card_.Process().Stdout();
    said.erase(std::remove(said.begin(), said.end(), '\r'), said.end()); // Wine's console ends lines with CR LF
    EXPECT_NE(said.find("child: the screensaver's, 200x150 at 0,0 of 200x150\n"), std::string::npos) << said;

    // What it drew: the card over the whole client area, moving.
    Image drawn[2];
    for (int i = 0; i < 2; ++i) {
        Image& picture = drawn[i];
        std::string problem;
        ASSERT_TRUE(LoadPpm((folder / ("preview-" + std::to_string(i + 1) + ".ppm")).string(), &picture, &problem))
            << problem;
        ASSERT_EQ(picture.width, preview.width) << "not the preview's size";
        ASSERT_EQ(picture.height, preview.height);
        ExpectEveryQuarterDrawn(picture, picture.Bounds());
    }
    KeepPicture(drawn[1], "preview-drawn");
    EXPECT_GT(ChangedPixels(drawn[0], drawn[1], drawn[0].Bounds(), true), 0u) << "the preview stands still";

    // A while of frames: nothing new on the screen outside the preview.
    const Image later = x_.GrabScreen();
    KeepPicture(later, "preview");
    EXPECT_EQ(ChangedPixels(first, later, preview, false), 0u) << "drawn outside the preview window";
    for (const WindowInfo& w : x_.TopLevelWindows()) {
        if (w.mapped && !before.count(w.id) && w.geometry.width >= 16 && w.geometry.height >= 16) {
            ADD_FAILURE() << "a window of its own: \"" << w.title << "\" " << w.geometry.ToString();
        }
    }

    // The dialog closes: the host destroys its window, and its status says
    // whether the screensaver ended with 0 by itself.
    std::ofstream(folder / "destroy") << "now\n";
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithZero("the preview window was destroyed", 40s));
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsScreensaverTest, ::testing::Values(Build::Windows), ParamName);
INSTANTIATE_TEST_SUITE_P(Programs, ScreensaverSettingTest, ::testing::Values(Build::Windows), ParamName);

// ---- Linux: the native program as a screensaver hack ----

class HackTest : public ScreensaverTest {};

struct GivenWindowCase {
    const char* name;
    bool fromEnvironment; // --root with XSCREENSAVER_WINDOW, as the screensavers start hacks
};

TEST_P(HackTest, DrawsOnlyIntoTheWindowItIsGivenAndEndsWhenThatIsDestroyed)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen(640, 480));
    for (const GivenWindowCase c : {GivenWindowCase{"--window-id", false}, GivenWindowCase{"-root", true}}) {
        SCOPED_TRACE(c.name);
        const Rect where{120, 90, 240, 180};
        const WindowId given = x_.CreatePlainWindow(where, White);
        std::this_thread::sleep_for(200ms);
        const Image before = x_.GrabScreen();
        std::vector<std::string> environment;
        if (c.fromEnvironment) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", given);
            program_.arguments = {"-root"};
            environment = {std::string("XSCREENSAVER_WINDOW=") + id};
        } else {
            program_.arguments = {"--window-id", std::to_string(given)};
        }
        ASSERT_NO_FATAL_FAILURE(StartCard({}, environment));
        const Image first = WaitForCardIn(where);
        std::this_thread::sleep_for(500ms);
        const Image later = x_.GrabScreen();
        ExpectEveryQuarterDrawn(later, where);
        EXPECT_GT(ChangedPixels(first, later, where, true), 0u) << "the card stands still";
        EXPECT_EQ(ChangedPixels(before, later, where, false), 0u) << "drawn outside the window given";
        ExpectStillRunning("nothing yet");
        x_.DestroyPlainWindow(given);
        ASSERT_NO_FATAL_FAILURE(ExpectEndsWithZero("the window was destroyed", 10s));
    }
}

TEST_P(HackTest, DrawsOnTheRootWindowUntilSigterm)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen(640, 480));
    program_.arguments = {"--root"};
    ASSERT_NO_FATAL_FAILURE(StartCard());
    const Image shot = WaitForCardIn(Rect{0, 0, 640, 480});
    EXPECT_GT(ClearShare(shot, Rect{0, 0, 640, 480}), 0.6);
    EXPECT_GT(BrightPixels(shot, Rect{0, 0, 640, 480}), 50u);
    EXPECT_TRUE(x_.TopLevelWindows().empty() || x_.MappedWindowsTitled(CardTitle).empty())
        << "a window of its own was shown";
    ASSERT_TRUE(card_.Process().SendSignal(SIGTERM));
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithZero("SIGTERM", 10s));
}

INSTANTIATE_TEST_SUITE_P(Programs, HackTest, ::testing::Values(Build::Native), ParamName);

} // namespace
} // namespace e2e
