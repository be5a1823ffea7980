// The fixture every end-to-end test uses: a program under test (native or
// Windows, the test parameter), a private virtual screen, an X connection to
// it and one run of the card. Members end in reverse order: the card first,
// then the connection, then the screen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "harness/ProgramUnderTest.h"
#include "harness/Image.h"
#include "harness/VirtualScreen.h"

// Ends the test when what it needs is missing (reason says what): a skip,
// or a failure under CI=true, where every build is there to be tested. A
// macro, as GTEST_SKIP and GTEST_FAIL return from the test itself.
#define CARD_E2E_SKIP_IF_MISSING(available, reason)                   \
    do {                                                              \
        if (!(available)) {                                           \
            if (::e2e::MissingIsFailure())                            \
                GTEST_FAIL() << "CI=true: " << (reason);              \
            GTEST_SKIP() << (reason);                                 \
        }                                                             \
    } while (0)

namespace e2e {

// What a start that must fail showed: the windows that came up other than
// the card's (its message boxes), whether the card's window was mapped, and
// whether the program ended meanwhile.
struct StartFailureSeen {
    std::vector<WindowId> boxes;
    std::string described; // the boxes' titles and sizes, for failure messages
    bool cardWindowSeen = false;
    bool ended = false;
    ExitStatus status;
};

class CardTest : public ::testing::TestWithParam<Build> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Each is fatal on failure; call them through ASSERT_NO_FATAL_FAILURE.
    void StartScreen(int width = 1024, int height = 768, bool withOpenGL = true);
    void StartCard(const DataDamage& damage = {}, const std::vector<std::string>& extraEnvironment = {});
    // The top-level windows there are now, to tell the card's new ones.
    std::set<WindowId> WindowsNow();
    // Watches the screen until a message box is up and a while longer (for a
    // second one), or until the program ends or the start bound passes.
    void WatchForMessageBoxes(const std::set<WindowId>& before, StartFailureSeen* seen);
    // Expects exactly one box titled "Error" and no card window; dismisses
    // the box with Return, then expects status 0 and no window of the card.
    void ExpectOneErrorBoxThenZero(StartFailureSeen& seen);
    // Waits for the card's mapped window (titled CardTitle unless another
    // title is given) and returns it.
    void WaitForCardWindow(WindowInfo* window, const std::string& title = CardTitle);
    // Sends Escape and expects status 0 within the bound. The bound is
    // generous: Wine on a loaded two-core machine takes seconds to shut down.
    void EndWithEscape(const WindowInfo& window, std::chrono::milliseconds bound = std::chrono::seconds(10));

    // Writes the picture next to the test results (CARD_E2E_ARTIFACTS) when
    // that is set, so a failure can be looked at.
    void KeepPicture(const Image& image, const std::string& what);

    Build build() const { return program_.build; }
    std::string Stderr() { return card_.Process().Stderr(); }

    CardProgram program_;
    VirtualScreen screen_;
    XSession x_;
    CardRun card_;
};

std::string ParamName(const ::testing::TestParamInfo<Build>& info);
inline void PrintTo(Build build, std::ostream* out) { *out << BuildName(build); }

#define CARD_BUILDS ::testing::Values(::e2e::Build::Native, ::e2e::Build::Windows)

} // namespace e2e
