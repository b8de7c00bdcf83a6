// os2prf: shows and edits the profile files of the platform layer.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ovversion.h"
#include "profile_store.h"
#include "profile_text.h"

namespace {

using os2profile::Profile;
using os2profile::UpdateResult;

// Exit statuses.
constexpr int exitDone = 0;
// Returned by list with APP, get and delete when the named application or key is absent; run's own
// argument errors use exitUsage instead.
constexpr int exitMissing = 1;
constexpr int exitUsage = 2;
constexpr int exitFailed = 3;

// Printed to stdout, with exit 0, by -h or --help; the escape rules it states are the ones the
// list output and the --escaped arguments follow.
const char usageText[] =
    "Usage: os2prf [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "Shows and edits the user profile, ${XDG_CONFIG_HOME:-$HOME/.config}/os2/OS2.INI.\n"
    "\n"
    "Commands:\n"
    "  list                the applications, one a line\n"
    "  list APP            the keys of APP with their values, one \"key = value\" a line\n"
    "  get APP KEY         the value of KEY in APP as it is stored, then a newline\n"
    "  set APP KEY VALUE   stores VALUE under KEY in APP (an empty VALUE stays empty)\n"
    "  delete APP [KEY]    deletes KEY from APP, or the whole application\n"
    "  path                the name of the profile file\n"
    "\n"
    "Options, before the command:\n"
    "  -s, --system        the system profile OS2SYS.INI beside it instead\n"
    "  -e, --escaped       APP, KEY and VALUE are given, and get prints the value,\n"
    "                      with the escapes that list shows\n"
    "  -n, --no-newline    get prints no newline after the value\n"
    "  -h, --help          this text\n"
    "      --version       the version\n"
    "\n"
    "list shows names and values escaped as in the file: %HH is the byte 0xHH, as in\n"
    "%0A (newline), %09 (tab), %00 (NUL), %20 (a space at either end), %25 (%),\n"
    "and in names %3D (=), %5B ([), %5D (]); a % not followed by two hexadecimal\n"
    "digits is itself.\n"
    "\n"
    "Exit status: 0 done; 1 no such application or key; 2 bad usage;\n"
    "3 the profile could not be read or written.\n";

// Filled by the leading options in run: system picks the profile path, escaped decodes the
// arguments and encodes get's output, newline adds the newline after get's value.
struct Options {
    bool system = false;
    bool escaped = false;
    bool newline = true;
};

// Writes the message and a pointer to --help on stderr, then returns exit status 2 for run to pass
// straight back to main.
int usageError(const std::string& message) {
    std::fprintf(stderr, "os2prf: %s\nTry 'os2prf --help'.\n", message.c_str());
    return exitUsage;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "os2prf: %s\n", message.c_str());
    return exitFailed;
}

int missing(const std::string& message) {
    std::fprintf(stderr, "os2prf: %s\n", message.c_str());
    return exitMissing;
}

// A name for messages: escaped, so control bytes never reach the terminal.
std::string shown(const std::string& name) {
    return "\"" + os2profile::escapeName(name) + "\"";
}

// An argument as the profile stores it: decoded when --escaped.
bool argument(const Options& options, const char* text, const char* what, bool isName, std::string& out,
              std::string& error) {
    // Checks run after decoding, so with -e the KEY "k%00" is refused even though its text holds
    // no NUL. Only APP and KEY are checked: a VALUE may be empty or decode to NUL bytes, so
    // "x%00y" is stored as the three bytes x, NUL, y.
    out = options.escaped ? os2profile::unescape(text) : std::string(text);
    if (isName && out.empty()) {
        error = std::string(what) + " must not be empty";
        return false;
    }
    if (isName && out.find('\0') != std::string::npos) {
        error = std::string(what) + " must not hold a NUL byte";
        return false;
    }
    return true;
}

