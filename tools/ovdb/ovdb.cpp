// ovdb: keeps address-book database files from the command line: makes,
// lists and edits them, imports birthdays from contacts files, exports them
// to calendars and has the notifier start at login.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ovdb.h"
#include "ovdb_cli.h"
#include "ovversion.h"

namespace {

using namespace ovdb::cli;

// Runs the ovdb command line: main picks a run function by the command word in argv[1], and each
// one parses the remaining arguments, answers --help with its usage text, turns a usage problem
// into usageError, and puts the user's own list in front when FILE was left out
// (ownListWhenLeftOut). It then makes one call into the ovdb library and reports through failure,
// said or writeOut. Every change command ends in said, which prints "FILE: what" and takes its
// exit status from changed. All paths shown to the user pass through escapeText first.
const char usageText[] =
    "Usage: ovdb COMMAND [ARGUMENTS]\n"
    "\n"
    "Keeps the address-book databases whose birthdays the notifier OVNotify\n"
    "shows: makes, lists and edits them, imports birthdays from contacts files,\n"
    "keeps them in step with your contacts server, exports them to calendars\n"
    "and starts the notifier when you log in.\n"
    "\n"
    "Commands:\n"
    "  list [--tsv] [FILE]                 the upcoming birthdays, soonest first\n"
    "  create [FILE]                       makes an empty database\n"
    "  add [FILE] NAME DATE [--notify]     adds a person\n"
    "  add [FILE] NAME --no-year MM-DD [--notify]\n"
    "  remove [FILE] NAME [--born DATE]    removes a person\n"
    "  set [FILE] NAME [--born DATE] [--name NEW] [--date YYYY-MM-DD | --no-year MM-DD]\n"
    "                [--notify | --no-notify]  changes a person\n"
    "  import [FILE] SOURCE... [--notify]  adds the birthdays of vCard and CSV files\n"
    "  sync FILE SOURCE [OPTIONS]          keeps FILE in step with a CardDAV address\n"
    "                                      book, a vCard folder or a vCard file\n"
    "  export [FILE] OUT.ics               writes the birthdays as an iCalendar file\n"
    "  autostart [FILE]                    starts the notifier on FILE at login\n"
    "  autostart --off                     no longer starts it\n"
    "\n"
    "Without FILE, a command works on your own birthday list,\n"
    "${XDG_DATA_HOME:-$HOME/.local/share}/orvendel/birthdays.ov: the list the\n"
    "notifier shows when it is started without a file. It is made, empty, the\n"
    "first time. An import leaves FILE out when its first SOURCE is - or ends\n"
    "in .vcf, .vcard, .csv or .tsv; a first argument that ends in .ov is always\n"
    "a FILE.\n"
    "\n"
    "From a contacts export to the notifier:\n"
    "  ovdb import ~/contacts.vcf --notify\n"
    "  ovdb set \"ada example\" --no-notify\n"
    "  ovdb list\n"
    "  ovdb autostart\n"
    "\n"
    "Kept in step with your contacts every hour, from a Nextcloud server (the\n"
    "password in ~/.netrc) or from the folder that vdirsyncer keeps:\n"
    "  ovdb sync ~/birthdays.ov --every 1h \\\n"
    "  https://ada@cloud.example.org/remote.php/dav/addressbooks/users/ada/contacts/\n"
    "  ovdb sync ~/birthdays.ov ~/.local/share/vdirsyncer/contacts/default --every 1h\n"
    "\n"
    "Names are matched whatever the case of their letters (FRANÇOISE finds\n"
    "Françoise); where no name matches, ovdb lists the close ones (the same\n"
    "without accents, or begun by what you typed). Where several people share a\n"
    "name, --born tells them apart. A change says in one line what it did.\n"
    "A date is YYYY-MM-DD, with a year from -4713 (4713 BC) to 2999 (calendar\n"
    "files hold no day after 3000-12-31), or MM-DD when the year is unknown. A\n"
    "name holds at least one character other than a blank.\n"
    "\n"
    "Every change is one step: ovdb locks FILE, reads it again, writes the new\n"
    "database into a temporary file beside it, flushes it to disk and renames it\n"
    "over FILE. Changes made at the same time wait for each other, and a failure\n"
    "leaves FILE as it was. The new file keeps FILE's permissions; a symbolic\n"
    "link stays a link to the changed file. A FILE with hard links is replaced\n"
    "under the name given only: its other names keep the old file (ovdb says\n"
    "so). A read-only FILE is left alone: make it writable (chmod u+w FILE) to\n"
    "change it. Bytes after the last person in FILE are kept as they are.\n"
    "\n"
    "Run 'ovdb COMMAND --help' for more about a command, 'ovdb --version' for the\n"
    "version.\n"
    "\n"
    "Exit status: 0 done; 1 the database, a contacts file, a source or an\n"
    "argument is wrong, a file cannot be read or written, or a server fails\n"
    "(nothing was changed); 2 bad usage.\n";

const char listUsageText[] =
    "Usage: ovdb list [--tsv] [FILE]\n"
    "\n"
    "Shows the birthday list of the database FILE exactly as the notifier builds\n"
    "it from today's date: everyone with a recorded birthday, soonest first, then\n"
    "by name whatever its case, then the older first. Someone born on 29 February\n"
    "has their birthday on 1 March in a common year. Each line tells how far off\n"
    "the birthday is (\"today\", \"tomorrow\", \"in N days\"), the date of birth\n"
    "(YYYY-MM-DD, years before AD 1 with a minus sign, ???? for an unknown year),\n"
    "a * for the people marked to be announced, and the name. Without FILE, your\n"
    "own birthday list.\n"
    "\n"
    "  --tsv   one line per person for scripts, six fields separated by tabs:\n"
    "          days until the birthday, year (10004 when unknown), month, day,\n"
    "          notify (1 or 0), and the name\n"
    "\n"
    "Names are shown with escapes in both forms, so that each person takes one\n"
    "line and nothing in a name acts on the terminal:\n"
    "  \\\\      a backslash\n"
    "  \\t      a tab\n"
    "  \\n      a line feed\n"
    "  \\r      a carriage return\n"
    "  \\xHH    any other control character, and a byte that is not UTF-8, as\n"
    "          two hexadecimal digits (\\x1B is the escape character)\n"
    "  \\u00HH  a control character from U+0080 to U+009F\n"
    "  \\u202E  a bidirectional control, which would turn the text after it\n"
    "          around (U+202A to U+202E, U+2066 to U+2069)\n"
    "File names in messages are shown with the same escapes.\n"
    "\n"
    "Only the header and the counted people are read, so any file is listed in\n"
    "little memory. FILE must be a regular file. It is only read.\n";

const char createUsageText[] =
    "Usage: ovdb create [FILE]\n"
    "\n"
    "Makes FILE an empty database (no records). An existing file is left alone\n"
    "and is an error. Without FILE, your own birthday list.\n";

// Not printed on its own: runAdd hands it to printf as the argument for the %s in addUsageText, so
// the DATE lines sit between NAME and --no-year.
const char dateHelp[] =
    "  DATE   YYYY-MM-DD with the year as history counts it: -44-03-15 is 15 March\n"
    "         44 BC, there is no year 0, dates up to 2 September 1752 are Julian\n"
    "         and later ones Gregorian, years go from -4713 to 2999 (calendar\n"
    "         files hold no later ones); or MM-DD when the year is unknown\n";

// Used as a printf format in runAdd, so %s must stay its only conversion and any literal percent
// sign added to this text must be written %%.
const char addUsageText[] =
    "Usage: ovdb add [FILE] NAME DATE [--notify]\n"
    "       ovdb add [FILE] NAME --no-year MM-DD [--notify]\n"
    "\n"
    "Adds a person to the database FILE: a record with NAME, the birthday and,\n"
    "with --notify, the mark that has the notifier announce the birthday. Without\n"
    "FILE, your own birthday list.\n"
    "\n"
    "  NAME            at most 67 bytes, stored as given\n"
    "%s"
    "  --no-year MM-DD the birthday of someone whose birth year is unknown\n"
    "\n"
    "The new record follows the last one; every other byte of the file stays as\n"
    "it was. Someone already in FILE with the same name and birthday is not\n"
    "added twice. A database holds at most 1024 records.\n"
    "\n"
    "Put -- before a NAME that starts with a minus sign.\n";

const char removeUsageText[] =
    "Usage: ovdb remove [FILE] NAME [--born DATE]\n"
    "\n"
    "Removes the person named NAME from the database FILE (without FILE, your\n"
    "own birthday list). Names are matched whatever the case of their letters.\n"
    "When no one or more than one person has the name, nothing is removed, and\n"
    "ovdb lists the people of that name, or the close names.\n"
    "\n"
    "  --born DATE   only the person with this birthday: YYYY-MM-DD, or MM-DD\n"
    "                when the year is unknown\n";

const char setUsageText[] =
    "Usage: ovdb set [FILE] NAME [--born DATE] [--name NEW]\n"
    "                [--date YYYY-MM-DD | --no-year MM-DD] [--notify | --no-notify]\n"
    "\n"
    "Changes the person named NAME in the database FILE (without FILE, your own\n"
    "birthday list). Names are matched whatever the case of their letters; when\n"
    "no one or more than one person has the name, nothing changes, and ovdb\n"
    "lists the people of that name, or the close names.\n"
    "\n"
    "  --born DATE        only the person with this birthday: YYYY-MM-DD, or MM-DD\n"
    "                     when the year is unknown\n"
    "  --name NEW         the new name, at most 67 bytes\n"
    "  --date YYYY-MM-DD  the new birthday\n"
    "  --no-year MM-DD    the new birthday, with the year unknown\n"
    "  --notify           mark the person: the notifier announces the birthday\n"
    "  --no-notify        clear the mark\n"
    "\n"
    "Every other byte of the record stays as it was.\n";

const char importUsageText[] =
    "Usage: ovdb import [FILE] SOURCE... [--notify]\n"
    "\n"
    "Adds the people of the contacts files SOURCE to the database FILE, as every\n"
    "contacts program exports them (- reads standard input), and prints a line\n"
    "for each contact, \"added\" or \"skipped\" with the reason, then for each file\n"
    "what it passed over or read in a way of its own, then the counts. Files are\n"
    "UTF-8 (with or without a byte order mark) or UTF-16 (with one); text that is\n"
    "not UTF-8 is read as Windows-1252.\n"
    "\n"
    "  vCard 2.1, 3.0 and 4.0 (.vcf): the name from FN, or else from N; the\n"
    "        birthday from BDAY: 1990-05-21 or 19900521 (a time after it does\n"
    "        not matter), --0521 or --05-21 without a year. vCard 2.1's\n"
    "        QUOTED-PRINTABLE and CHARSET (UTF-8, ISO-8859-1, Windows-1252) are\n"
    "        read. Lines that are no well-formed property (such as a phone\n"
    "        maker's OPPO_RECENT_CALL:NULL) and text outside the cards are\n"
    "        passed over.\n"
    "  CSV   with a header row, fields separated by commas, semicolons or tabs:\n"
    "        a name column (\"Name\", \"Full Name\", \"Display Name\", or \"First\n"
    "        Name\", \"Middle Name\" and \"Last Name\") and a \"Birthday\" column,\n"
    "        or Thunderbird's \"Birth Year\", \"Birth Month\" and \"Birth Day\";\n"
    "        in German and French too. Birthdays as YYYY-MM-DD, --MM-DD without\n"
    "        a year, or as a locale writes dates (4/23/1980, 23.04.1980); where\n"
    "        day and month could be either way round, the file's other dates\n"
    "        decide, else your locale's date order, and a line says which.\n"
    "\n"
    "A name longer than 67 bytes is shortened and ends in an ellipsis. Skipped\n"
    "are contacts without a birthday or a name, names holding control\n"
    "characters, and people already in FILE (or met before in the import) with\n"
    "the same name and birthday.\n"
    "\n"
    "  --notify   marks everyone added: the notifier announces their birthdays\n"
    "             (without it, 'ovdb set FILE NAME --notify' marks one)\n"
    "\n"
    "Without FILE (the first SOURCE is - or ends in .vcf, .vcard, .csv or .tsv),\n"
    "the people go into your own birthday list.\n"
    "\n"
    "The import is one change: when a SOURCE cannot be read, is no contacts\n"
    "file, holds no contacts or none that can be read, or the new people would\n"
    "not fit into FILE (a database holds 1024), nothing is added.\n";

const char exportUsageText[] =
    "Usage: ovdb export [FILE] OUT.ics\n"
    "\n"
    "Writes the birthdays of the database FILE as an iCalendar file (RFC 5545)\n"
    "that calendar programs import: one yearly all-day event per person, named\n"
    "after the person, not busy. Someone born on 29 February has the birthday\n"
    "that the list gives them, 1 March in a common year, as two events that\n"
    "every calendar program reads: 29 February of the leap years, and 1 March\n"
    "with the leap years of the next 100 years left out. An event starts on the\n"
    "date of birth; when the birth year is unknown (or before 1753, when the\n"
    "Gregorian calendar began here, or after 2999, which calendar files do not\n"
    "hold) it starts on the birthday in 1900. A name of blanks is written\n"
    "\"(no name)\". A person whose event libical would not read back is left\n"
    "out, with a line naming them; the others are written. Each event's UID\n"
    "comes from the name and the birthday, so importing a later export again\n"
    "updates the events. OUT.ics is created or replaced in one step; a symbolic\n"
    "link named OUT.ics is itself replaced, never the file it points to, and a\n"
    "database is never replaced by a calendar. Without FILE, your own birthday\n"
    "list.\n";

const char autostartUsageText[] =
    "Usage: ovdb autostart [FILE] [--force]\n"
    "       ovdb autostart --off [--force]\n"
    "\n"
    "Has the desktop start the notifier on the database FILE when you log in. It\n"
    "writes the autostart entry OVNotify.desktop into ~/.config/autostart (or\n"
    "$XDG_CONFIG_HOME/autostart), which runs the notifier OVNotify that stands\n"
    "beside this ovdb with --login and FILE as its one argument, whatever FILE's\n"
    "name holds; without FILE, on your own birthday list. --login has the\n"
    "notifier start minimized or hidden as its setup's Startup options say. FILE\n"
    "must be a database the notifier reads. The entry is the one the notifier's\n"
    "\"Start at login\" writes. Running it again replaces the entry; --off\n"
    "removes it. An OVNotify.desktop that neither ovdb nor the notifier wrote (by\n"
    "hand, or by another program) is neither replaced nor removed; --force\n"
    "replaces or removes it all the same.\n";

// FILE left out (the positional arguments one short of withFile): the
// user's own list goes first, made the first time, as the notifier makes it.
// A first argument that ends in .ov is a FILE all the same, with an argument
// missing after it.
bool ownListWhenLeftOut(Arguments* args, size_t withFile, std::string* error) {
    // withFile is the count of positional arguments when FILE is given. Only exactly one short
    // counts as FILE left out; any other count leaves args as they are, and the caller's own count
    // check reports it. Example: remove has withFile 2, so "ovdb remove Ada" (one positional) gets
    // the own list, while "ovdb remove a.ov Ada" (two) is untouched.
    if (args->positional.size() + 1 != withFile) return true;
    // Binding the const reference to a temporary extends its life to the end of the function, so
    // the empty case needs no named string; it occurs for list with no arguments (withFile 1).
    const std::string& first = args->positional.empty() ? std::string() : args->positional[0];
    // Requiring more than three bytes keeps a bare ".ov" from counting. Example: "ovdb add b.ov
    // Ada" has two of the three positionals add needs, but b.ov ends in .ov, so nothing is
    // inserted and add's count check reports the missing argument instead of storing b.ov as a
    // NAME.
    if (first.size() > 3 && first.compare(first.size() - 3, 3, ".ov") == 0) return true;
    std::string own;
    // The own list's path comes back in own; on failure error is already set, nothing is inserted
    // and the caller returns failure(error).
    if (!ovdb::makeOwnBirthdayList(&own, error)) return false;
    // It goes in front so that FILE is positional[0] in every caller, whether it was given or not.
    args->positional.insert(args->positional.begin(), own);
    return true;
}

// What a change did, in one line: "FILE: what".
int said(const std::string& path, const std::string& what, const ovdb::ChangeResult& result) {
    // Only the path is escaped here; what is printed as given, so callers build it from the record
    // texts in result.
    std::printf("%s: %s\n", ovdb::escapeText(path).c_str(), what.c_str());
    // The exit status is not fixed here: changed gets the path and the result and gives it.
    return changed(path, result);
}

int runList(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, 2, {{"--tsv", false}});
    if (args.help) return help(listUsageText);
    if (!usageProblem(args).empty()) return usageError(usageProblem(args), "list ");
    std::string error;
    // list needs one positional, so "ovdb list" and "ovdb list --tsv" both end up with the own
    // list.
    if (!ownListWhenLeftOut(&args, 1, &error)) return failure(error);
    if (args.positional.size() != 1) return usageError("list takes one FILE", "list ");
    const std::string& path = args.positional[0];
    const bool tsv = args.has("--tsv");
    std::string out;
    if (!ovdb::listDatabase(path, tsv, &out, &error)) return failure(ovdb::escapeText(path) + ": " + error);
    // Only the plain form gets a sentence for an empty list; with --tsv the output stays empty, so
    // a script reads zero lines rather than text it would take for a record.
    if (out.empty() && !tsv) out = "No one in the database has a recorded birthday.\n";
    // The message reads errno, so nothing that could change errno may come between the failed
    // write and this call.
    if (!writeOut(out)) return failure(std::string("cannot write the list: ") + std::strerror(errno));
    return exitDone;
}

