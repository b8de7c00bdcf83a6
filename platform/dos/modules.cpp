// DosQueryModuleName: the name of this program's own file.

#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "dos_internal.h"
#include "os2dos.h"

// Reads the running program's host path from /proc/self/exe, turns it into its OS/2 name and
// copies it with its terminating NUL into pch. Only NULLHANDLE is accepted. A name of 10
// characters needs cbName of at least 11, or ERROR_BUFFER_OVERFLOW is returned and nothing is
// copied.
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PSZ pch) {
    if (hmod != NULLHANDLE) return ERROR_INVALID_HANDLE;
    if (pch == nullptr || cbName == 0) return ERROR_INVALID_PARAMETER;
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ERROR_INVALID_HANDLE;
    const std::string name = os2NameOfHostPath(std::string(buffer, static_cast<size_t>(n)));
    if (name.empty()) return ERROR_INVALID_HANDLE;
    if (name.size() + 1 > cbName) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pch, name.c_str(), name.size() + 1);
    return NO_ERROR;
}
