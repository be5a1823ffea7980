// The fixture every end-to-end test uses: a program under test (native or
// Windows, the test parameter), a private virtual screen, an X connection to
// it and one run of the card. Members end in reverse order: the card first,
// then the connection, then the screen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "harness/Card.h"
#include "harness/Image.h"
#include "harness/VirtualScreen.h"

namespace e2e {

class CardTest : public ::testing::TestWithParam<Build> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Each is fatal on failure; call them through ASSERT_NO_FATAL_FAILURE.
    void StartScreen(int width = 1024, int height = 768);
    void StartCard(const DataDamage& damage = {});
    // Waits for the card's mapped window and returns it.
    void WaitForCardWindow(WindowInfo* window);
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
