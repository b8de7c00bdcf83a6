// os2cmd: the suite's command processor. It runs command scripts (.cmd,
// .bat) and single commands in the OS/2 command language (see processor.h):
//
//   os2cmd /C command       runs one command (also written "/Ccommand") and ends
//   os2cmd script.cmd       runs a script and ends
//   os2cmd                  reads commands from its input

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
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
