// The assertion report of the suite's command-line tools, which have no
// windows: the report's text on standard error, then the end of the process
// with exit code 1, as the window system's report ends it when the user
// answers Yes. A tool has no one to ask whether to go on.

#include <cstdio>
#include <cstdlib>

#include "os2report.h"

void setReportSource(PCSZ, int) {}

void reportAssertion(int line, PCSZ sourceName) {
    std::fflush(stdout);
    std::fprintf(stderr, "Assertion failure in %s line %d.\n", sourceName ? sourceName : "", line);
    std::_Exit(1);
}
