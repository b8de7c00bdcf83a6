// The one table that turns host errno values into OS/2 error codes.

#include <cerrno>

#include "dos_internal.h"

namespace {

struct ErrnoCode {
    int err;
    APIRET code;
};

constexpr ErrnoCode errnoCodes[] = {
    {0, NO_ERROR},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    // An existing folder on DosCreateDir, an existing target on DosCopy.
    {EEXIST, ERROR_ACCESS_DENIED},
    // DosDelete of a folder, a folder as copy target.
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EAGAIN, ERROR_NOT_ENOUGH_MEMORY},
    {ENODEV, ERROR_INVALID_DRIVE},
    {ENXIO, ERROR_INVALID_DRIVE},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EROFS, ERROR_WRITE_PROTECT},
    {EIO, ERROR_GEN_FAILURE},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENOEXEC, ERROR_BAD_EXE_FORMAT},
};

}  // namespace

namespace os2dos {

APIRET errorFromErrno(int err) {
    for (const auto& entry : errnoCodes) {
        if (entry.err == err) return entry.code;
    }
    return ERROR_GEN_FAILURE;
}

}  // namespace os2dos

APIRET os2ErrorFromErrno(int err) {
    return os2dos::errorFromErrno(err);
}