int runCreate(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {});
    if (args.help) return help(createUsageText);
    if (!usageProblem(args).empty()) return usageError(usageProblem(args), "create ");
    if (args.positional.size() > 1) return usageError("create takes one FILE", "create ");
    // create cannot use ownListWhenLeftOut: with no positional it would insert the own list
    // unasked, and the existing-file check below would then not know which case it is in. An empty
    // path from ownBirthdayList is taken to mean there is no HOME.
    std::string path = args.positional.empty() ? ovdb::ownBirthdayList() : args.positional[0];
    std::string error;
    if (path.empty()) return failure("there is no home folder (HOME) to keep your birthday list in");
    // The own list's folder is made as the notifier makes it.
    if (args.positional.empty()) {
        std::error_code ec;
        // The usage text makes an existing file an error, while makeOwnBirthdayList is also what
        // ownListWhenLeftOut uses, where an existing own list is fine; so the check comes first.
        // The error_code overload keeps a failing stat from throwing; exists then gives false, and
        // makeOwnBirthdayList meets whatever is there.
        if (std::filesystem::exists(path, ec)) return failure(ovdb::escapeText(path) + ": the file already exists");
        if (!ovdb::makeOwnBirthdayList(&path, &error)) return failure(error);
    } else if (!ovdb::createDatabase(path, &error)) {
        return failure(ovdb::escapeText(path) + ": " + error);
    }
    // Printed for both branches; path holds the own list's path when no FILE was given.
    std::printf("%s: made, an empty database\n", ovdb::escapeText(path).c_str());
    return exitDone;
}

