// The native program's command line: --help (or -h) and --version answer
// on standard output and end with status 0 at once, without a display and
// without opening a window; an unknown option, a card folder that is not
// there or a second one is refused the same way, with one line that names
// it and a status that is not 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "CardTest.h"
#include "harness/ProgramUnderTest.h"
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
    CARD_E2E_SKIP_IF_MISSING(FindCardProgram(Build::Native, &program, &reason), reason);
    const CommandLineCase cases[] = {
        {"--help", "Usage: newyear-card [FOLDER | --help | --version | --root | --window-id ID]\n"},
        {"-h", "Usage: newyear-card [FOLDER | --help | --version | --root | --window-id ID]\n"},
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

TEST(NativeCommandLine, AnUnknownOptionIsNamedAndRefusedWithoutADisplay)
{
    CardProgram program;
    std::string reason;
    CARD_E2E_SKIP_IF_MISSING(FindCardProgram(Build::Native, &program, &reason), reason);
    // Each names the first argument, or the folder after the first one.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"-x"}, {"no-such-card"}, {"--help=all"}, {"--bogus", "--help"}, {"/", "/tmp"}, {""},
        // A screensaver's window must be one.
        {"--window-id"}, {"--window-id", "0x12g"}, {"-window-id", "0"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const std::string refused = arguments.size() == 2 && arguments[0] == "/" ? arguments[1] : arguments[0];
        SCOPED_TRACE(refused);
        LaunchRequest launch;
        launch.argv = {program.executable};
        launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
        // A display that is named but not there: a program that went past
        // the options would say that it cannot open it.
        launch.environment = {"SDL_VIDEODRIVER=x11", "DISPLAY=:4093"};
        launch.unsetEnvironment = {"WAYLAND_DISPLAY"};
        ExitStatus status;
        std::string out, err;
        ASSERT_TRUE(RunCommand(launch, 10s, &status, &out, &err)) << "did not end within 10 s";
        EXPECT_TRUE(status.exited && status.code != 0) << status.ToString();
        EXPECT_NE(err.find("'" + refused + "'"), std::string::npos) << "the refusal does not name it:\n" << err;
        EXPECT_EQ(err.find("display"), std::string::npos) << "it went on to look for a display:\n" << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(out, "");
    }
}

} // namespace
} // namespace e2e
