// `ovdb sync` on the command line: its usage, its options, and what it
// prints.

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ovdb_cli.h"
#include "sync.h"

namespace ovdb::cli {
namespace {

// help() gets this whole text before any other check; the usage errors in runSync restate its
// rules in short, so the accepted forms are kept in both places.
const char syncUsageText[] =
    "Usage: ovdb sync FILE SOURCE [--user NAME] [--password-command COMMAND]\n"
    "                 [--ca-file CERT] [--timeout SECONDS] [--every INTERVAL]\n"
    "       ovdb sync FILE [SOURCE] --every off\n"
    "       ovdb sync --list URL [--user NAME] [--password-command COMMAND]\n"
    "                 [--ca-file CERT]\n"
    "\n"
    "Keeps the database FILE in step with the contacts of SOURCE, which is one of\n"
    "  https://...  a CardDAV address book, or the URL of a server or of a user\n"
    "               (principal) that leads to one; http:// only for a server on\n"
    "               this machine\n"
    "  FOLDER       a folder of .vcf files, one contact each, as vdirsyncer and\n"
    "               khard keep it\n"
    "  FILE.vcf     a vCard file\n"
    "\n"
    "ovdb adds the contacts of SOURCE that have a birthday, changes the name and\n"
    "birthday of those it added when the contact changes, and removes them when\n"
    "the contact is deleted or loses its birthday, and prints a line for each\n"
    "change, then the counts. Marks ('ovdb set FILE NAME --notify') stay. People\n"
    "added by hand, imported or synced from another source are never touched: a\n"
    "contact with the same name and birthday as one of them is skipped. Someone\n"
    "that sync added and that you rename, give another birthday or remove is\n"
    "yours from then on; sync no longer follows that contact.\n"
    "\n"
    "From a CardDAV server ovdb fetches only what changed since the last sync:\n"
    "the address book's sync token tells what, or, where a server has none, its\n"
    "ctag and etags. Everything is fetched and checked before FILE changes, in one\n"
    "locked step. When anything fails (no network, a wrong password, an error of\n"
    "the server, an answer cut off or too large, a card that cannot be read),\n"
    "FILE stays as it was, and ovdb says in one line what failed. Two syncs of\n"
    "FILE from one SOURCE at once wait for each other. FILE must exist ('ovdb\n"
    "create FILE' makes an empty one).\n"
    "\n"
    "  --list              prints the address books that URL leads to, with their\n"
    "                      names, and syncs nothing\n"
    "  --user NAME         the user name; else the one in the URL\n"
    "                      (https://NAME@host/...), or the login in ~/.netrc\n"
    "  --password-command COMMAND\n"
    "                      runs COMMAND with /bin/sh and takes the first line it\n"
    "                      prints as the password, such as\n"
    "                      'secret-tool lookup service carddav user ada'\n"
    "  --ca-file CERT      trusts the certificate CERT (PEM) besides the system's:\n"
    "                      for a server with a certificate of its own\n"
    "  --timeout SECONDS   gives up on a server that does not answer for this long\n"
    "                      (default 60), or whose answer takes ten times as long\n"
    "  --every INTERVAL    syncs now and then installs a systemd user timer that\n"
    "                      syncs a minute after each login and every INTERVAL\n"
    "                      (such as 30min, 1h, 1d); 'journalctl --user -u\n"
    "                      \"ovdb-sync-*\"' shows what it did\n"
    "  --every off         removes the timer of FILE and SOURCE (of any SOURCE\n"
    "                      when none is given)\n"
    "\n"
    "The password comes from ~/.netrc (\"machine HOST login NAME password ...\"),\n"
    "from --password-command, or, when the server asks for one and there is a\n"
    "terminal, from a question there. ovdb never stores it, and never puts it on\n"
    "a command line or into a message. Server certificates are checked against\n"
    "the system's store. ovdb talks only to the server of the URL given; when it\n"
    "points to another, ovdb stops and names that URL, to give if you trust it.\n"
    "\n"
    "What sync took from each SOURCE is kept in ~/.local/state/orvendel/sync (or\n"
    "$XDG_STATE_HOME/orvendel/sync), one file per FILE and SOURCE.\n"
    "\n"
    "Examples:\n"
    "  ovdb sync ~/birthdays.ov \\\n"
    "    --password-command 'secret-tool lookup service nextcloud user ada' \\\n"
    "  https://ada@cloud.example.org/remote.php/dav/addressbooks/users/ada/contacts/\n"
    "  ovdb sync --list https://ada@cloud.example.org/remote.php/dav/\n"
    "  ovdb sync ~/birthdays.ov ~/.local/share/vdirsyncer/contacts/default\n"
    "  ovdb sync ~/birthdays.ov ~/.local/share/vdirsyncer/contacts/default --every 1h\n"
    "\n"
    "Exit status: 0 done; 1 failed (FILE is as it was); 2 bad usage.\n";

// readlink adds no NUL, so n sets the length, and one byte of the buffer is kept back; if the link
// cannot be read, the bare name ovdb is used instead. This is the program that writeSyncTimer is
// given.
std::string programFile() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("ovdb");
}

// Any text containing :// counts as a URL, whatever comes before it.
bool isUrl(const std::string& text) {
    return text.find("://") != std::string::npos;
}

// A file or folder by its absolute path, links resolved; a URL as it is.
std::string canonical(const std::string& place) {
    // A URL keeps its spelling, trailing slash included.
    if (isUrl(place)) return place;
    std::error_code ec;
    // absolute and weakly_canonical (which resolves links in the part that exists) make db.ov and
    // ./db.ov, typed in one folder, the same string. So --every off, run from elsewhere, passes
    // the FILE and SOURCE the timer was written with. On an error in ec the text is returned as
    // typed.
    const std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(place, ec), ec);
    return ec ? place : path.string();
}

