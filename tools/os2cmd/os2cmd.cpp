// os2cmd: the suite's command processor. It runs command scripts (.cmd,
// .bat) and single commands in the OS/2 command language (see processor.h):
//
//   os2cmd /C command       runs one command (also written "/Ccommand") and ends
//   os2cmd script.cmd       runs a script and ends
//   os2cmd                  reads commands from its input
//   os2cmd --help           its usage; --version its version
//
// When the platform layer runs a temporary copy of this program (the one
// beside the installer is gone once an uninstallation has deleted it), the
// variable OS2CMDCOPY names the copy, and the copy removes itself at once:
// the running program needs no file, and nothing of it stays behind.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ovversion.h"
#include "processor.h"

namespace {

const char usageText[] =
    "Usage: os2cmd /C COMMAND [ARGUMENTS]\n"
    "       os2cmd SCRIPT\n"
    "       os2cmd\n"
    "       os2cmd --help | --version\n"
    "\n"
    "The suite's command processor: runs one command line (/C, also written\n"
    "/CCOMMAND), a command script SCRIPT (.cmd, .bat), or the commands it reads\n"
    "from standard input, in the OS/2 command language, and ends.\n"
    "\n"
    "Commands: ECHO [ON | OFF | text], ECHO. (an empty line), REM, CD or CHDIR\n"
    "[folder], X: (changes the drive), PAUSE, DEL or ERASE names, MD or MKDIR\n"
    "names, RD or RMDIR names, EXIT [code], IF [NOT] ERRORLEVEL n command (runs\n"
    "the command when the last program or file command gave n or more; with NOT\n"
    "less), :label (ignored). A line starting with @ is not echoed. Any other\n"
    "line names a program, which runs with its arguments and is waited for, or a\n"
    "script, which runs to its end. Names are OS/2 names (C:\\Orvendel is\n"
    "~/Orvendel, Z:\\ the root folder); double quotes hold names with blanks\n"
    "together.\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Exit status: the code EXIT gave, or else that of the last command: a\n"
    "program's own exit status, 0 for a command done and 1 for one that failed.\n";

std::string joinArguments(int argc, char** argv, int from) {
    std::string line;
    for (int i = from; i < argc; ++i) {
        std::string arg = argv[i];
        if (!line.empty()) line += ' ';
        bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        line += quote ? "\"" + arg + "\"" : arg;
    }
    return line;
}

// Removes the temporary copy that OS2CMDCOPY names, when that copy is this
// very program; programs started from here do not see the variable.
void removeTemporaryCopy() {
    const char* named = std::getenv("OS2CMDCOPY");
    if (named == nullptr) return;
    std::string copy = named;
    unsetenv("OS2CMDCOPY");
    struct stat file, running;
    if (stat(copy.c_str(), &file) == 0 && stat("/proc/self/exe", &running) == 0 && file.st_dev == running.st_dev &&
        file.st_ino == running.st_ino) {
        unlink(copy.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    removeTemporaryCopy();
    if (argc < 2) return os2cmd::interactive();
    int status = 0;
    if (ovversion::answerHelpOrVersion(argv[1], "os2cmd", usageText, &status)) return status;
    std::string first = argv[1];
    std::string line;
    if (first.size() >= 2 && first[0] == '/' && (first[1] == 'C' || first[1] == 'c')) {
        line = first.substr(2);
        std::string more = joinArguments(argc, argv, 2);
        if (!more.empty()) line += (line.empty() ? "" : " ") + more;
    } else {
        line = joinArguments(argc, argv, 1);
    }
    int result = os2cmd::runLine(line);
    std::fflush(stdout);
    return os2cmd::exitRequested() ? os2cmd::exitCode() : result;
}
