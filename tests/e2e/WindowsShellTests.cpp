// The Windows shell's in-process checks (tests/win32/ShellCheck.cpp, built
// by the Windows build as shell_check.exe) run under Wine on a private
// virtual screen, in a Wine prefix of their own: once where OpenGL works, with a working folder holding the
// pictures and a copy of them where Star3.tex is a named pipe of the host;
// once as a copy unzipped with its pictures and a greeting into folders
// named in Cyrillic, Greek, Chinese and with an emoji; and once on a screen
// without GLX. The checks print one line per failure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "CardTest.h"
#include "harness/ProgramUnderTest.h"
#include "harness/Process.h"
#include "harness/VirtualScreen.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool CopyPictures(const std::string& from, const fs::path& to, std::string* problem)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const char* name : {"Star1.tex", "Star2.tex", "Star3.tex", "Pumaro.texa"})
        if (!fs::copy_file(fs::path(from) / name, to / name, fs::copy_options::overwrite_existing, ec)) {
            *problem = "cannot copy " + std::string(name) + " to " + to.string() + ": " + ec.message();
            return false;
        }
    return true;
}

TEST(WindowsShell, ChecksPassUnderWine)
{
    CardProgram program;
    std::string reason;
    const char* checkEnv = std::getenv("CARD_WINDOWS_SHELL_CHECK");
    const std::string check = checkEnv ? checkEnv : "";
    bool available = FindCardProgram(Build::Windows, &program, &reason);
    std::error_code ec;
    if (available && !fs::is_regular_file(check, ec)) {
        available = false;
        reason = "no shell_check.exe at \"" + check + "\": make the Windows build with its tests";
    }
    CARD_E2E_SKIP_IF_MISSING(available, reason);

    // A Wine prefix of its own: the checks end the program in every way there
    // is and run it on a screen without GLX, and nothing of that may reach the
    // prefix the other end-to-end tests share.
    TempDirectory ownPrefix("card-shell-check-prefix");
    ASSERT_FALSE(ownPrefix.Path().empty());
    const std::string prefix = ownPrefix.Path();
    {
        std::string problem;
        ASSERT_TRUE(CreateWinePrefix(program.wine, prefix, &problem)) << problem;
    }

    struct Case {
        const char* mode;
        bool withOpenGL;
        const char* programFolder; // where the copy of shell_check.exe runs, in the work folder
    };
    // The far-away folder is the one ShellCheck.cpp looks for.
    for (const Case& c : {Case{"run", true, ""}, Case{"far-away", true, FarAwayFolder}, Case{"no-opengl", false, ""}}) {
        SCOPED_TRACE(c.mode);
        std::string problem;
        VirtualScreen screen;
        ASSERT_TRUE(screen.Start(1024, 768, &problem, c.withOpenGL)) << problem;
        // The session sets the harness's X error handling, which the
        // screen's window-state keeper needs once windows come and go.
        XSession x;
        ASSERT_TRUE(x.Open(screen.DisplayName(), &problem)) << problem;
        TempDirectory work("card-shell-check");
        ASSERT_FALSE(work.Path().empty());
        const fs::path folder = work.Path();
        ASSERT_TRUE(CopyPictures(program.dataDirectory, folder / "Data", &problem)) << problem;
        ASSERT_TRUE(CopyPictures(program.dataDirectory, folder / "fifo" / "Data", &problem)) << problem;
        const fs::path pipe = folder / "fifo" / "Data" / "Star3.tex";
        fs::remove(pipe, ec);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0) << "mkfifo " << pipe;
        const fs::path programFolder = folder / c.programFolder;
        if (*c.programFolder) {
            ASSERT_TRUE(CopyPictures(program.dataDirectory, programFolder / "Data", &problem)) << problem;
            // Written on Windows, with Windows line ends.
            ASSERT_TRUE(WriteGreeting((programFolder / "Data").string(),
                                      "Happy New Year, Anna!\r\n\r\n\u0421 \u041d\u043e\u0432\u044b\u043c "
                                      "\u0433\u043e\u0434\u043e\u043c! \U0001F386\r\n",
                                      &problem))
                << problem;
        }
        // A copy alone in its folder, as the program runs in the other tests.
        const fs::path exe = programFolder / "shell_check.exe";
        ASSERT_TRUE(fs::copy_file(check, exe, ec)) << ec.message();

        LaunchRequest launch;
        launch.argv = {program.wine, exe.string(), c.mode};
        if (std::string(c.mode) == "run")
            launch.argv.push_back(".");
        launch.workingDirectory = folder.string();
        launch.environment = {"DISPLAY=" + screen.DisplayName(), "WINEPREFIX=" + prefix, "WINEDEBUG=-all",
                              "WINEDLLOVERRIDES=mscoree,mshtml="};
        ExitStatus status;
        std::string out, err;
        const bool ended = RunCommand(launch, 180s, &status, &out, &err);
        StopWineServer(program.wine, prefix);
        std::printf("%s", out.c_str());
        ASSERT_TRUE(ended) << "shell_check.exe " << c.mode << " still running after 180 s:\n" << out;
        EXPECT_TRUE(status.exited && status.code == 0) << status.ToString() << "\n" << out << err;
        EXPECT_NE(out.find(std::string(c.mode) + ": 0 failed"), std::string::npos) << out;
    }
}

} // namespace
} // namespace e2e