void sayNote(const std::string& note) {
    // Flushed at once so that a note is not held back; runSync also hands this function to the
    // sync as options.note.
    std::fprintf(stderr, "ovdb: %s\n", note.c_str());
    std::fflush(stderr);
}

int listBooks(const Arguments& args, const SyncOptions& options) {
    // runSync allows one or two positional arguments with --list and the last one is taken, so in
    // ovdb sync FILE URL --list the FILE goes unused.
    const std::string& url = args.positional.back();
    if (!isUrl(url)) return usageError("--list takes the URL of a CardDAV server", "sync ");
    std::vector<AddressBook> books;
    bool asked = false;
    std::string error;
    if (!listAddressBooks(url, options, &books, &asked, &error)) return failure(error);
    std::string out;
    // One line per book: its URL, then its escaped name in parentheses when the server gave it
    // one.
    for (const AddressBook& book : books)
        out += book.url + (book.name.empty() ? std::string() : "  (" + escapeText(book.name) + ")") + "\n";
    // The loop added nothing for an empty list, so the message replaces an empty text.
    if (books.empty()) out = "The server has no address book for this user.\n";
    if (!writeOut(out)) return failure("cannot write the list");
    return EXIT_DONE;
}

int removeTimers(const Arguments& args) {
    const std::string database = canonical(args.positional[0]);
    // A missing SOURCE becomes the empty string, which stands for the timers of any source.
    const std::string source = args.positional.size() > 1 ? canonical(args.positional[1]) : "";
    std::vector<std::string> removed;
    std::string notes, error;
    if (!removeSyncTimers(database, source, &removed, &notes, &error)) return failure(error);
    std::string out;
    for (const std::string& unit : removed)
        out += "Removed the timer " + unit + ".timer and its service.\n";
    if (removed.empty())
        out = "No timer syncs " + escapeText(args.positional[0]) +
              (source.empty() ? "" : " from " + escapeText(source)) + ".\n";
    // Notes go to standard error before the summary, and only when removeSyncTimers gave some.
    if (!notes.empty()) sayNote("note: " + notes);
    if (!writeOut(out)) return failure("cannot write the summary");
    return EXIT_DONE;
}

}  // namespace

