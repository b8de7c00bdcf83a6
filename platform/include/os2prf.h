// User profile services of the platform layer.
//
// The user profile is one file, ${XDG_CONFIG_HOME:-$HOME/.config}/os2/OS2.INI,
// holding applications, keys and byte-string values. The system profile is a
// second file beside it, OS2SYS.INI. Both are readable text; the os2prf tool
// shows and edits them. Every write replaces the file in one atomic step, so
// programs writing at the same time lose nothing.
//
// Handles: HINI_USERPROFILE names OS2.INI and HINI_SYSTEMPROFILE OS2SYS.INI.
// HINI_PROFILE reads both, the user profile first, and writes the user
// profile. Any other handle names no profile: queries find nothing and
// writes fail.
//
// Application and key names are non-empty, case-sensitive texts. An
// application exists while it has at least one key.
//
// "PM_National", the national date and time formats, is the host's setting:
// where the user profile holds no value for one of its keys, queries through
// HINI_USERPROFILE and HINI_PROFILE answer from the user's locale (LC_ALL,
// LC_TIME, LANG): "iDate" (0 month-day-year, 1 day-month-year, 2
// year-month-day), "sDate", "iTime" (1 24-hour, 0 12-hour) and "sTime". A
// value in the profile wins; the C and POSIX locales give none. Writes never
// store what the locale gives.
//
// Lists: a query with no application answers with the names of all
// applications, one with an application and no key with that application's
// keys; each name is followed by a NUL and the list by one more NUL.
#pragma once

#include "os2def.h"

#define HINI_PROFILE ((HINI)0)
#define HINI_USERPROFILE ((HINI)-1)
#define HINI_SYSTEMPROFILE ((HINI)-2)

// The value read as a decimal integer the way atoi reads it: leading white
// space skipped, an optional sign, then decimal digits up to the first other
// character; 0 when there are no digits ("12" 12, "-4" -4, " 7" 7, "abc" 0,
// "" 0). Values beyond the range of LONG give LONG's nearest limit. The
// default when the application or the key is missing.
LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);

// Copies the value, cut to the buffer and terminated, into pBuffer; the
// default text when missing. Gives the number of bytes written, terminator
// included. A value is read as text, up to its first NUL byte. When the key
// is missing and pszDefault is null, the buffer gets an empty text and the
// result is 0; with no buffer (or a size of 0) the result is 0.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cchBufferMax);

// Stores the text (an empty text as an empty value). A null text deletes the
// key; a null key deletes the application. TRUE on success; a deletion is
// TRUE only when the key or application existed and was deleted.
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

// With a key: stores cchDataLen bytes as the value (null data and a length
// of 0 delete the key). Without a key: deletes the whole application, TRUE
// when it existed and was deleted.
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cchDataLen);

// Size of a stored value in bytes; FALSE when missing.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);

// Copies a stored value; FALSE when missing. *pulBufferMax gives the buffer's
// size and gets the number of bytes copied. When the value does not fit, the
// part that fits is copied and the result is FALSE.
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferMax);
