// Control-program services of the platform layer: date and time, beep,
// files and directories, drives, sessions; then the host helpers that go
// with them. The test seams are in os2dostest.h.
//
// Results are OS/2 error codes: 0 for success, otherwise one of the
// ERROR_ values below.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "os2def.h"

// Error codes.
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_READY 21
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_FILE_EXISTS 80
#define ERROR_CANNOT_MAKE 82
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DEVICE_IN_USE 99
#define ERROR_DISK_FULL 112
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_INVALID_FREQUENCY 395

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
// returns when it has sounded. Frequencies from 37 to 32767 Hz are taken
// (ERROR_INVALID_FREQUENCY otherwise); a duration of 0 sounds nothing.
// Without a sound device it returns at once with ERROR_NOT_READY.
APIRET DosBeep(ULONG frequency, ULONG duration);

// Files and directories ----------------------------------------------------

#define DCPY_EXISTING 0x0001
#define DCPY_APPEND 0x0002
#define DCPY_FAILEAS 0x0004

// Names are OS/2 names (see os2HostPath). Results: 0, or an error code from
// the one errno table (os2ErrorFromErrno); a name that does not exist gives
// ERROR_FILE_NOT_FOUND when only its last component is missing and
// ERROR_PATH_NOT_FOUND when a folder on the way is.

// Makes a folder. An existing folder or file of that name gives
// ERROR_ACCESS_DENIED. Extended attributes (peaop2) are not supported and
// ignored.
APIRET DosCreateDir(PCSZ pszDirName, PVOID peaop2);
// Copies one file, keeping its permission bits and modification time.
// The copy is written beside the target and renamed over it when complete
// (os2host.h), so a failed or killed copy leaves the old target whole, a
// file copied onto itself stays intact and a symbolic link at the target's
// name is replaced, never written through. DCPY_EXISTING replaces an
// existing target; without it an existing target gives
// ERROR_ACCESS_DENIED. DCPY_APPEND appends the source to the target in
// place (not through a link). Only regular files are copied: a folder,
// FIFO, device or socket as source or target gives ERROR_ACCESS_DENIED at
// once.
APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOption);
// Deletes a file; a folder gives ERROR_ACCESS_DENIED.
APIRET DosDelete(PCSZ pszFile);
// Removes an empty folder (stale temporary files of the suite's own writes
// do not count; they go with it): ERROR_PATH_NOT_FOUND when there is none,
// ERROR_DIR_NOT_EMPTY when it holds anything, ERROR_CURRENT_DIRECTORY when
// it is the process's current folder.
APIRET DosDeleteDir(PCSZ pszDir);

// Drives: 1 is A:, 3 is C:, and so on.
//
// Drive letters map to host folders: C: is the user's home folder and Z: the
// host's root, unless the user profile maps them otherwise; any letter can
// be mapped in the user profile, application "OS2Drives", key the letter
// ("D"), value an absolute host folder. Other letters are not mapped
// (ERROR_INVALID_DRIVE).
//
// Each process has a current drive and a current folder per drive. At start
// they come from the variable OS2CURDIR ("C:\Orvendel"), which a session
// started by DosStartSession receives, when it names the host working
// folder; otherwise from the host working folder itself: C: and the folder
// below home when it lies under the home folder, else Z: and the absolute
// path. The host working folder always follows the current folder of the
// current drive.

// The current drive in *pdisknum; in *plogical (when not null) a bit per
// mapped drive, bit 0 for A:.
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
// Makes a mapped drive current and moves to its current folder.
APIRET DosSetDefaultDisk(ULONG disknum);
// Writes the current directory of the drive (0 for the default drive),
// without drive letter and without leading backslash, into pBuf, with
// backslashes between components; empty for the root. *pcbBuf is the size of
// pBuf and receives the size the text needs, terminator included; a buffer
// too small gives ERROR_BUFFER_OVERFLOW.
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
// Sets the current folder of the drive the name gives (the current drive
// when it gives none); for the current drive the host working folder moves
// too. ERROR_PATH_NOT_FOUND when there is no such folder.
APIRET DosSetCurrentDir(PCSZ pszDir);

// Information about a file or folder by name, at one of two levels. The
// name is found as DosCopy finds its target: an existing name whatever its
// case, never the program "X" for "X.exe".
// - FIL_QUERYFULLNAME: the fully qualified name, a text in pInfoBuf: the
//   drive, the folders from the root and the last name, as the other calls
//   resolve the name ("Orvendel" on C: in C:\Apps gives C:\Apps\Orvendel,
//   a Linux absolute path its name on Z:), existing components in their
//   host spelling, with no trailing backslash except for a drive's root. The
//   name need not exist. ERROR_BUFFER_OVERFLOW when the name and its
//   terminator do not fit cbInfoBuf.
// - FIL_STANDARD: a FILESTATUS3 of the file or folder, which must exist
//   (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND): its times of last write
//   (also given as its creation, which the host does not keep) and last
//   access in local time, its size (the largest ULONG for a file of 4 GiB
//   or more) and its attributes: FILE_DIRECTORY for a folder, FILE_SYSTEM
//   for what is neither a folder nor a regular file (a FIFO, a device, a
//   socket), FILE_READONLY when it has no write permission or the user may
//   not write it, FILE_HIDDEN for a name that starts with ".". cbInfoBuf
//   smaller than the record gives ERROR_BUFFER_OVERFLOW.
// Any other level gives ERROR_INVALID_LEVEL.
#define FIL_STANDARD 1
#define FIL_QUERYFULLNAME 5

typedef struct _FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;  // since 1980
} FDATE, *PFDATE;

typedef struct _FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
} FTIME, *PFTIME;

#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

typedef struct _FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);

