// The Windows program as a file: a 32-bit (PE32, i386) GUI executable that
// imports only system DLLs, so it runs on a bare Windows with nothing
// installed beside it. (The other tests run a copy of it alone in a fresh
// folder, which shows the same at run time.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

#include "harness/Card.h"
#include "harness/Process.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The value of one line of objdump's PE header dump ("Magic\t\t\t010b\t(PE32)").
std::string HeaderField(const std::string& dump, const std::string& name)
{
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, name.size() + 1, name + "\t") == 0)
            return line.substr(name.size());
    return {};
}

TEST(WindowsProgram, IsA32BitGuiExecutableThatImportsOnlySystemDlls)
{
    CardProgram program;
    std::string reason;
    const char* objdumpEnv = std::getenv("CARD_OBJDUMP");
    const std::string objdump = objdumpEnv && *objdumpEnv && std::string(objdumpEnv).find("NOTFOUND") == std::string::npos
                                    ? objdumpEnv
                                    : FindInPath("i686-w64-mingw32-objdump");
    bool available = FindCardProgram(Build::Windows, &program, &reason);
    if (available && objdump.empty()) {
        available = false;
        reason = "i686-w64-mingw32-objdump is not installed";
    }
    if (!available) {
        if (MissingIsFailure())
            GTEST_FAIL() << "CI=true: " << reason;
        GTEST_SKIP() << reason;
    }

    LaunchRequest launch;
    launch.argv = {objdump, "-f", "-p", program.executable};
    ExitStatus status;
    std::string out, err;
    ASSERT_TRUE(RunCommand(launch, 30s, &status, &out, &err)) << err;
    ASSERT_TRUE(status.exited && status.code == 0) << err;

    EXPECT_NE(out.find("file format pei-i386"), std::string::npos) << out.substr(0, 400);
    EXPECT_NE(out.find("architecture: i386"), std::string::npos);
    EXPECT_NE(HeaderField(out, "Magic").find("(PE32)"), std::string::npos) << "not PE32";
    EXPECT_NE(HeaderField(out, "Subsystem").find("(Windows GUI)"), std::string::npos) << "not a GUI program";

    const std::set<std::string> allowed = {"user32.dll", "gdi32.dll",  "opengl32.dll", "glu32.dll",
                                           "winmm.dll",  "kernel32.dll", "msvcrt.dll"};
    std::set<std::string> imported;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("DLL Name: ");
        if (at != std::string::npos)
            imported.insert(Lower(line.substr(at + 10)));
    }
    EXPECT_FALSE(imported.empty()) << "no import table found";
    for (const std::string& dll : imported)
        EXPECT_TRUE(allowed.count(dll)) << program.executable << " imports " << dll;
    // What the card calls lives in these; without them it could not work.
    for (const char* needed : {"user32.dll", "gdi32.dll", "opengl32.dll", "kernel32.dll"})
        EXPECT_TRUE(imported.count(needed)) << "does not import " << needed;
}

} // namespace
} // namespace e2e
