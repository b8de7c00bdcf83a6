// Internals shared by the host unit's sources.
#pragma once

#include <sys/types.h>

#include <string>

namespace os2host {

// The errno for what stands at a path that is not a regular file: EISDIR
// for a folder, EACCES for the rest.
int notRegularErrno(mode_t mode);

}  // namespace os2host