int runAdd(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, 2, {{"--notify", false}, {"--no-year", true}});
    if (args.help) {
        // Printed with printf here instead of help() because the text is a format that takes
        // dateHelp; it ends with exitDone just as help would.
        std::printf(addUsageText, dateHelp);
        return exitDone;
    }
    if (!usageProblem(args).empty()) return usageError(usageProblem(args), "add ");
    const bool noYear = args.has("--no-year");
    std::string error;
    // With --no-year the date is the option's value, so positionals are FILE and NAME (withFile
    // 2); otherwise FILE, NAME and DATE (3). Example: "ovdb add Ada 1990-05-21" has two
    // positionals, one short of three, so the own list is put in front.
    if (!ownListWhenLeftOut(&args, noYear ? 2 : 3, &error)) return failure(error);
    if (args.positional.size() != (noYear ? 2u : 3u)) {
        return usageError(noYear ? "add with --no-year takes FILE and NAME" : "add takes FILE, NAME and DATE", "add ");
    }
    const std::string& path = args.positional[0];
    const std::string& name = args.positional[1];
    ovdb::ParsedDate date;
    // The name is checked before the date, so when both are wrong the name's problem is the one
    // reported.
    if (!ovdb::checkName(name, &error)) return failure(error);
    // A positional DATE is parsed with DateForm::Any, so it may be a full date or MM-DD. With
    // --no-year only the year-less form is taken, and any third positional would already have
    // failed the count check.
    if (!ovdb::parseDate(noYear ? args.value("--no-year") : args.positional[2], &date, &error,
                         noYear ? ovdb::DateForm::NoYear : ovdb::DateForm::Any)) {
        return failure(error);
    }
    ovdb::ChangeResult result;
    // result.after gives the new record's text for the line said prints.
    if (!ovdb::addPerson(path, name, date, args.has("--notify"), &result, &error)) return failure(ovdb::escapeText(path) + ": " + error);
    return said(path, "added " + result.after, result);
}

