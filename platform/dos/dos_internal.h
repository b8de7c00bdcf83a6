// Internals shared by the control-program sources: OS/2 names resolved to
// host paths, and the drive state that relative names resolve against.
#pragma once

#include <string>
#include <vector>

#include "os2dos.h"

namespace os2dos {

// The environment variable that hands a session its current drive and
// folder, such as "C:\Orvendel".
constexpr const char* curDirVariable = "OS2CURDIR";
// The environment variable that names the temporary copy of the command
// processor a session runs, which the command processor then removes.
constexpr const char* commandCopyVariable = "OS2CMDCOPY";

// How the last component of a name may be matched.
enum class LastName {
    Find,    // an existing file or folder, also "X" for "X.exe" (programs)
    Create,  // an existing name whatever its case, otherwise the name as given
};

// An OS/2 name resolved against the drive mapping and the host folders.
struct Resolved {
    APIRET error = NO_ERROR;         // ERROR_INVALID_DRIVE, ERROR_INVALID_PARAMETER
    ULONG drive = 0;                 // 1 is A:
    std::vector<std::string> parts;  // components below the drive root, host spelling
    std::string host;                // the host path
    bool exists = false;             // the whole name exists
    int missingAt = -1;              // the first component that does not exist
    int missingErrno = 0;            // why it does not (ENOENT, ENOTDIR, EACCES)

    // The code for a name that does not exist: 2 when only the last
    // component is missing, 3 when a folder on the way is.
    APIRET notFound() const;
    // The fully qualified OS/2 name, such as C:\Orvendel\doc.
    std::string os2Name() const;
};

Resolved resolve(PCSZ os2Name, LastName last);

// The host folder that a drive letter (1 to 26) maps to; empty when the
// drive is not mapped.
std::string driveRoot(ULONG drive);

// The error code for an errno value; the one table of the layer.
APIRET errorFromErrno(int err);

// The host path of an executable file named name in a host folder, found as
// os2HostPath finds a name; empty when there is none.
std::string findProgramIn(const std::string& folder, const std::string& name);

// ASCII comparisons whatever the case.
bool equalsCaseless(const std::string& a, const std::string& b);
bool endsWithCaseless(const std::string& s, const char* tail);

// The host folder this program was started from: /proc/self/exe's folder.
std::string ownProgramFolder();

}  // namespace os2dos
