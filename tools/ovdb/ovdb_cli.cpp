// What ovdb's commands share on the command line (see ovdb_cli.h).

#include "ovdb_cli.h"

#include <cstdio>

namespace ovdb::cli {
namespace {

// An argument is an option only when it starts with a minus sign, has more after it, and its
// second character is not a digit, so "-" alone, "-5" and "-0044-03-15" stay positional.
bool looksLikeOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

}  // namespace

// command sits right before "--help" in the hint, so it must end in a blank when it is not empty:
// "list " gives "Try 'ovdb list --help'.".
int usageError(const std::string& message, const char* command) {
    std::fprintf(stderr, "ovdb: %s\nTry 'ovdb %s--help'.\n", message.c_str(), command);
    return EXIT_USAGE;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "ovdb: %s\n", message.c_str());
    return EXIT_FAILED;
}

int help(const char* text) {
    std::fputs(text, stdout);
    return EXIT_DONE;
}

// Arguments are read from argv[first] on. Only the first unknown option and the first option that
// lacks its value are kept; later ones are dropped. A repeated option keeps its last value. After
// "--", every argument, even "--help", is positional.
Arguments parseArguments(int argc, char** argv, int first, const std::map<std::string, bool>& known) {
    Arguments args;
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            args.help = true;
        } else if (!optionsEnded && looksLikeOption(arg)) {
            const auto option = known.find(arg);
            if (option == known.end()) {
                if (args.unknown.empty()) args.unknown = arg;
            } else if (!option->second) {
                args.options[arg] = "";
            } else if (i + 1 < argc) {
                // The value is taken with ++i whatever it looks like, so "--name --x" gives --name
                // the value "--x" and the loop goes on after it.
                args.options[arg] = argv[++i];
            } else if (args.missingValue.empty()) {
                args.missingValue = arg;
            }
        } else {
            args.positional.push_back(arg);
        }
    }
    return args;
}

// An unknown option is reported ahead of a missing value, whichever of the two came first on the
// command line.
std::string usageProblem(const Arguments& args) {
    if (!args.unknown.empty()) return "unknown option '" + escapeText(args.unknown) + "'";
    if (!args.missingValue.empty()) return "option '" + args.missingValue + "' needs a value";
    return "";
}

// The note on hard links appears only when the change was written and the file had more than one
// name; the exit status is EXIT_DONE either way.
int changed(const std::string& path, const ChangeResult& result) {
    if (result.written && result.links > 1) {
        std::fprintf(stderr,
                     "ovdb: %s: note: the file had %lu names (hard links); only this one shows the change, the "
                     "others keep the old file\n",
                     escapeText(path).c_str(), static_cast<unsigned long>(result.links));
    }
    return EXIT_DONE;
}

// fflush also reports failures of earlier buffered writes, such as a full disk, so its result
// stands for the whole text; fwrite's count is not checked on its own.
bool writeOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0;
}

}  // namespace ovdb::cli
