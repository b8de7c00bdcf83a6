// The profile files on disk: where they live, reading them cheaply, and
// changing them in one atomic step.
//
// Reading never takes a lock: a writer replaces the file by renaming a
// complete new one over it, so a reader sees the old file or the new one.
// Each read reads the file (a few kilobytes) but parses it only when its
// bytes differ from the last read; otherwise it reuses the parsed copy.
// File times and inode numbers do not tell changes apart reliably: times
// are coarser than a quick succession of writes, and renames reuse inodes.
//
// Writing takes an exclusive flock on "<file>.lock" beside the file, re-reads
// the file, applies the change and replaces the file through the host
// unit (os2host::replaceFile: a temporary file made with O_EXCL beside it,
// flushed, renamed over it, the folder flushed). Two processes writing at
// once therefore lose nothing, and a writer killed at any moment leaves the
// old or the new file. A profile that is a symbolic link stays one (the
// change goes to the file it points to), keeps its permission bits, and is
// refused when it is read-only ("the file is read-only; nothing changed").
//
// A profile holds at most 1 MiB: a larger file is neither read nor
// replaced (reads give the defaults, writes fail), and opening it never
// waits (a FIFO or a device is refused like a folder).
//
// A file that cannot be parsed is renamed to "<file>.corrupt-YYYYMMDD-HHMMSS"
// (with "-2", "-3", ... when that name is taken), under the lock, and a
// warning naming it goes to stderr; reads then give the defaults and the next
// write starts a fresh file. A file that exists but cannot be read (for
// example for lack of permission) is never replaced: reads give the defaults
// and writes fail.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "profile_text.h"

namespace os2profile {

// ${XDG_CONFIG_HOME:-$HOME/.config}/os2/<fileName>; an XDG_CONFIG_HOME that
// is not an absolute path is ignored. Empty when no home folder is known.
std::string profilePath(const std::string& fileName);

// The user profile OS2.INI and the system profile OS2SYS.INI beside it.
std::string userProfilePath();
std::string systemProfilePath();

// The profile in the file at path: empty when the file does not exist, or
// was corrupt and has been kept aside. Null with a reason in *error when the
// file exists but cannot be read.
std::shared_ptr<const Profile> loadProfile(const std::string& path, std::string* error);

enum class UpdateResult { Written, Unchanged, Failed };

// Changes the file at path in one atomic step. The change gets the current
// profile and returns whether it changed it; when it did not, nothing is
// written. Creates the folder as needed. Failed with a reason in *error when
// the file could not be locked, read or written.
UpdateResult updateProfile(const std::string& path, const std::function<bool(Profile&)>& change, std::string* error);

}  // namespace os2profile
