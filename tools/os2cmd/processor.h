// The command processor of os2cmd (the program is its command line, in
// os2cmd.cpp): commands and command scripts in the OS/2 command language, as
// far as the suite's scripts need it.
//
// Commands: ECHO [ON|OFF|text], ECHO. (an empty line), REM, CD or CHDIR
// [folder], X: (change drive), PAUSE, DEL or ERASE names, MD or MKDIR
// names, RD or RMDIR names, EXIT [code], IF [NOT] ERRORLEVEL number command,
// ":label" lines (ignored). A line starting with "@" is not echoed.
// ERRORLEVEL is the result of the last program, script, drive change, CD,
// DEL, MD, RD or EXIT: a program's exit code, 0 for a command done and 1
// for one that failed; ECHO, REM, PAUSE and IF leave it as it is, so that
// several IF lines can test one result. Any other line names a program, run with
// its arguments and waited for, or a script, run to its end before the
// calling script goes on. Names are OS/2 names, mapped to host paths by the
// platform layer; double quotes group names with blanks. "%" has no special
// meaning.
//
// A script is read a line at a time, opening the file anew for every line,
// so a script that deletes itself ends with a report that it cannot be
// found, as its own last lines may announce. Lines end in CR LF or LF; a
// Ctrl+Z ends the script. Text that is not UTF-8 is shown as code page 437.

#pragma once

#include <string>
#include <vector>

#include "os2def.h"

namespace os2cmd {

// What the processor does outside itself: start programs and change the
// folders. The program uses the real ones; a confined run (the fuzz target)
// puts its own in place.
struct Actions {
    // Runs the program at a host path with its arguments, waits for it and
    // gives its exit code.
    int (*runProgram)(const std::string& path, const std::vector<std::string>& args);
    APIRET (*deleteFile)(PCSZ name);  // DEL, ERASE
    APIRET (*deleteDir)(PCSZ name);   // RD, RMDIR
    APIRET (*makeDir)(PCSZ name);     // MD, MKDIR
};

// The real actions: programs are started, files and folders changed.
Actions realActions();

// Starts afresh with the given actions: echo on, no script running,
// ERRORLEVEL 0, no EXIT seen.
void reset(const Actions& actions);

// Runs one command line, as given with /C; a script named there runs to its
// end (or to EXIT). Gives the result of the command: what EXIT gave, the
// exit code of a program, or 0 or 1.
int runLine(const std::string& line);

// Reads command lines from standard input until its end or EXIT; gives the
// code of EXIT or the result of the last command.
int interactive();

// Whether EXIT ended the work, and the code it gave.
bool exitRequested();
int exitCode();

}  // namespace os2cmd
