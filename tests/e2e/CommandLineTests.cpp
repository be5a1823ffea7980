// The native program asked what it is: --help and --version answer on
// standard output and end with status 0 at once, without a display and
// without opening a window.
#include <gtest/gtest.h>

#include "harness/Card.h"
#include "harness/Process.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct CommandLineCase {
    const char* option;
    const char* expectedStart; // what standard output must begin with
};

TEST(NativeCommandLine, HelpAndVersionPrintAndEndWithoutADisplay)
{
    CardProgram program;
    std::string reason;
    if (!FindCardProgram(Build::Native, &program, &reason)) {
        if (MissingIsFailure())
            GTEST_FAIL() << "CI=true: " << reason;
        GTEST_SKIP() << reason;
    }
    const CommandLineCase cases[] = {
        {"--help", "Usage: newyear-card [--help | --version]\n"},
        {"--version", "newyear-card " CARD_EXPECTED_VERSION "\n"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.option);
        LaunchRequest launch;
        launch.argv = {program.executable, c.option};
        // No display at all: a program that tried to open its window would
        // fail here instead of printing.
        launch.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
        launch.environment = {"SDL_VIDEODRIVER=x11"};
        ExitStatus status;
        std::string out, err;
        ASSERT_TRUE(RunCommand(launch, 10s, &status, &out, &err)) << "did not end within 10 s";
        EXPECT_TRUE(status.exited && status.code == 0) << status.ToString() << "; stderr:\n" << err;
        EXPECT_EQ(out.compare(0, std::string(c.expectedStart).size(), c.expectedStart), 0) << out;
        EXPECT_EQ(err, "");
    }
}

} // namespace
} // namespace e2e
