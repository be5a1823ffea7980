// The fixture of the headless-backend tests: every test starts and ends
// with a reset backend and a fresh recording window procedure.
#pragma once

#include <gtest/gtest.h>

#include "HeadlessControl.h"
#include "TestWindow.h"

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HeadlessReset();
        Received.clear();
        Behaviour = TestWindowBehaviour{};
    }
    void TearDown() override { HeadlessReset(); }
};
