// The profile files as files, for the os2prf tool: their names, their
// contents read whole and changed in one atomic step, and the escapes of
// their text form. Programs use the Prf calls of os2prf.h instead.
//
// A profile holds applications; each application holds keys with byte-string
// values. Application and key names are non-empty texts without NUL bytes;
// values may hold any bytes. An application exists only while it has keys.
//
// In the file's text "%HH" (two hexadecimal digits) stands for the byte 0xHH;
// a "%" not followed by two hexadecimal digits stands for itself. The escaped
// forms below escape "%", every control byte (below 0x20, and 0x7F), every
// byte of 0x80 and above that is not part of a well-formed UTF-8 sequence,
// and leading and trailing spaces; names also "=", "[", "]" and a leading "#"
// or ";". Well-formed UTF-8 stays as it is. A newline is thus "%0A", a tab
// "%09", a NUL byte "%00", "%" itself "%25".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace os2profile {

using Keys = std::map<std::string, std::string>;
using Profile = std::map<std::string, Keys>;

// The escaped form of an application or key name.
std::string escapeName(std::string_view name);

// The escaped form of a value.
std::string escapeValue(std::string_view value);

// Decodes the escapes of a text.
std::string unescape(std::string_view text);

// The user profile ${XDG_CONFIG_HOME:-$HOME/.config}/os2/OS2.INI and the
// system profile OS2SYS.INI beside it. Empty when no home folder is known.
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
