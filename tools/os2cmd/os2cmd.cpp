// os2cmd: the suite's command processor. It runs command scripts (.cmd,
// .bat) and single commands in the OS/2 command language (see processor.h):
//
//   os2cmd /C command       runs one command (also written "/Ccommand") and ends
//   os2cmd script.cmd       runs a script and ends
//   os2cmd                  reads commands from its input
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

#include "processor.h"

namespace {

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
