// One running copy of a program per document: a second start of the
// program on the same document hands over to the first (which brings its
// window to the front when asked) and ends; starts on other documents run
// side by side.
//
// A document is a file, named as the programs name files (an OS/2 name or
// a host path, see os2HostPath) and compared by its real path, symbolic
// links and "." or ".." resolved. The claim is a lock (flock) on a file in
// the user's runtime folder; the hand-over is a local socket beside it,
// which takes requests only from processes of the same user. Both are
// named after the program and a digest of the document's real path.
#pragma once

#include "os2def.h"

// Posted to the claim's window when another start of the program on the
// document asked the running one to show itself; mp1 = mp2 = 0.
#define WM_INSTANCESHOW 0x0e02

// Results of WinClaimInstance.
#define INSTANCE_OWNED 0    // this process has the document now
#define INSTANCE_RUNNING 1  // another process has it and answered (and was asked to show itself, with fShow)
#define INSTANCE_ERROR 2    // another process holds it but did not answer within half a minute

// Claims the document for this process under the program's name. A
// process holds one claim: a new one that succeeds gives up the one
// before. With fShow, a running process that has the document is asked to
// show itself (WM_INSTANCESHOW); without, it is only asked whether it
// runs. Waits for a process that is starting up or ending.
ULONG WinClaimInstance(PCSZ pszProgram, PCSZ pszDocument, BOOL fShow);

// The window that WM_INSTANCESHOW goes to. Requests that came before the
// window was set are posted to it now. FALSE without a claim.
BOOL WinSetInstanceWindow(HWND hwnd);

// Gives up the claim: a later start on the document runs. FALSE without one.
BOOL WinReleaseInstance(void);