// Uses fwrite with an explicit length rather than printf, so raw values holding NUL bytes reach
// stdout whole; true only when every byte was accepted.
bool writeOut(const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// Builds the whole output in memory first, so a load failure or a missing application writes
// nothing to stdout. The order of the lines is the order in which Profile iterates.
int list(const std::string& path, const std::vector<std::string>& names) {
    std::string error;
    auto profile = os2profile::loadProfile(path, &error);
    if (!profile) return failure(error);
    std::string out;
    if (names.empty()) {
        for (const auto& [app, keys] : *profile)
            out += os2profile::escapeName(app) + "\n";
    } else {
        auto app = profile->find(names[0]);
        if (app == profile->end()) return missing("no application " + shown(names[0]) + " in " + path);
        for (const auto& [key, value] : app->second) {
            out += os2profile::escapeName(key) + " =";
            // An empty value gives "key =" with no trailing space, as in "playNotify =".
            if (!value.empty()) out += " " + os2profile::escapeValue(value);
            out += "\n";
        }
    }
    return writeOut(out) ? exitDone : failure("cannot write the output");
}

// names holds exactly APP and KEY here, because run's command table only lets get through with two
// arguments.
int get(const Options& options, const std::string& path, const std::vector<std::string>& names) {
    std::string error;
    auto profile = os2profile::loadProfile(path, &error);
    if (!profile) return failure(error);
    auto app = profile->find(names[0]);
    if (app == profile->end()) return missing("no application " + shown(names[0]) + " in " + path);
    auto key = app->second.find(names[1]);
    if (key == app->second.end())
        return missing("no key " + shown(names[1]) + " in application " + shown(names[0]) + " in " + path);
    // Without -e the stored bytes go out unchanged, newlines and NULs included; with -e they take
    // the same %HH form that list shows.
    std::string out = options.escaped ? os2profile::escapeValue(key->second) : key->second;
    if (options.newline) out += "\n";
    return writeOut(out) ? exitDone : failure("cannot write the output");
}

// The callback tells updateProfile whether anything changed; storing a value that is already there
// returns false, which set still reports as exit 0, since only Failed is an error.
int set(const std::string& path, const std::string& app, const std::string& key, const std::string& value) {
    std::string error;
    auto result = os2profile::updateProfile(
        path,
        [&](Profile& profile) {
            // operator[] creates the application when it is absent, so set needs no separate check
            // for it.
            auto& keys = profile[app];
            auto stored = keys.find(key);
            if (stored != keys.end() && stored->second == value) return false;
            keys[key] = value;
            return true;
        },
        &error);
    return result == UpdateResult::Failed ? failure(error) : exitDone;
}

// appFound is written inside the callback so that, after an Unchanged result, the tool can say
// whether the application or the key was the missing one.
int remove(const std::string& path, const std::vector<std::string>& names) {
    std::string error;
    bool appFound = false;
    auto result = os2profile::updateProfile(
        path,
        [&](Profile& profile) {
            auto app = profile.find(names[0]);
            appFound = app != profile.end();
            if (!appFound) return false;
            if (names.size() == 1) {
                profile.erase(app);
                return true;
            }
            if (app->second.erase(names[1]) == 0) return false;
            // Removing an application's last key removes the application too, so list never shows
            // one with no keys.
            if (app->second.empty()) profile.erase(app);
            return true;
        },
        &error);
    if (result == UpdateResult::Failed) return failure(error);
    // Unchanged comes only from a callback that returned false, which here means the application
    // or the key was not found.
    if (result == UpdateResult::Unchanged) {
        if (!appFound) return missing("no application " + shown(names[0]) + " in " + path);
        return missing("no key " + shown(names[1]) + " in application " + shown(names[0]) + " in " + path);
    }
    return exitDone;
}

// Options must come before the command: parsing stops at the first argument not starting with '-',
// or just after "--". An empty argument starts with NUL and so ends the options.
int run(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string option = argv[i];
        if (option == "--") {
            ++i;
            break;
        }
        if (option == "-h" || option == "--help") {
            std::fputs(usageText, stdout);
            return exitDone;
        }
        // Like --help, --version returns at once and ignores everything after it.
        if (option == "--version") return ovversion::printVersion("os2prf") == 0 ? exitDone : exitFailed;
        if (option == "-s" || option == "--system") {
            options.system = true;
        } else if (option == "-e" || option == "--escaped") {
            options.escaped = true;
        } else if (option == "-n" || option == "--no-newline") {
            options.newline = false;
        } else {
            return usageError("unknown option " + option);
        }
    }
    if (i >= argc) return usageError("no command given");
    std::string command = argv[i++];
    std::vector<char*> args(argv + i, argv + argc);

    struct Command {
        const char* name;
        size_t least, most;
        const char* usage;
    };
    // least and most bound how many arguments may follow each command; with "set App key", 2 is
    // below least 3, so the usage line for set is printed.
    static const Command commands[] = {
        {"list", 0, 1, "list [APP]"},         {"get", 2, 2, "get APP KEY"}, {"set", 3, 3, "set APP KEY VALUE"},
        {"delete", 1, 2, "delete APP [KEY]"}, {"path", 0, 0, "path"},
    };
    const Command* found = nullptr;
    for (const Command& c : commands)
        if (command == c.name) found = &c;
    if (!found) return usageError("unknown command " + command);
    if (args.size() < found->least || args.size() > found->most)
        return usageError(std::string("usage: os2prf ") + found->usage);

    // Either path function leaves the path empty when there is no home folder, and the error has
    // been reported already, so nothing more is printed here.
    std::string path = options.system ? os2profile::systemProfilePath() : os2profile::userProfilePath();
    // Without a home folder the host unit has said why, once.
    if (path.empty()) return exitFailed;

    // APP and KEY, then VALUE for set.
    std::vector<std::string> names;
    std::string error;
    // Indexed by argument position: 0 is APP, 1 is KEY, 2 is VALUE. The command table allows at
    // most three arguments, so k stays inside this array, and k < 2 marks the names that must be
    // non-empty.
    static const char* const what[] = {"APP", "KEY", "VALUE"};
    for (size_t k = 0; k < args.size(); ++k) {
        std::string decoded;
        if (!argument(options, args[k], what[k], k < 2, decoded, error)) return usageError(error);
        names.push_back(std::move(decoded));
    }

    // path prints the file name without loading the profile, so it works even when the file does
    // not exist.
    if (command == "path") {
        std::printf("%s\n", path.c_str());
        return exitDone;
    }
    if (command == "list") return list(path, names);
    if (command == "get") return get(options, path, names);
    if (command == "set") return set(path, names[0], names[1], names[2]);
    // Every other command has been handled by now, so only delete reaches this line.
    return remove(path, names);
}

}  // namespace

int main(int argc, char** argv) {
    int status = run(argc, argv);
    // Output can sit in stdout's buffer until here, so a failed flush turns a success into exit 3;
    // any earlier error status is kept as it was.
    if (std::fflush(stdout) != 0 && status == exitDone) status = failure("cannot write the output");
    return status;
}
