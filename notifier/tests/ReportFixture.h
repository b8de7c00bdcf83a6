// The fixture of tests of internal errors: a function of the notifier that
// is called wrongly reports an assertion failure in a message box; the
// tests answer it with No, as a user who goes on, and look at what the box
// showed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os2pmtest.h"
#include "os2win.h"
#include "ovtest_pm.h"

class ReportTest : public ovtest::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        answerBoxesWith(MBID_NO);
    }

    // The one report shown since the last call.
    void expectReport(int line) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Assertion Failure");
        EXPECT_EQ(boxes[0].text,
                  "Assertion failure in OVNotify line " + std::to_string(line) + ".\n\nTerminate program?");
        boxes.clear();
    }
};