// FILE and NAME, and --born, of remove and set.
bool personQuery(const Arguments& args, ovdb::PersonQuery* query, std::string* error) {
    // Both callers check for exactly two positionals first, so index 1 is always NAME.
    query->name = args.positional[1];
    if (!args.has("--born")) return true;
    ovdb::ParsedDate born;
    // error is passed straight through, so a bad --born reports parseDate's own message.
    if (!ovdb::parseDate(args.value("--born"), &born, error)) return false;
    query->byBirthday = true;
    // Only the day number is kept, so a match is by the birthday's day number alone.
    query->birthday = born.dayNumber;
    return true;
}

int runRemove(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, 2, {{"--born", true}});
    if (args.help) return help(removeUsageText);
    if (!usageProblem(args).empty()) return usageError(usageProblem(args), "remove ");
    std::string error;
    if (!ownListWhenLeftOut(&args, 2, &error)) return failure(error);
    if (args.positional.size() != 2) return usageError("remove takes FILE and NAME", "remove ");
    const std::string& path = args.positional[0];
    ovdb::PersonQuery query;
    if (!personQuery(args, &query, &error)) return failure(error);
    ovdb::ChangeResult result;
    if (!ovdb::removePerson(path, query, &result, &error)) return failure(ovdb::escapeText(path) + ": " + error);
    // result.before describes the record as it was, since it no longer exists afterwards.
    return said(path, "removed " + result.before, result);
}

