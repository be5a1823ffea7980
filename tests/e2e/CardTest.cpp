// The shared fixture of the end-to-end tests. A program that is not built (or
// no wine) is a skip with the reason on a developer's machine and a failure
// under CI, where every test must really run.
#include "CardTest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace e2e {

// GoogleTest puts the returned text into the test's name, so BuildName must give a different name
// for each build, made of letters, digits and underscores.
std::string ParamName(const ::testing::TestParamInfo<Build>& info) { return BuildName(info.param); }

void CardTest::SetUp()
{
    std::string reason;
    const bool available = FindCardProgram(GetParam(), &program_, &reason);
    CARD_E2E_SKIP_IF_MISSING(available, std::string("the ") + BuildName(GetParam()) + " program cannot run: " + reason);
}

// Also runs when the test never started a card, so Stop() has to accept that. The card ends here,
// while its screen and the connection still exist.
void CardTest::TearDown() { card_.Stop(); }

// The server comes first because the connection needs its display name. A test that calls this in
// a loop stops the card, closes x_ and stops screen_ before each new round.
void CardTest::StartScreen(int width, int height, bool withOpenGL)
{
    std::string problem;
    ASSERT_TRUE(screen_.Start(width, height, &problem, withOpenGL)) << problem;
    ASSERT_TRUE(x_.Open(screen_.DisplayName(), &problem)) << problem;
}

void CardTest::StartCard(const DataDamage& damage, const std::vector<std::string>& extraEnvironment)
{
    std::string problem;
    ASSERT_TRUE(card_.Start(program_, screen_, damage, &problem, extraEnvironment)) << problem;
}

// Unmapped windows are included, so one that exists now and is mapped later does not count as new.
std::set<WindowId> CardTest::WindowsNow()
{
    std::set<WindowId> ids;
    for (const WindowInfo& w : x_.TopLevelWindows())
        ids.insert(w.id);
    return ids;
}

// Polls about every 30 ms and only records what it sees; judging is left to the caller. If the
// bound passes with the program still running, seen->ended stays false.
void CardTest::WatchForMessageBoxes(const std::set<WindowId>& before, StartFailureSeen* seen)
{
    using namespace std::chrono_literals;
    std::set<WindowId> boxes;
    const auto deadline = std::chrono::steady_clock::now() + StartBound(build());
    // max() stands for "no box yet", so until one appears the deadline alone ends the loop.
    auto settle = std::chrono::steady_clock::time_point::max();
    while (std::chrono::steady_clock::now() < std::min(deadline, settle)) {
        for (const WindowInfo& w : x_.TopLevelWindows()) {
            // Wine maps a few 1x1 helper windows of its own; a box is bigger.
            if (!w.mapped || before.count(w.id) || w.geometry.width < 16 || w.geometry.height < 16)
                continue;
            if (w.title == CardTitle) {
                seen->cardWindowSeen = true;
            } else if (boxes.insert(w.id).second) {
                // Reached once per window, since insert() reports an id already recorded in an
                // earlier round.
                seen->boxes.push_back(w.id);
                seen->described += " \"" + w.title + " " + w.geometry.ToString() + "\"";
                // Only the first box sets the time: one seen after 2 s ends the watch at about 3.5
                // s, or at the deadline if that is sooner, and a second box does not prolong it.
                if (settle == std::chrono::steady_clock::time_point::max())
                    settle = std::chrono::steady_clock::now() + 1500ms;
            }
        }
        // A wait of 0 ms only asks. It follows the window scan, so a box found in this round is
        // kept even if the program has just ended.
        if (card_.Process().WaitForExit(0ms, &seen->status)) {
            seen->ended = true;
            return;
        }
        std::this_thread::sleep_for(30ms);
    }
}

