// The native program ended from outside: SIGTERM, SIGINT and SIGHUP end the
// running card through its orderly way out with status 0, and take an error
// box down at once with status 0. Nothing of the program outlives it, not
// even its box after kill -9.
#include <signal.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "CardTest.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct EndSignal {
    const char* name;
    int number;
};
const EndSignal EndSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

// Every process still alive (zombies aside) whose environment holds the mark.
std::vector<int> ProcessesMarked(const std::string& mark)
{
    std::vector<int> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream environ("/proc/" + name + "/environ", std::ios::binary);
        const std::string contents((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        if (contents.find(std::string(1, '\0') + mark + '\0') != std::string::npos ||
            contents.compare(0, mark.size() + 1, mark + '\0') == 0)
            found.push_back(std::stoi(name));
    }
    closedir(proc);
    return found;
}

class EndSignalTest : public CardTest {
protected:
    // How long the last ExpectNothingLeft waited for the processes to go.
    std::chrono::milliseconds lastWaitForNothingLeft_{0};

    // A mark in the environment of this run, which every process it starts
    // inherits.
    std::string NewMark()
    {
        std::random_device random;
        return "CARD_E2E_RUN_MARK=" + std::to_string(random()) + "-" + std::to_string(random());
    }

    void ExpectNothingLeft(const std::string& mark)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<int> left = ProcessesMarked(mark);
        while (!left.empty() && std::chrono::steady_clock::now() < start + 5s) {
            std::this_thread::sleep_for(10ms);
            left = ProcessesMarked(mark);
        }
        if (left.empty())
            lastWaitForNothingLeft_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
        EXPECT_TRUE(left.empty()) << left.size() << " process(es) of the card still alive, the first " << left[0];
        for (const WindowInfo& w : x_.TopLevelWindows()) {
            EXPECT_FALSE(w.mapped && w.title == "Error") << "the box outlived the program";
            EXPECT_NE(w.title, CardTitle) << "a window of the card is left behind";
        }
    }

    // Starts the card, with the mark, on a screen without OpenGL and waits
    // for its one error box.
    void StartWithErrorBox(const std::string& mark)
    {
        ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600, false));
        const std::set<WindowId> before = WindowsNow();
        ASSERT_NO_FATAL_FAILURE(StartCard({}, {mark}));
        StartFailureSeen seen;
        WatchForMessageBoxes(before, &seen);
        ASSERT_EQ(seen.boxes.size(), 1u) << "new windows:" << seen.described << "; stderr:\n" << Stderr();
        ASSERT_FALSE(seen.ended) << seen.status.ToString();
    }

    // Sends the signal and waits (with a generous bound) for the end; how
    // long it took goes into the test's record.
    void SignalAndExpectZero(const EndSignal& s, const std::string& what)
    {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(card_.Process().SendSignal(s.number));
        ExitStatus status;
        const bool ended = card_.Process().WaitForExit(10s, &status);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        ASSERT_TRUE(ended) << s.name << " did not end the card within 10 s; stderr:\n" << Stderr();
        RecordProperty(what + "_" + s.name + "_ms", static_cast<int>(took.count()));
        EXPECT_TRUE(status.exited && status.code == 0) << status.ToString() << "; stderr:\n" << Stderr();
    }
};

TEST_P(EndSignalTest, EachSignalEndsTheRunningCardWithZero)
{
    for (const EndSignal& s : EndSignals) {
        SCOPED_TRACE(s.name);
        card_.Stop();
        x_.Close();
        screen_.Stop();
        ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600));
        const std::string mark = NewMark();
        ASSERT_NO_FATAL_FAILURE(StartCard({}, {mark}));
        WindowInfo window;
        ASSERT_NO_FATAL_FAILURE(WaitForCardWindow(&window));
        std::this_thread::sleep_for(500ms); // well into the animation
        ASSERT_NO_FATAL_FAILURE(SignalAndExpectZero(s, "running"));
        EXPECT_EQ(Stderr(), "") << "an ending taken as a fault";
        ExpectNothingLeft(mark);
    }
}

TEST_P(EndSignalTest, EachSignalTakesTheErrorBoxDownAndEndsWithZero)
{
    for (const EndSignal& s : EndSignals) {
        SCOPED_TRACE(s.name);
        card_.Stop();
        x_.Close();
        screen_.Stop();
        const std::string mark = NewMark();
        ASSERT_NO_FATAL_FAILURE(StartWithErrorBox(mark));
        ASSERT_NO_FATAL_FAILURE(SignalAndExpectZero(s, "box"));
        ExpectNothingLeft(mark);
    }
}

TEST_P(EndSignalTest, KillingTheProgramTakesItsBoxAlong)
{
    const std::string mark = NewMark();
    ASSERT_NO_FATAL_FAILURE(StartWithErrorBox(mark));
    ASSERT_GT(ProcessesMarked(mark).size(), 1u) << "the box is not a process of its own, so this proves nothing";
    ASSERT_TRUE(card_.Process().SendSignal(SIGKILL));
    ExitStatus status;
    ASSERT_TRUE(card_.Process().WaitForExit(5s, &status));
    EXPECT_EQ(status.signal, SIGKILL) << status.ToString();
    ExpectNothingLeft(mark);
    RecordProperty("box_gone_after_kill_ms", static_cast<int>(lastWaitForNothingLeft_.count()));
}

INSTANTIATE_TEST_SUITE_P(Programs, EndSignalTest, ::testing::Values(Build::Native), ParamName);

} // namespace
} // namespace e2e
