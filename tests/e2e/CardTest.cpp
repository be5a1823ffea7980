// The shared fixture of the end-to-end tests. A program that is not built (or
// no wine) is a skip with the reason on a developer's machine and a failure
// under CI, where every test must really run.
#include "CardTest.h"

#include <cstdlib>
#include <filesystem>

namespace e2e {

std::string ParamName(const ::testing::TestParamInfo<Build>& info) { return BuildName(info.param); }

void CardTest::SetUp()
{
    std::string reason;
    if (!FindCardProgram(GetParam(), &program_, &reason)) {
        if (MissingIsFailure())
            GTEST_FAIL() << "CI=true and the " << BuildName(GetParam()) << " program cannot run: " << reason;
        GTEST_SKIP() << reason;
    }
}

void CardTest::TearDown() { card_.Stop(); }

void CardTest::StartScreen(int width, int height)
{
    std::string problem;
    ASSERT_TRUE(screen_.Start(width, height, &problem)) << problem;
    ASSERT_TRUE(x_.Open(screen_.DisplayName(), &problem)) << problem;
}

void CardTest::StartCard(const DataDamage& damage)
{
    std::string problem;
    ASSERT_TRUE(card_.Start(program_, screen_, damage, &problem)) << problem;
}

void CardTest::WaitForCardWindow(WindowInfo* window)
{
    const bool found = x_.WaitForWindow(CardTitle, StartBound(build()), window);
    ExitStatus status;
    if (!found && card_.Process().WaitForExit(std::chrono::milliseconds(0), &status))
        FAIL() << "the card ended before its window appeared (" << status.ToString() << "); stderr:\n"
               << Stderr();
    ASSERT_TRUE(found) << "no mapped window titled \"" << CardTitle << "\"; stderr:\n" << Stderr();
}

void CardTest::EndWithEscape(const WindowInfo& window, std::chrono::milliseconds bound)
{
    x_.Focus(window.id);
    const auto sent = std::chrono::steady_clock::now();
    x_.TapKey("Escape");
    ExitStatus status;
    bool ended = card_.Process().WaitForExit(bound, &status);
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
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." + what + ".png";
    for (char& c : name)
        if (c == '/')
            c = '_';
    SavePng(image, std::string(directory) + "/" + name);
}

} // namespace e2e
