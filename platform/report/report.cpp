// Stand-in for the reporting helpers until the window system can show
// message boxes: the assertion report goes to standard error and the program
// goes on, as if the user had answered No.

#include <cstdio>

#include "os2report.h"

namespace {
const char* reportSource = "?";
int missingStringLine = 0;
}  // namespace

void setReportSource(PCSZ sourceName, int line) {
    reportSource = sourceName;
    missingStringLine = line;
}

void reportAssertion(int line, PCSZ sourceName) {
    std::fprintf(stderr, "Assertion failure in %s line %d.\n", sourceName, line);
}

ULONG stringMessageBox(HWND, HWND, ULONG idString, PCSZ pszTitle, ULONG) {
    std::fprintf(stderr, "%s: message %lu\n", pszTitle ? pszTitle : "", static_cast<unsigned long>(idString));
    (void)reportSource;
    (void)missingStringLine;
    return 0;
}
