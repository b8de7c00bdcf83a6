// A start of a program that claims a document, for the instance tests:
//   instance_claim PROGRAM DOCUMENT SHOW HOLD_MS
// claims DOCUMENT for PROGRAM (asking a running owner to show itself when
// SHOW is 1), prints "owned", "running" or "error", and when it owns the
// document runs its message loop for HOLD_MS milliseconds before it ends.

#include <cstdio>
#include <cstdlib>

#include "os2instance.h"
#include "os2pmtest.h"
#include "os2win.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    const ULONG result = WinClaimInstance(argv[1], argv[2], std::atoi(argv[3]) != 0);
    std::puts(result == INSTANCE_OWNED ? "owned" : result == INSTANCE_RUNNING ? "running" : "error");
    std::fflush(stdout);
    if (result == INSTANCE_OWNED) os2RunLoopFor(std::atoi(argv[4]));
    return 0;
}