// Takes what WatchForMessageBoxes() recorded and completes its status and ended once the box is
// dismissed.
void CardTest::ExpectOneErrorBoxThenZero(StartFailureSeen& seen)
{
    using namespace std::chrono_literals;
    ASSERT_FALSE(seen.ended && seen.boxes.empty())
        << "ended (" << seen.status.ToString() << ") without a message box; stderr:\n" << Stderr();
    ASSERT_EQ(seen.boxes.size(), 1u) << "new windows:" << seen.described << "; stderr:\n" << Stderr();
    EXPECT_EQ(x_.Title(seen.boxes[0]), "Error");
    EXPECT_FALSE(seen.cardWindowSeen) << "the card's window was shown although the card cannot start";
    if (!seen.ended) {
        const WindowId box = seen.boxes[0];
        // The key goes to the focused window, so the box needs the focus first.
        x_.Focus(box);
        x_.TapKey("Return");
        if (!card_.Process().WaitForExit(3s, &seen.status)) {
            // Not fatal: the test has failed, but Escape gets a try so that the checks below can
            // still run.
            ADD_FAILURE() << "Return did not dismiss the box";
            x_.Focus(box);
            x_.TapKey("Escape");
        }
        ASSERT_TRUE(card_.WaitForExit(5s, &seen.status)) << "still running after the box was dismissed";
        seen.ended = true;
    }
    EXPECT_TRUE(seen.status.exited && seen.status.code == 0) << seen.status.ToString();
    EXPECT_TRUE(x_.MappedWindowsTitled(CardTitle).empty());
    // Mapped or not, no window may keep the card's title; the check above covers mapped ones only.
    for (const WindowInfo& w : x_.TopLevelWindows())
        EXPECT_NE(w.title, CardTitle) << "a window of the card is left behind";
}

void CardTest::WaitForCardWindow(WindowInfo* window, const std::string& title)
{
    const bool found = x_.WaitForWindow(title, StartBound(build()), window);
    ExitStatus status;
    if (!found && card_.Process().WaitForExit(std::chrono::milliseconds(0), &status))
        FAIL() << "the card ended before its window appeared (" << status.ToString() << "); stderr:\n"
               << Stderr();
    ASSERT_TRUE(found) << "no mapped window titled \"" << title << "\"; stderr:\n" << Stderr();
}

void CardTest::EndWithEscape(const WindowInfo& window, std::chrono::milliseconds bound)
{
    x_.Focus(window.id);
    // Taken before the key is sent, so the reported time includes sending it.
    const auto sent = std::chrono::steady_clock::now();
    x_.TapKey("Escape");
    ExitStatus status;
    bool ended = card_.Process().WaitForExit(bound, &status);
    // Both outcomes fail the test, with different messages. With the bound at 10 s, an end after
    // 12 s is reported as about 12000 ms, while a card still running at 15 s counts as not ended
    // by Escape.
    if (!ended) {
        // Tell a slow ending from a lost key: wait a while longer.
        ended = card_.Process().WaitForExit(std::chrono::seconds(5), &status);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        ASSERT_TRUE(ended) << "Escape did not end the card (still running 5 s after the bound); stderr:\n"
                           << Stderr();
        FAIL() << "Escape took " << took.count() << " ms, more than " << bound.count() << " ms ("
               << status.ToString() << ")";
    }
    EXPECT_TRUE(status.exited && status.code == 0) << status.ToString() << "; stderr:\n" << Stderr();
}

void CardTest::KeepPicture(const Image& image, const std::string& what)
{
    const char* directory = std::getenv("CARD_E2E_ARTIFACTS");
    if (!directory || !*directory)
        return;
    // With an error code, create_directories() does not throw when the folder cannot be made.
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." + what + ".png";
    // Names of parameterised tests contain slashes, which would be read as folders:
    // "Programs/BadPictureTest" becomes "Programs_BadPictureTest".
    for (char& c : name)
        if (c == '/')
            c = '_';
    SavePng(image, std::string(directory) + "/" + name);
}

} // namespace e2e
