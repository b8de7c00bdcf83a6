// The assertion report of the command-line tools: the text on standard
// error, what the tool printed before it flushed, and the end of the
// process with exit code 1 (there is no one to ask whether to go on).

#include <gtest/gtest.h>

#include <cstdio>

#include "os2report.h"

TEST(ConsoleReport, SaysWhereOnStandardErrorAndEndsWithCode1) {
    EXPECT_EXIT(
        {
            std::printf("half a line");
            reportAssertion(214, "ovdb");
            std::fprintf(stderr, "went on\n");
        },
        testing::ExitedWithCode(1), "^Assertion failure in ovdb line 214\\.\n$");
}
