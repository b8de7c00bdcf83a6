// Starting the notifier at login: the XDG autostart entry that the setup
// dialog's "Start at login" and `ovdb autostart` both write, which every
// common Linux desktop runs when the user logs in.
#pragma once

#include <string>

namespace ovdb {

// The entry: ${XDG_CONFIG_HOME:-$HOME/.config}/autostart/OVNotify.desktop.
std::string autostartEntryPath();

// Whether the entry is there and is the suite's own (written by the
// notifier or ovdb).
bool autostartIsOn();

// Whether an entry of that name is there that the suite did not write (by
// hand, or by another program): writeAutostart and removeAutostart leave it
// as it is unless forced.
bool foreignAutostartEntry();

// Writes the entry (replacing an earlier one of the suite's) that starts the
// notifier, a host path, with --login on the database when the user logs
// in; database empty: on the user's own list, which the notifier then makes
// if it is gone. The database must be one the notifier reads, and the
// notifier must exist; the database goes into the entry as one argument,
// whatever its name holds. TryExec names the notifier, so that an entry left
// behind when the notifier is removed starts nothing. False with the
// problem in *error.
bool writeAutostart(const std::string& database, const std::string& notifier, bool force, std::string* entryPath,
                    std::string* error);

// Removes the entry when the suite wrote it (or, with force, whatever it
// is); *removed tells whether there was one.
bool removeAutostart(bool force, bool* removed, std::string* error);

}  // namespace ovdb
