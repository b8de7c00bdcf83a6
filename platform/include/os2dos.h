// Control-program services of the platform layer: date and time, beep,
// files and directories, drives, sessions.
//
// Results are OS/2 error codes: 0 for success, otherwise one of the
// ERROR_ values below.
#pragma once

#include <cstdio>
#include <string>

#include "os2def.h"

// Error codes.
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_WRITE_PROTECT 19
#define ERROR_SHARING_VIOLATION 32
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_FILE_EXISTS 80
#define ERROR_CANNOT_MAKE 82
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DEVICE_IN_USE 99
#define ERROR_DISK_FULL 112
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_INVALID_NAME 123
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_SMG_INVALID_PROGRAM_TYPE 457
#define ERROR_SMG_START_IN_BACKGROUND 457

// Date and time ------------------------------------------------------------

typedef struct _DATETIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    UCHAR day;
    UCHAR month;
    USHORT year;
    SHORT timezone;
    UCHAR weekday;
} DATETIME, *PDATETIME;

// The local date and time.
APIRET DosGetDateTime(PDATETIME pdt);

// Sounds a tone of the given frequency (Hz) for the given time (ms) and
// returns when it has sounded. Without a sound device it returns at once.
APIRET DosBeep(ULONG frequency, ULONG duration);

// Files and directories ----------------------------------------------------

#define DCPY_EXISTING 0x0001
#define DCPY_APPEND 0x0002
#define DCPY_FAILEAS 0x0004

APIRET DosCreateDir(PCSZ pszDirName, PVOID peaop2);
APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOption);
APIRET DosDelete(PCSZ pszFile);
APIRET DosDeleteDir(PCSZ pszDir);

// Drives: 1 is A:, 3 is C:, and so on.
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET DosSetDefaultDisk(ULONG disknum);
// Writes the current directory of the drive (0 for the default drive),
// without drive letter and without leading backslash, into pBuf.
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
APIRET DosSetCurrentDir(PCSZ pszDir);

// Opens a file by its OS/2 name with the standard library's modes ("rb",
// "wt", ...). Every file the programs open, create or test goes through it.
std::FILE* os2Fopen(PCSZ os2Name, PCSZ mode);

// The host path that an OS/2 name denotes (drive mapping, separators, case,
// ".exe" endings, relative names against the current drive and directory).
// Gives an empty string when the name cannot be mapped (unknown drive).
std::string os2HostPath(PCSZ os2Name);

// Sessions -----------------------------------------------------------------

#define SSF_RELATED_INDEPENDENT 0
#define SSF_RELATED_CHILD 1
#define SSF_FGBG_FORE 0
#define SSF_FGBG_BACK 1
#define SSF_TRACEOPT_NONE 0
#define SSF_INHERTOPT_SHELL 0
#define SSF_INHERTOPT_PARENT 1

// A session start request. Length says which fields count: 30 covers the
// fields up to and including InheritOpt; every later field is then zero.
typedef struct _STARTDATA {
    USHORT Length;
    USHORT Related;
    USHORT FgBg;
    USHORT TraceOpt;
    PSZ PgmTitle;
    PSZ PgmName;
    PBYTE PgmInputs;
    PBYTE TermQ;
    PBYTE Environment;
    USHORT InheritOpt;
    USHORT SessionType;
    PSZ IconFile;
    ULONG PgmHandle;
    USHORT PgmControl;
    USHORT InitXPos;
    USHORT InitYPos;
    USHORT InitXSize;
    USHORT InitYSize;
    USHORT Reserved;
    PSZ ObjectBuffer;
    ULONG ObjectBuffLen;
} STARTDATA, *PSTARTDATA;

// Starts a program in a new independent session without waiting for it.
APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PULONG ppid);

// Test seams ---------------------------------------------------------------
// Tests set the clock in-process. A set clock runs on from the time given.
// os2ClearClock returns to the host's local time.
void os2SetClock(int year, int month, int day, int hours, int minutes, int seconds = 0);
void os2ClearClock();
