// Entry point of e2e_tests. Besides running the tests it makes and removes the
// Wine prefix that CTest shares between all tests of one run (the setup and
// cleanup steps of the test fixture), since making a prefix takes seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness/ProgramUnderTest.h"

namespace {

int MakeWinePrefix(const std::string& directory)
{
    using namespace e2e;
    CardProgram program;
    std::string reason;
    if (!FindCardProgram(Build::Windows, &program, &reason)) {
        if (MissingIsFailure()) {
            std::fprintf(stderr, "CI=true and the Windows program cannot run: %s\n", reason.c_str());
            return 1;
        }
        std::printf("no Wine prefix made: %s\n", reason.c_str());
        return 0;
    }
    std::error_code ec;
    StopWineServer(program.wine, directory);
    std::filesystem::remove_all(directory, ec);
    std::string problem;
    if (!CreateWinePrefix(program.wine, directory, &problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    std::printf("Wine prefix ready in %s\n", directory.c_str());
    return 0;
}

int RemoveWinePrefix(const std::string& directory)
{
    e2e::StopWineServer("wine", directory);
    std::error_code ec;
    std::filesystem::remove_all(directory, ec);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    e2e::LoadSettingsFile(CARD_E2E_SETTINGS_FILE);
    if (argc == 3 && std::strcmp(argv[1], "--make-wine-prefix") == 0)
        return MakeWinePrefix(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--remove-wine-prefix") == 0)
        return RemoveWinePrefix(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