int runSet(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, 2,
                                    {{"--born", true},
                                           {"--name", true},
                                           {"--date", true},
                                           {"--no-year", true},
                                           {"--notify", false},
                                           {"--no-notify", false}});
    if (args.help) return help(setUsageText);
    if (!usageProblem(args).empty()) return usageError(usageProblem(args), "set ");
    std::string error;
    if (!ownListWhenLeftOut(&args, 2, &error)) return failure(error);
    if (args.positional.size() != 2) return usageError("set takes FILE and NAME", "set ");
    // Conflicting options are refused before any file is opened, with usage status rather than a
    // failure.
    if (args.has("--date") && args.has("--no-year")) return usageError("give --date or --no-year, not both", "set ");
    if (args.has("--notify") && args.has("--no-notify"))
        return usageError("give --notify or --no-notify, not both", "set ");
    // --born alone only selects someone and changes nothing, so it does not count here; "ovdb set
    // Ada --born 1990-05-21" is a usage error.
    if (!args.has("--name") && !args.has("--date") && !args.has("--no-year") && !args.has("--notify") &&
        !args.has("--no-notify")) {
        return usageError("set needs --name, --date, --no-year, --notify or --no-notify", "set ");
    }
    const std::string& path = args.positional[0];
    ovdb::PersonQuery query;
    ovdb::PersonChange change;
    if (!personQuery(args, &query, &error)) return failure(error);
    if (args.has("--name")) {
        change.setName = true;
        change.name = args.value("--name");
        if (!ovdb::checkName(change.name, &error)) return failure(error);
    }
    // --date is parsed with DateForm::WithYear, unlike add's Any, so a date without a year gets
    // into a record through --no-year only.
    if (args.has("--date") || args.has("--no-year")) {
        change.setDate = true;
        const bool noYear = args.has("--no-year");
        if (!ovdb::parseDate(args.value(noYear ? "--no-year" : "--date"), &change.date, &error,
                             noYear ? ovdb::DateForm::NoYear : ovdb::DateForm::WithYear)) {
            return failure(error);
        }
    }
    if (args.has("--notify") || args.has("--no-notify")) {
        change.setNotify = true;
        // Both flags together were refused above, so a lone --no-notify gives false here.
        change.notify = args.has("--notify");
    }
    ovdb::ChangeResult result;
    if (!ovdb::setPerson(path, query, change, &result, &error)) return failure(ovdb::escapeText(path) + ": " + error);
    // result.written is false when the change leaves the record as it was; the line says so, and
    // said still takes the exit status from changed.
    if (!result.written) return said(path, "nothing to change: " + result.before, result);
    return said(path, "changed " + result.before + "; now " + result.after, result);
}