int runSync(int argc, char** argv) {
    // In the table --list is the one entry marked false, the only option that the usage text shows
    // without a value.
    const Arguments args = parseArguments(argc, argv, 2,
                                          {{"--list", false},
                                           {"--user", true},
                                           {"--password-command", true},
                                           {"--ca-file", true},
                                           {"--timeout", true},
                                           {"--every", true}});
    // Help wins, so --help with wrong arguments still prints only the usage.
    if (args.help) return help(syncUsageText);
    if (!usageProblem(args).empty()) return usageError(usageProblem(args), "sync ");
    const bool list = args.has("--list");
    const std::string every = args.has("--every") ? args.value("--every") : "";
    // Checked before off is looked at, so --list --every off is bad usage too.
    if (list && args.has("--every")) return usageError("give --list or --every, not both", "sync ");
    // off is taken before the interval check and runs no sync: FILE and an optional SOURCE only
    // name the timers to remove.
    if (every == "off") {
        if (args.positional.empty() || args.positional.size() > 2)
            return usageError("--every off takes FILE and, if you like, SOURCE", "sync ");
        return removeTimers(args);
    }
    // With --list one or two positional arguments are accepted, otherwise exactly two; ovdb sync
    // FILE on its own is bad usage.
    if (list ? args.positional.empty() || args.positional.size() > 2 : args.positional.size() != 2)
        return usageError(list ? "--list takes a URL" : "sync takes FILE and SOURCE", "sync ");
    // Checked before anything is synced, so a bad interval never comes after FILE has changed.
    if (!every.empty() && !isSyncInterval(every))
        return usageError("--every takes a time span such as 30min, 1h or 1d, or off", "sync ");

    SyncOptions options;
    // The options a timer's sync runs with, as given here.
    std::vector<std::string> timerOptions;
    if (args.has("--user")) {
        options.user = args.value("--user");
        // Options that were not given stay out, so the timer's sync falls back on the same
        // defaults; --list and --every are never recorded.
        timerOptions.insert(timerOptions.end(), {"--user", options.user});
    }
    if (args.has("--password-command")) {
        options.passwordCommand = args.value("--password-command");
        if (options.passwordCommand.empty()) return usageError("--password-command needs a command", "sync ");
        timerOptions.insert(timerOptions.end(), {"--password-command", options.passwordCommand});
    }
    if (args.has("--ca-file")) {
        // Stored absolute so that a timer's sync finds the file from any folder. An unreadable
        // file is a failure, not bad usage, and is named as typed.
        options.caFile = canonical(args.value("--ca-file"));
        if (::access(options.caFile.c_str(), R_OK) != 0)
            return failure(escapeText(args.value("--ca-file")) + ": cannot read the certificate");
        timerOptions.insert(timerOptions.end(), {"--ca-file", options.caFile});
    }
    if (args.has("--timeout")) {
        const std::string& text = args.value("--timeout");
        char* end = nullptr;
        // 90 passes; 90s stops strtol at s and is refused; 0 and 3601 are out of range; an
        // overflowing number comes back clamped and is out of range too. The timer gets the text,
        // not the number.
        const long seconds = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || seconds < 1 || seconds > 3600)
            return usageError("--timeout takes a number of seconds from 1 to 3600", "sync ");
        options.timeoutSeconds = seconds;
        timerOptions.insert(timerOptions.end(), {"--timeout", text});
    }
    // Set after the options, so the list and the sync both report their notes through sayNote.
    options.note = sayNote;
    if (list) return listBooks(args, options);

    const std::string& path = args.positional[0];
    const std::string& source = args.positional[1];
    SyncReport report;
    std::string error;
    // On failure, neither a summary nor a timer follows.
    if (!syncDatabase(path, source, options, &report, &error))
        return failure(escapeText(path) + ": nothing changed: " + error);
    std::string out;
    for (const std::string& line : report.lines)
        out += line + "\n";
    // With 2 added, 1 changed, 0 removed, 3 skipped, 1 contact that has a birthday, and
    // addressBook equal to SOURCE, this reads: 2 added, 1 changed, 0 removed, 3 skipped; the
    // source has 1 contact, 1 with a birthday. A book other than SOURCE, such as one a server URL
    // led to, is named by its URL.
    out += std::to_string(report.added) + " added, " + std::to_string(report.changed) + " changed, " +
           std::to_string(report.removed) + " removed, " + std::to_string(report.skipped) + " skipped; " +
           (report.addressBook.empty() || report.addressBook == source ? std::string("the source")
                                                                       : "the address book " + report.addressBook) +
           " has " + std::to_string(report.contacts) + (report.contacts == 1 ? " contact, " : " contacts, ") +
           std::to_string(report.withBirthday) + " with a birthday.\n";
    // Runs before the summary is written, so a failed write does not skip it.
    changed(path, report.result);
    if (!writeOut(out)) return failure("cannot write the summary");
    if (every.empty()) return EXIT_DONE;

    // The sync above has already run and stays; only the timer is refused.
    if (report.askedPassword) {
        return failure(
            "no timer was written: its syncs cannot ask for the password on a terminal; put the "
            "password into ~/.netrc, or give --password-command");
    }
    std::string unit, notes;
    // Everything the timer is given is absolute: this program's path, the canonical FILE and
    // SOURCE, and the recorded options.
    if (!writeSyncTimer(programFile(), canonical(path), canonical(source), timerOptions, every, &unit, &notes,
                        &error)) {
        return failure("no timer was written: " + error);
    }
    // every is printed as given, since isSyncInterval has accepted it.
    std::printf("Syncs %s from %s a minute after each login and every %s (the systemd user timer %s.timer).\n",
                escapeText(path).c_str(), escapeText(source).c_str(), every.c_str(), unit.c_str());
    if (!notes.empty()) sayNote("note: " + notes);
    // A failed flush of standard output makes the run a failure.
    return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
}

}  // namespace ovdb::cli
