// The text form of a profile file.
//
// A profile holds applications; each application holds keys with byte-string
// values. Application and key names are non-empty texts without NUL bytes;
// values may hold any bytes. An application exists only while it has keys.
//
// The file is line based:
//
//   # comment
//   [application]
//   key = value
//
// Blank lines and lines starting with "#" or ";" are ignored. Blanks (space,
// tab) around names and values, and a CR at the end of a line, are not part
// of them. The first "]" ends an application name and the first "=" a key.
//
// In names and values "%HH" (two hexadecimal digits) stands for the byte
// 0xHH; a "%" not followed by two hexadecimal digits stands for itself.
// Backslashes are plain characters, so the platform's paths (C:\Orvendel)
// read and edit as they are. The writer escapes "%", every control byte
// (below 0x20, and 0x7F), every byte of 0x80 and above that is not part of a
// well-formed UTF-8 sequence, and leading and trailing spaces; in names also
// "=", "[", "]" and a leading "#" or ";". Well-formed UTF-8 stays as it is.
// A newline is thus "%0A", a tab "%09", a NUL byte "%00", "%" itself "%25".
//
// A file holding raw control bytes other than tab (and the CR at a line
// end), a line that is neither of the forms above, a key before the first
// application, or an empty or NUL-holding name is not a profile.
#pragma once

#include <string>
#include <string_view>

#include "os2prffile.h"

namespace os2profile {

// The escapes (escapeName, escapeValue, unescape) and the types Profile and
// Keys are in os2prffile.h.

// Parses a whole file. False with "line N: reason" in *error when the text
// is not a profile; out is then unspecified.
bool parseProfile(std::string_view text, Profile& out, std::string* error);

// The file text of a profile, with a short header comment.
std::string formatProfile(const Profile& profile);

}  // namespace os2profile