// A name that only a contacts file has: standard input, or a contacts
// file's extension.
bool isContactsFileName(const std::string& name) {
    // "-" stands for standard input and has no extension to test.
    if (name == "-") return true;
    // std::filesystem takes the part after the last dot, so "x.tar.vcf" gives ".vcf", while a name
    // that is only a leading-dot file such as ".vcf" gives an empty extension and is not a
    // contacts file. Lower-casing lets "Contacts.VCF" count.
    std::string extension = std::filesystem::path(name).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".vcf" || extension == ".vcard" || extension == ".csv" || extension == ".tsv";
}

int runImport(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, 2, {{"--notify", false}});
    if (args.help) return help(importUsageText);
    if (!usageProblem(args).empty()) return usageError(usageProblem(args), "import ");
    std::string error;
    // withFile is one more than the current count, so ownListWhenLeftOut always sees FILE as left
    // out; the first argument has a contacts extension and so cannot end in .ov, and the own list
    // is put in front unless making it fails. Example: "ovdb import a.vcf b.csv" becomes own-list,
    // a.vcf, b.csv.
    if (!args.positional.empty() && isContactsFileName(args.positional[0]) &&
        !ownListWhenLeftOut(&args, args.positional.size() + 1, &error))
        return failure(error);
    // Reached when a FILE was given with no SOURCE, or when nothing at all was given.
    if (args.positional.size() < 2) return usageError("import takes FILE and at least one SOURCE", "import ");
    const std::string& path = args.positional[0];
    // Every positional after FILE is a SOURCE, in the order given.
    const std::vector<std::string> sources(args.positional.begin() + 1, args.positional.end());
    ovdb::ImportReport report;
    ovdb::ChangeResult result;
    // On failure nothing is printed but the escaped path and error: none of the per-contact lines,
    // notes or counts.
    if (!ovdb::importContacts(path, sources, &report, &result, &error, 1000, args.has("--notify"))) return failure(ovdb::escapeText(path) + ": " + error);
    std::string out;
    for (const std::string& line : report.lines)
        out += line + "\n";
    // The lines report.lines holds are printed one by one; linesLeftOut only counts the rest,
    // which get one closing line.
    if (report.linesLeftOut > 0) out += "... and " + std::to_string(report.linesLeftOut) + " more lines\n";
    for (const std::string& line : report.notes)
        out += line + "\n";
    // " and marked" shows only when --notify was given and someone was added. Example: 3 added, 1
    // skipped, with --notify gives "3 added and marked, 1 skipped."
    out += std::to_string(report.added) + " added" + (args.has("--notify") && report.added > 0 ? " and marked" : "") +
           ", " + std::to_string(report.skipped) + " skipped.\n";
    // changed's result is not used; once the import has succeeded, the exit status depends only on
    // writing the summary.
    changed(path, result);
    if (!writeOut(out)) return failure(std::string("cannot write the summary: ") + std::strerror(errno));
    return exitDone;
}

