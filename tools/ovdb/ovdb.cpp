// ovdb: makes, extends and lists address-book database files from the
// command line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ovdb.h"

namespace {

// Exit statuses.
const int EXIT_DONE = 0;
const int EXIT_FAILED = 1;
const int EXIT_USAGE = 2;

const char usageText[] =
    "Usage: ovdb COMMAND [ARGUMENTS]\n"
    "\n"
    "Makes, extends and lists the address-book database files that the birthday\n"
    "notifier OVNotify reads.\n"
    "\n"
    "Commands:\n"
    "  list [--tsv] FILE              the upcoming birthdays, soonest first\n"
    "  create FILE                    makes an empty database\n"
    "  add FILE NAME DATE [--notify]  appends a person\n"
    "\n"
    "Run 'ovdb COMMAND --help' for more about a command.\n"
    "\n"
    "Exit status: 0 done; 1 the database or an argument is wrong, or the file\n"
    "cannot be read or written; 2 bad usage.\n";

const char listUsageText[] =
    "Usage: ovdb list [--tsv] FILE\n"
    "\n"
    "Shows the birthday list of the database FILE exactly as the notifier builds\n"
    "it from today's date: everyone with a recorded birthday, soonest first, then\n"
    "by name whatever its case, then the older first. Each line tells how far off\n"
    "the birthday is (\"today\", \"tomorrow\", \"in N days\"), the date of birth\n"
    "(YYYY-MM-DD, years before AD 1 with a minus sign, ???? for an unknown year)\n"
    "and the name.\n"
    "\n"
    "  --tsv   one line per person for scripts, six fields separated by tabs:\n"
    "          days until the birthday, year (10004 when unknown), month, day,\n"
    "          notify (1 or 0), and the name as stored\n"
    "\n"
    "The file is only read.\n";

const char createUsageText[] =
    "Usage: ovdb create FILE\n"
    "\n"
    "Makes FILE an empty database (no records). An existing file is left alone\n"
    "and is an error.\n";

const char addUsageText[] =
    "Usage: ovdb add FILE NAME DATE [--notify]\n"
    "\n"
    "Appends a person to the database FILE: a record with NAME, the birthday DATE\n"
    "and, with --notify, the mark that has the notifier announce the birthday.\n"
    "\n"
    "  NAME   at most 67 bytes, stored as given\n"
    "  DATE   YYYY-MM-DD with the year as history counts it: -44-03-15 is 15 March\n"
    "         44 BC, there is no year 0, dates up to 2 September 1752 are Julian\n"
    "         and later ones Gregorian; or MM-DD when the year is unknown\n"
    "\n"
    "The new record follows the last counted one; every other byte of the file\n"
    "stays as it was. The file is replaced in one step: a failed write leaves it\n"
    "as it was. A database holds at most 1024 records.\n"
    "\n"
    "Put -- before a NAME that starts with a minus sign.\n";

int usageError(const std::string& message, const char* command) {
    std::fprintf(stderr, "ovdb: %s\nTry 'ovdb %s--help'.\n", message.c_str(), command);
    return EXIT_USAGE;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "ovdb: %s\n", message.c_str());
    return EXIT_FAILED;
}

// The arguments of a command: its positional arguments and the options it
// knows; anything else that starts with a minus sign before "--" is an
// unknown option. A lone "-" and negative dates count as positional.
struct Arguments {
    std::vector<std::string> positional;
    std::vector<std::string> options;
    std::string unknown;
    bool help = false;
};

bool looksLikeOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

Arguments parseArguments(int argc, char** argv, int first, const std::vector<std::string>& known) {
    Arguments args;
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            args.help = true;
        } else if (!optionsEnded && looksLikeOption(arg)) {
            bool found = false;
            for (const std::string& k : known)
                found = found || k == arg;
            if (found) {
                args.options.push_back(arg);
            } else if (args.unknown.empty()) {
                args.unknown = arg;
            }
        } else {
            args.positional.push_back(arg);
        }
    }
    return args;
}

bool hasOption(const Arguments& args, const char* option) {
    for (const std::string& o : args.options) {
        if (o == option) return true;
    }
    return false;
}

int runList(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--tsv"});
    if (args.help) {
        std::fputs(listUsageText, stdout);
        return EXIT_DONE;
    }
    if (!args.unknown.empty()) return usageError("unknown option '" + args.unknown + "'", "list ");
    if (args.positional.size() != 1) return usageError("list takes one FILE", "list ");
    const std::string& path = args.positional[0];
    const bool tsv = hasOption(args, "--tsv");
    std::string out, error;
    if (!ovdb::listDatabase(path, tsv, &out, &error)) return failure(path + ": " + error);
    if (out.empty() && !tsv) out = "No one in the database has a recorded birthday.\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) return failure(std::string("cannot write the list: ") + std::strerror(errno));
    return EXIT_DONE;
}

int runCreate(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {});
    if (args.help) {
        std::fputs(createUsageText, stdout);
        return EXIT_DONE;
    }
    if (!args.unknown.empty()) return usageError("unknown option '" + args.unknown + "'", "create ");
    if (args.positional.size() != 1) return usageError("create takes one FILE", "create ");
    const std::string& path = args.positional[0];
    std::string error;
    if (!ovdb::createDatabase(path, &error)) return failure(path + ": " + error);
    return EXIT_DONE;
}

int runAdd(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {"--notify"});
    if (args.help) {
        std::fputs(addUsageText, stdout);
        return EXIT_DONE;
    }
    if (!args.unknown.empty()) return usageError("unknown option '" + args.unknown + "'", "add ");
    if (args.positional.size() != 3) return usageError("add takes FILE, NAME and DATE", "add ");
    const std::string& path = args.positional[0];
    const std::string& name = args.positional[1];
    std::string error;
    ovdb::ParsedDate date;
    if (!ovdb::checkName(name, &error)) return failure(error);
    if (!ovdb::parseDate(args.positional[2], &date, &error)) return failure(error);
    if (!ovdb::addPerson(path, name, date, hasOption(args, "--notify"), &error)) return failure(path + ": " + error);
    return EXIT_DONE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usageError("no command given", "");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usageText, stdout);
        return EXIT_DONE;
    }
    if (command == "list") return runList(argc, argv);
    if (command == "create") return runCreate(argc, argv);
    if (command == "add") return runAdd(argc, argv);
    return usageError("unknown command '" + command + "'", "");
}
