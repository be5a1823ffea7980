// The command lines Windows and its Screen Saver Settings give a screensaver,
// in the forms they are written in, and what is not one of them.
#include <gtest/gtest.h>

#include "Screensaver.h"

namespace {

struct ArgumentsCase {
    const char* commandLine;
    ScreensaverMode mode;
    uintptr_t window;
};

TEST(ScreensaverArguments, EveryFormWindowsWritesAndAnythingElseAsFullScreen)
{
    const ArgumentsCase cases[] = {
        {"", ScreensaverMode::FullScreen, 0},
        {nullptr, ScreensaverMode::FullScreen, 0},
        {"/s", ScreensaverMode::FullScreen, 0},
        {"/S", ScreensaverMode::FullScreen, 0},
        {"-s", ScreensaverMode::FullScreen, 0},
        {"  /s  ", ScreensaverMode::FullScreen, 0},
        {"/p 1234", ScreensaverMode::Preview, 1234},
        {"/P:4294967295", ScreensaverMode::Preview, 4294967295u},
        {"/p   65540", ScreensaverMode::Preview, 65540},
        {"/p", ScreensaverMode::Preview, 0},
        {"/p x", ScreensaverMode::Preview, 0},
        {"/c", ScreensaverMode::Settings, 0},
        {"/c:5678", ScreensaverMode::Settings, 5678},
        {"-C 99", ScreensaverMode::Settings, 99},
        {"/x", ScreensaverMode::FullScreen, 0},
        {"--help", ScreensaverMode::FullScreen, 0},
        {"picture.tex", ScreensaverMode::FullScreen, 0},
        {"p 1234", ScreensaverMode::FullScreen, 0},
        {"/preview 1234", ScreensaverMode::FullScreen, 0},
        {"/config", ScreensaverMode::FullScreen, 0},
    };
    for (const ArgumentsCase& c : cases) {
        SCOPED_TRACE(c.commandLine ? c.commandLine : "(none)");
        const ScreensaverArguments read = ReadScreensaverArguments(c.commandLine);
        EXPECT_EQ(int(read.mode), int(c.mode));
        EXPECT_EQ(read.window, c.window);
    }
}

} // namespace