int runExport(int argc, char** argv) {
    Arguments args = parseArguments(argc, argv, 2, {});
    if (args.help) return help(exportUsageText);
    if (!usageProblem(args).empty()) return usageError(usageProblem(args), "export ");
    std::string error;
    if (!ownListWhenLeftOut(&args, 2, &error)) return failure(error);
    if (args.positional.size() != 2) return usageError("export takes FILE and OUT.ics", "export ");
    std::vector<std::string> skipped;
    // Unlike the other commands, the error is shown without the path in front, as exportCalendar
    // gives it; the people it left out come back in skipped.
    if (!ovdb::exportCalendar(args.positional[0], args.positional[1], &error, &skipped)) return failure(error);
    std::string out;
    for (const std::string& line : skipped)
        out += line + "\n";
    // out is empty when no one was left out, and is written all the same.
    if (!writeOut(out)) return failure(std::string("cannot write the summary: ") + std::strerror(errno));
    return exitDone;
}

int runAutostart(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv, 2, {{"--off", false}, {"--force", false}});
    if (args.help) return help(autostartUsageText);
    if (!usageProblem(args).empty()) return usageError(usageProblem(args), "autostart ");
    const bool off = args.has("--off");
    // --off takes no positional and the other form at most one.
    if (args.positional.size() > (off ? 0u : 1u)) {
        return usageError(off ? "autostart --off takes no FILE" : "autostart takes one FILE, or --off", "autostart ");
    }
    std::string error;
    if (off) {
        bool removed = false;
        // removed tells whether an entry was there to remove, which picks the wording printed
        // below.
        if (!ovdb::removeAutostart(args.has("--force"), &removed, &error))
            return failure(error + (ovdb::foreignAutostartEntry() ? " (--off --force removes it)" : ""));
        // Both formats hold one %s, so the same argument fits whichever one the flag picks.
        std::printf(removed ? "The notifier no longer starts at login (removed %s).\n"
                            : "The notifier was not started at login (there is no %s).\n",
                    ovdb::escapeText(ovdb::autostartEntryPath()).c_str());
        return exitDone;
    }
    // Without FILE the entry names no file: the notifier takes the own list.
    const std::string database = args.positional.empty() ? std::string() : args.positional[0];
    std::string entry;
    // The entry runs the notifier at the path notifierBesideThisProgram gives; entry receives the
    // path of the written entry for the message.
    if (!ovdb::writeAutostart(database, ovdb::notifierBesideThisProgram(), args.has("--force"), &entry, &error))
        return failure(error + (ovdb::foreignAutostartEntry() ? " (--force replaces it)" : ""));
    std::printf("The notifier starts on %s when you log in (%s).\n",
                database.empty() ? "your own birthday list" : ovdb::escapeText(database).c_str(),
                ovdb::escapeText(entry).c_str());
    return exitDone;
}

}  // namespace

int main(int argc, char** argv) {
    // With no command word there is no usage text to point to, hence the empty command prefix.
    if (argc < 2) return usageError("no command given", "");
    const std::string command = argv[1];
    // Help is tested before the commands, so "ovdb help" does not end up as an unknown command.
    if (command == "--help" || command == "-h" || command == "help") return help(usageText);
    if (command == "--version") return ovversion::printVersion("ovdb");
    if (command == "list") return runList(argc, argv);
    if (command == "create") return runCreate(argc, argv);
    if (command == "add") return runAdd(argc, argv);
    if (command == "remove") return runRemove(argc, argv);
    if (command == "set") return runSet(argc, argv);
    if (command == "import") return runImport(argc, argv);
    if (command == "sync") return runSync(argc, argv);
    if (command == "export") return runExport(argc, argv);
    if (command == "autostart") return runAutostart(argc, argv);
    // The command word comes straight from argv and may hold control characters, so it is escaped
    // before it is printed.
    return usageError("unknown command '" + ovdb::escapeText(command) + "'", "");
}
