// Start-ups that cannot show the card. OpenGL that cannot start (a display
// without GLX, or a context of the wanted kind that cannot be made) gives one
// box titled "Error" saying which step failed, never the card's window, and
// status 0 once the box is dismissed. Without a display at all the native
// program says so in one line on standard error and ends at once with 1.
#include <filesystem>

#include "CardTest.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct OpenGLFailureCase {
    const char* name;
    bool screenHasOpenGL;
    std::vector<std::string> environment;
    bool nativeOnly;
    const char* firstLine; // of the native program's stderr
};

const char* const NoPixelFormat = "Error: The card cannot start OpenGL on this display: no double-buffered RGBA "
                                  "pixel format is offered for its window.";
const char* const NoContext = "Error: The card cannot start OpenGL on this display: no OpenGL rendering context "
                              "can be made for its window.";

class OpenGLFailureTest : public CardTest {};

TEST_P(OpenGLFailureTest, OneBoxSaysWhichStepFailedAndTheProgramEndsWithZero)
{
    const OpenGLFailureCase cases[] = {
        {"ScreenWithoutGLX", false, {}, false, NoPixelFormat},
        // Mesa then offers nothing newer than OpenGL 1.0, and no context of
        // the compatibility kind the native program asks for.
        {"NoContextOfTheWantedKind", true, {"MESA_GL_VERSION_OVERRIDE=1.0"}, true, NoContext},
    };
    for (const OpenGLFailureCase& c : cases) {
        if (c.nativeOnly && build() != Build::Native)
            continue;
        SCOPED_TRACE(c.name);
        card_.Stop();
        x_.Close();
        screen_.Stop();
        ASSERT_NO_FATAL_FAILURE(StartScreen(800, 600, c.screenHasOpenGL));
        x_.MovePointer(400, 300);
        const std::set<WindowId> before = WindowsNow();
        ASSERT_NO_FATAL_FAILURE(StartCard({}, c.environment));
        StartFailureSeen seen;
        WatchForMessageBoxes(before, &seen);
        if (!seen.boxes.empty()) {
            KeepPicture(x_.GrabScreen(), std::string(c.name) + "-box");
            // The cursor is hidden only once the card runs.
            x_.MovePointer(10, 10);
            EXPECT_TRUE(x_.CursorVisible()) << "the cursor is hidden although the card never started";
        }
        ASSERT_NO_FATAL_FAILURE(ExpectOneErrorBoxThenZero(seen));
        if (build() == Build::Native) {
            // The box's text, then the library's reason on a line of its own.
            const std::string err = Stderr();
            const std::string expected = std::string(c.firstLine) + "\nReason: ";
            EXPECT_EQ(err.compare(0, expected.size(), expected), 0) << err;
            EXPECT_GT(err.size(), expected.size() + 1) << "no reason given:\n" << err;
            EXPECT_EQ(err.find("Could not create the window"), std::string::npos) << err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, OpenGLFailureTest, CARD_BUILDS, ParamName);

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> unset;
    const char* start; // of the one line on stderr
};

TEST(NativeWithoutDisplay, OneLineOnStderrAndStatusOneAtOnce)
{
    CardProgram program;
    std::string reason;
    CARD_E2E_SKIP_IF_MISSING(FindCardProgram(Build::Native, &program, &reason), reason);
    // Where a session keeps its Wayland socket; this one holds none.
    TempDirectory runtime("card-e2e-runtime");
    const std::string runtimeDirectory = "XDG_RUNTIME_DIR=" + runtime.Path();
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    const NoDisplayCase cases[] = {
        {"NothingSet", {}, noDisplay,
         "newyear-card: cannot open a display to show the card on: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
        {"DisplayNamesNoServer", {"DISPLAY=:4093"}, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
         "newyear-card: cannot open a display to show the card on (DISPLAY is :4093): "},
        {"WaylandSocketMissing", {"WAYLAND_DISPLAY=card-e2e-no-such-socket", runtimeDirectory}, {"DISPLAY", "SDL_VIDEODRIVER"},
         "newyear-card: cannot open a display to show the card on (WAYLAND_DISPLAY is card-e2e-no-such-socket): "},
        // The person's own choice of driver is the one tried.
        {"ChosenDriverWithoutItsDisplay", {"SDL_VIDEODRIVER=x11"}, {"DISPLAY", "WAYLAND_DISPLAY"},
         "newyear-card: cannot open a display to show the card on (SDL_VIDEODRIVER is x11): "},
    };
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchRequest launch;
        launch.argv = {program.executable};
        // Good pictures beside it: what must stop the card is the display.
        launch.workingDirectory = std::filesystem::path(program.dataDirectory).parent_path().string();
        launch.environment = c.environment;
        launch.unsetEnvironment = c.unset;
        ExitStatus status;
        std::string out, err;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(RunCommand(launch, 10s, &status, &out, &err)) << "still running after 10 s";
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        RecordProperty(std::string(c.name) + "_ms", static_cast<int>(took.count()));
        EXPECT_TRUE(status.exited && status.code == 1) << status.ToString() << "; stderr:\n" << err;
        EXPECT_EQ(err.compare(0, std::string(c.start).size(), c.start), 0) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.back(), '\n');
        EXPECT_EQ(out, "");
    }
}

} // namespace
} // namespace e2e