// The fully qualified OS/2 name of a module's file: with NULLHANDLE, of this
// program's executable (such as Z:\usr\bin\OVNotify); a program finds the
// files it was installed with beside it this way. ERROR_BUFFER_OVERFLOW
// when the name and its terminator do not fit cbName; ERROR_INVALID_HANDLE
// for any other module.
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PSZ pch);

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

// Starts a program in a new independent session without waiting for it:
// its own process session, never left behind as a zombie. Fields count up to
// Length (24 at least: PgmName, PgmInputs; 30 adds Environment and
// InheritOpt; 32 SessionType).
// - PgmName: an OS/2 name (double quotes are removed), or a bare name that is
//   looked for in the current folder and then in PATH (os2FindProgram).
//   "CMD.EXE" (any case, any folder), a null or empty name, and names ending
//   in ".cmd" or ".bat" run under the suite's command processor, os2cmd.
// - PgmInputs: one line of parameters, split as os2SplitArguments does.
// - InheritOpt 1: the caller's current drive, folder and environment;
//   0: the root of drive C: and the caller's environment. Environment, when
//   given, is an OS/2 environment block ("A=1\0B=2\0\0") used instead.
// - A foreground (FgBg 0) text session, the command processor's or
//   SessionType 1 or 2, opens in a terminal emulator (x-terminal-emulator,
//   else xterm, titled PgmTitle) when DISPLAY is set. Everything else runs
//   detached with its input from /dev/null.
// Gives 0 when the program started, otherwise an error code at once (a
// program that does not exist gives ERROR_FILE_NOT_FOUND). *ppid receives
// the started process's id, *pidSession a number for the session.
APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PULONG ppid);

// Host helpers -------------------------------------------------------------
// What the programs, the tools and the other families need of the host
// beyond the OS/2 calls above; no OS/2 counterpart.

// The OS/2 error code for an errno value.
APIRET os2ErrorFromErrno(int err);

// The fully qualified OS/2 name of the current folder, such as C:\Orvendel.
std::string os2CurrentDirName();

// TRUE when the root folder of the drive (0: the current drive) is a place
// of the user's own to write files: the user's home folder or a folder
// inside it, which the user may write. The host's root folder is never the
// user's, not even the superuser's. FALSE for a drive that is not mapped.
BOOL os2UserOwnsDriveRoot(ULONG disknum);

// What a folder is to the user's system, for a program that takes a folder
// as its own to fill and later empty (an installer's program directory):
// the user's home folder itself, the host's root folder, or the process's
// current folder (where an installer copies from). Folders are compared as
// the host's folders, whatever drive letter, case or symbolic link leads to
// them. OS2_FOLDER_OTHER for any other name, existing or not.
#define OS2_FOLDER_OTHER 0
#define OS2_FOLDER_HOME 1
#define OS2_FOLDER_ROOT 2
#define OS2_FOLDER_CURRENT 3
ULONG os2QueryFolderRole(PCSZ os2Name);

// Opens a file by its OS/2 name with the standard library's modes ("rb",
// "wt", ...). Every file the programs open, create or test goes through it.
// Text mode writes what it is given (no CR LF translation). Writing ("w",
// "a") a name that does not exist creates it with the last component as
// given, in the folder found whatever its case. Only a regular file is
// opened, and the open never waits: a folder, FIFO, device or socket gives
// null at once with errno EACCES (access denied, 5).
// "w" replaces the file safely (os2host.h): the stream writes a temporary
// file beside it, and fclose puts it in place, replacing a symbolic link at
// the name rather than the file it points to; until then, and when fclose
// fails (EOF with errno), the old file stays as it was. "a" and "r+" write
// in place, but never through a symbolic link (ELOOP).
std::FILE* os2Fopen(PCSZ os2Name, PCSZ mode);

// The host path that an OS/2 name denotes (drive mapping, separators, case,
// ".exe" endings, relative names against the current drive and directory).
// Backslash and slash both separate; "." and ".." are taken away before the
// name is looked up and never lead above the drive's root. Each existing
// component is found whatever its case; a last component "X.exe" that does
// not exist finds the host program "X". Components that do not exist are
// kept as given. Gives an empty string when the name cannot be mapped
// (unknown drive).
std::string os2HostPath(PCSZ os2Name);

// The OS/2 name of a host path (relative ones against the working folder):
// the drive whose folder holds it most closely, then its components with
// backslashes, such as C:\My Folder\db.ov. Empty when no drive does.
std::string os2NameOfHostPath(const std::string& hostPath);

// Splits a line of parameters into arguments as the command processor does:
// blanks (space, tab) separate, double quotes group and are removed.
std::vector<std::string> os2SplitArguments(PCSZ line);

// The host path of a program named as DosStartSession takes it: an OS/2 name
// with a drive or folder, or a bare name looked for in the current folder
// and then in PATH ("X.exe" also finding "X"); a program must be an
// executable file. Empty when there is none.
std::string os2FindProgram(PCSZ name);

// The host path of the suite's command processor: os2cmd beside this
// program's executable, else in PATH, else a fresh copy (in the runtime
// folder) of the one that stood beside the program when it started, which
// an uninstallation may have deleted since. Empty when there is none.
std::string os2CommandProcessor();

// Deletes what file copies (DosCopy) that were killed before their end left
// in a folder: their temporary files, as the host unit names them
// (".<name>.ovtmp-XXXXXX", and ".dcpy-XXXXXX" of earlier versions), whatever
// their age, but for one that a copy at work still holds. For a folder that is a program's own (an installation's program
// directory, about to be filled or emptied), where no other copy runs.
// Gives the names deleted, sorted; none for a folder that does not exist.
std::vector<std::string> os2DeleteCopyLeftovers(PCSZ folder);
