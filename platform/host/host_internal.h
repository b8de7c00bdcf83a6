// Internals shared by the host unit's sources.
#pragma once

#include <sys/types.h>

#include <string>

namespace os2host {

// The end of an error text for what stands at a path that is not a regular
// file ("is a folder", "is a FIFO, not a file", ...), and the errno it
// gives: EISDIR for a folder, EACCES for the rest.
std::string notRegularText(mode_t mode);
int notRegularErrno(mode_t mode);

}  // namespace os2host
