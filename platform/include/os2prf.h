// User profile services of the platform layer.
//
// The user profile is one file, ${XDG_CONFIG_HOME:-$HOME/.config}/os2/OS2.INI,
// holding applications, keys and byte-string values.
#pragma once

#include "os2def.h"

#define HINI_PROFILE ((HINI)0)
#define HINI_USERPROFILE ((HINI)-1)
#define HINI_SYSTEMPROFILE ((HINI)-2)

// The value read as a decimal integer; the default when missing.
LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);

// Copies the value, cut to the buffer and terminated, into pBuffer; the
// default text when missing. Gives the number of bytes written, terminator
// included.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cchBufferMax);

// Stores the text (an empty text as an empty value). A null text deletes the
// key; a null key deletes the application. TRUE on success.
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

// With a key: stores cchDataLen bytes as the value. Without a key: deletes
// the whole application, TRUE when it existed and was deleted.
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cchDataLen);

// Size of a stored value in bytes; FALSE when missing.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);

// Copies a stored value; FALSE when missing. *pulBufferMax gets the length.
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferMax);
