// The ovdb program as a user runs it: help, errors, atomic writes that
// survive a failure or a kill, changes made at the same time, files read in
// bounded memory, the list under a faked clock, each command end to end, and
// its calendar imported into calendar programs.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os2dostest.h"
#include "ovdb.h"
#include "ovdb_fixture.h"

namespace {

using namespace ovdbtest;

using Result = ovtest::RunResult;

// Limits and settings for one run of ovdb; run turns them into ovtest::RunOptions.
struct RunOptions {
    // RLIM_INFINITY puts no limit on the size of the files the child writes.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // A write past the size limit raises SIGXFSZ, which kills the process; when the signal is
    // ignored the write fails with EFBIG instead, which ovdb reports as File too large.
    bool ignoreFileSizeSignal = false;
    std::string fakeTime;  // run under faketime at this time
};

// Runs the built ovdb as a separate process, so each test sees its exit status, standard output
// and standard error as a user would.
class OvdbCli : public DatabaseFolder {
  protected:
    // The command is faketime and its time when a time is given, then OVDB_PROGRAM and the
    // arguments, so the faked time reaches ovdb's clock.
    Result run(const std::vector<std::string>& args, const RunOptions& options = {}) {
        std::vector<std::string> argv;
        if (!options.fakeTime.empty()) argv = {"faketime", options.fakeTime};
        argv.push_back(OVDB_PROGRAM);
        argv.insert(argv.end(), args.begin(), args.end());
        ovtest::RunOptions run;
        run.fileSizeLimit = options.fileSizeLimit;
        run.ignoreFileSizeSignal = options.ignoreFileSizeSignal;
        if (!options.fakeTime.empty()) {
            // faketime preloads its library ahead of a sanitizer's runtime.
            const char* asan = getenv("ASAN_OPTIONS");
            // Appended after a colon to whatever ASAN_OPTIONS already holds, so options set by the
            // caller still apply.
            run.setEnv.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
        }
        return ovtest::runProgram(argv, run);
    }
    // Tests that need a faked time skip themselves when this is false, instead of failing.
    static bool haveFaketime() { return ovtest::haveProgram("faketime"); }
};

// Every help form must exit 0, begin standard output with its usage line and write nothing to
// standard error; "add x.ov --help" shows that help wins even after other arguments.
TEST_F(OvdbCli, HelpForTheToolAndEveryCommand) {
    struct {
        std::vector<std::string> args;
        const char* usage;
    } cases[] = {
        {{"--help"}, "Usage: ovdb COMMAND"},
        {{"-h"}, "Usage: ovdb COMMAND"},
        {{"list", "--help"}, "Usage: ovdb list"},
        {{"create", "--help"}, "Usage: ovdb create"},
        {{"add", "--help"}, "Usage: ovdb add"},
        {{"add", "x.ov", "--help"}, "Usage: ovdb add"},
        {{"remove", "--help"}, "Usage: ovdb remove"},
        {{"set", "--help"}, "Usage: ovdb set"},
        {{"import", "--help"}, "Usage: ovdb import"},
        {{"export", "--help"}, "Usage: ovdb export"},
        {{"autostart", "--help"}, "Usage: ovdb autostart"},
        {{"sync", "--help"}, "Usage: ovdb sync"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.usage;
        // rfind with a start of 0 only matches at the front, so this checks that the output begins
        // with the usage.
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // The overview names every command; list tells how names are escaped.
    const std::string overview = run({"--help"}).out;
    // Each command must appear on a line indented by two blanks and followed by a blank, as an
    // entry of the overview, not just anywhere in the text.
    for (const char* command : {"list", "create", "add", "remove", "set", "import", "sync", "export", "autostart"})
        EXPECT_NE(overview.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    const std::string list = run({"list", "--help"}).out;
    // The list help must show each escape indented by two blanks and followed by a blank.
    for (const char* escape : {"\\\\ ", "\\t ", "\\n ", "\\r ", "\\xHH ", "\\u00HH "})
        EXPECT_NE(list.find(std::string("  ") + escape), std::string::npos) << escape;
}

// Unknown commands, missing or extra arguments, misspelled or clashing options: each one is a
// usage error.
TEST_F(OvdbCli, BadUsage) {
    const std::vector<std::string> cases[] = {
        {},
        {"frobnicate"},
        {"list", "a.ov", "b.ov"},
        {"list", "--csv", "a.ov"},
        {"add", "a.ov", "Ann"},
        {"add", "a.ov", "Ann", "1990-01-01", "--notfy"},
        {"add", "a.ov", "Ann", "1990-01-01", "--no-year", "01-01"},
        {"add", "a.ov", "Ann", "--no-year"},
        {"remove", "a.ov"},
        {"remove", "a.ov", "Ann", "--born"},
        {"set", "a.ov", "Ann"},
        {"set", "a.ov", "Ann", "--date", "1990-01-01", "--no-year", "01-01"},
        {"set", "a.ov", "Ann", "--notify", "--no-notify"},
        {"set", "a.ov", "--name", "Bo"},
        {"import", "a.ov"},
        {"export", "a.ov"},
        {"autostart", "--off", "a.ov"},
    };
    for (const auto& args : cases) {
        const Result r = run(args);
        // Usage errors exit with 2, distinct from the 1 that ErrorsNameTheProblemAndChangeNothing
        // expects.
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.err.rfind("ovdb: ", 0), 0u) << r.err;
        // The message points to the help with a Try line.
        EXPECT_NE(r.err.find("Try 'ovdb "), std::string::npos) << r.err;
    }
    // The test folder stays empty: no usage error creates a file there.
    EXPECT_EQ(files(), std::vector<std::string>{});
}

// Each error: a non-zero status, one line that names the problem, and the
// file as it was.
TEST_F(OvdbCli, ErrorsNameTheProblemAndChangeNothing) {
    // A full database and a good one that holds only Ann are the files most cases start from.
    const Bytes full = fullDatabase();
    const Bytes good = databaseHeader(1) + databaseRecord("Ann", 2440588, 1, 'a');
    struct {
        const char* what;
        Bytes bytes;  // the file before; empty: no file
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {"list of a missing file", "", {"list", "db.ov"}, "db.ov: cannot open: No such file or directory"},
        {"list of a folder", "", {"list", "."}, "not a regular file (a folder)"},
        {"list of a file that is no database", "GIF89a....", {"list", "db.ov"}, "not a database"},
        {"list with count 1025", databaseHeader(1025), {"list", "db.ov"}, "record count 1025 is outside 0 to 1024"},
        {"list with a record missing",
         databaseHeader(2) + databaseRecord("A", 1, 0, 'x'),
         {"list", "--tsv", "db.ov"},
         "ends within record 2 of 2"},
        {"add to a missing file", "", {"add", "db.ov", "Ann", "1990-01-01"}, "cannot open"},
        {"add to a malformed file",
         Bytes("OV10\0\0\0\0\0\0\0\0", 12),
         {"add", "db.ov", "Ann", "1990-01-01"},
         "not a database"},
        {"add to a full database", full, {"add", "db.ov", "Ann", "1990-01-01"}, "full"},
        {"29 February of a common year", good, {"add", "db.ov", "Bo", "2023-02-29"}, "'2023-02-29' does not exist"},
        {"a day of the 1752 gap", good, {"add", "db.ov", "Bo", "1752-09-05"}, "'1752-09-05' does not exist"},
        {"year 0", good, {"add", "db.ov", "Bo", "0-03-01"}, "no year 0"},
        {"not a date", good, {"add", "db.ov", "Bo", "yesterday"}, "not YYYY-MM-DD or MM-DD"},
        {"name of 68 bytes", good, {"add", "db.ov", std::string(68, 'B'), "1990-01-01"}, "at most 67 fit"},
        {"a name of blanks", good, {"add", "db.ov", "   ", "2000-01-01"}, "the name holds nothing but blanks"},
        {"a year after 2999", good, {"add", "db.ov", "Ada Example", "3001-05-21"}, "years go from -4713 to 2999"},
        {"set a year after 2999", good, {"set", "db.ov", "Ann", "--date", "3000-01-01"}, "out of range"},
        {"create over a database", good, {"create", "db.ov"}, "db.ov: the file already exists"},
        {"create in a missing folder", "", {"create", "no/db.ov"}, "cannot create"},
        {"add someone there already", good, {"add", "db.ov", "ANN", "1970-01-01"}, "Ann, born 1970-01-01, is already"},
        {"add without a year, with a year", good, {"add", "db.ov", "Bo", "--no-year", "1990-01-01"}, "is not MM-DD"},
        {"remove no one", good, {"remove", "db.ov", "Bo"}, "no one named 'Bo' is in the file"},
        {"remove with a birthday that is not",
         good,
         {"remove", "db.ov", "Ann", "--born", "1990-01-01"},
         "no one named 'Ann' born 1990-01-01"},
        {"set a date without a year", good, {"set", "db.ov", "Ann", "--date", "05-21"}, "is not YYYY-MM-DD"},
        {"set a name with a line feed", good, {"set", "db.ov", "Ann", "--name", "A\nB"}, "control character"},
        {"import a missing source", good, {"import", "db.ov", "none.vcf"}, "cannot open"},
        {"import a database", good, {"import", "db.ov", "db.ov"}, "NUL byte"},
        {"export a missing database", "", {"export", "db.ov", "out.ics"}, "db.ov: cannot open"},
        {"export over the database", good, {"export", "db.ov", "db.ov"}, "db.ov: is a database, not a calendar"},
        {"autostart of no database", "GIF89a", {"autostart", "db.ov"}, "not a database"},
        {"list of the device of zeros", "", {"list", "/dev/zero"}, "/dev/zero: not a regular file (a device)"},
        // File names are escaped: no control reaches the terminal.
        {"list of a name with controls", "", {"list", "\x1B]0;owned\x07\x1B[2J.ov"}, "\\x1B]0;owned\\x07\\x1B[2J.ov: cannot"},
        {"export into a name with an override",
         good,
         {"export", "db.ov", "no\xE2\x80\xAEsci.ics/out.ics"},
         "no\\u202Esci.ics/out.ics: cannot create a temporary file in "},
    };
    // Each case starts from its own file, so one case's outcome cannot leak into the next.
    for (const auto& c : cases) {
        const std::string file = prepareFile(c.bytes);
        std::vector<std::string> args = c.args;
        // Relative arguments that name a database, a calendar, a contacts file or the current
        // folder are moved into the test folder, so "no/db.ov" becomes a missing subfolder there;
        // absolute ones such as /dev/zero stay as given.
        for (std::string& a : args) {
            if ((a.find(".ov") != std::string::npos || a == "." || a.find(".vcf") != std::string::npos ||
                 a.find(".ics") != std::string::npos) &&
                a[0] != '/')
                a = path(a);
        }
        const Result r = run(args);
        // Every failure here exits with 1.
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.rfind("ovdb: ", 0), 0u) << c.what << ": " << r.err;
        // Exactly one line feed: the whole error is a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        // Control characters in a file name must reach standard error escaped, so no raw BEL, ESC
        // or carriage return appears.
        EXPECT_EQ(r.err.find_first_of("\x07\x1B\r"), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find("\xE2\x80\xAE"), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        // The file is as prepareFile left it, or still missing, and no temporary file remains.
        expectUnchanged(file, c.bytes, c.what);
    }
}

// A write that fails, or a process killed in the middle of it, leaves the
// old file whole.
TEST_F(OvdbCli, FailedOrInterruptedWriteLeavesTheOldFile) {
    const std::string file = path("db.ov");
    // The explicit length 8 keeps the embedded NUL and the two bytes after it, which conversion
    // from a plain literal would drop at the NUL; three records and a tail follow the header.
    const Bytes before = databaseHeader(3, Bytes("OV100\0zz", 8)) + databaseRecord("Ann", 2440588, 1, 'a') +
                         databaseRecord("Bo", 2451545, 0, 'b') + databaseRecord("Cy", 2460370, 1, 'c') + "tail";
    writeFile(file, before);
    RunOptions limited;
    // Half a record over the old size: the new file, one record longer, cannot be written whole,
    // while the old file lies below the limit.
    limited.fileSizeLimit = before.size() + DB_RECORD_SIZE / 2;  // the new file cannot be written whole

    limited.ignoreFileSizeSignal = true;  // the write fails
    // The same add runs twice, first with the signal ignored, then with it delivered.
    Result r = run({"add", file, "Dag", "1990-06-01"}, limited);
    EXPECT_EQ(r.status, 1);
    // With the signal ignored the write fails, ovdb reports it, the old file stays and no
    // temporary file is left.
    EXPECT_NE(r.err.find("cannot write: File too large"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(files(), std::vector<std::string>{"db.ov"});

    limited.ignoreFileSizeSignal = false;  // the process is killed while writing
    r = run({"add", file, "Dag", "1990-06-01"}, limited);
    // This time SIGXFSZ kills ovdb in the middle of the write, and the old file is still whole.
    EXPECT_EQ(r.signal, SIGXFSZ);
    EXPECT_EQ(readFile(file), before);

    // The killed write left its temporary file. Once a minute old (its
    // writer is gone, it holds no lock on it), the next change in the
    // folder removes it, and an earlier version's left over for a day too.
    const std::vector<std::string> left = files();
    // The killed run left exactly one temporary file beside db.ov.
    ASSERT_EQ(left.size(), 2u);
    // Another leftover beside db.ov, standing for one from an earlier ovdb.
    writeFile(path(".db.ov.Q1w2E3"), "left by an earlier ovdb");
    // Backdates both leftovers, the killed run's by a minute and the other by two days, the ages
    // at which the next change may remove them.
    for (const std::string& name : {left[0] == "db.ov" ? left[1] : left[0], std::string(".db.ov.Q1w2E3")}) {
        const time_t ago = std::time(nullptr) - (name == ".db.ov.Q1w2E3" ? 2 * 24 * 3600 : 60);
        // utimensat takes the access time first and the modification time second; both are set to
        // ago, and flag 0 follows symbolic links.
        const struct timespec times[2] = {{ago, 0}, {ago, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0) << name;
    }

    // Without the limit the same command succeeds and keeps every old byte.
    r = run({"add", file, "Dag", "1990-06-01", "--notify"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The change removed both leftovers: only db.ov remains.
    EXPECT_EQ(files(), std::vector<std::string>{"db.ov"});
    const Bytes after = readFile(file);
    ASSERT_EQ(after.size(), before.size() + DB_RECORD_SIZE);
    // Bytes 0 to 7 keep what they held, including the two bytes after the NUL; bytes 8 to 11 hold
    // the count, now 4 in little-endian order; the three old records follow unchanged from offset
    // 12.
    EXPECT_EQ(after.substr(0, 8), before.substr(0, 8));
    EXPECT_EQ(after.substr(8, 4), le32(4));
    EXPECT_EQ(after.substr(12, 3 * DB_RECORD_SIZE), before.substr(12, 3 * DB_RECORD_SIZE));
    // The new record goes after the old three, and the tail after it.
    EXPECT_EQ(after.substr(12 + 4 * DB_RECORD_SIZE), "tail");
}

TEST_F(OvdbCli, WritesKeepPermissionsAndLinks) {
    const std::string file = path("db.ov");
    ASSERT_EQ(run({"create", file}).status, 0);
    // A mode set by hand, which the rewrite must carry over to the new file.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    std::filesystem::create_symlink(file, path("link.ov"));
    // The change is made through the symbolic link.
    ASSERT_EQ(run({"add", path("link.ov"), "Ann", "1990-01-01"}).status, 0);
    // The link is still a link, so the new file replaced its target and not the link itself.
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.ov")));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The target now holds the header and the one record.
    EXPECT_EQ(readFile(file).size(), static_cast<size_t>(DB_HEADER_SIZE + DB_RECORD_SIZE));
}

TEST_F(OvdbCli, ListUnderAFakedClockAndNeverWrites) {
    if (!haveFaketime()) GTEST_SKIP() << "faketime is not installed";
    const std::string file = path("db.ov");
    ASSERT_EQ(run({"create", file}).status, 0);
    ASSERT_EQ(run({"add", file, "Tobias Lindqvist", "1988-02-29", "--notify"}).status, 0);
    ASSERT_EQ(run({"add", file, "Margit Okafor", "02-28"}).status, 0);
    // "--" ends the options, so -Minus is taken as the name and -1-03-01 as a date in year -1, not
    // as options.
    ASSERT_EQ(run({"add", file, "--notify", "--", "-Minus", "-1-03-01"}).status, 0);
    const Bytes before = readFile(file);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The modification time before any list runs, compared to the nanosecond at the end.
    const auto modified = st.st_mtim;

    RunOptions at;
    // On 2023-02-28 Margit Okafor's 02-28 is 0 days away, and -Minus's 03-01 and Tobias
    // Lindqvist's 29 February are both 1 day away, since 2023 has no 29 February.
    at.fakeTime = "2023-02-28 12:00:00";
    Result r = run({"list", "--tsv", file}, at);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\t10004\t2\t28\t0\tMargit Okafor\n"
              "1\t-1\t3\t1\t1\t-Minus\n"
              "1\t1988\t2\t29\t1\tTobias Lindqvist\n");
    r = run({"list", file}, at);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "today     ?\?\?\?-02-28      Margit Okafor\n"
              "tomorrow  -0001-03-01  *  -Minus\n"
              "tomorrow  1988-02-29   *  Tobias Lindqvist\n");

    // In the leap year 2024 Tobias Lindqvist is 0 days away, and Margit Okafor 365, the days from
    // 2024-02-29 to 2025-02-28.
    at.fakeTime = "2024-02-29 08:00:00";
    r = run({"list", "--tsv", file}, at);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\t1988\t2\t29\t1\tTobias Lindqvist\n"
              "1\t-1\t3\t1\t1\t-Minus\n"
              "365\t10004\t2\t28\t0\tMargit Okafor\n");

    // Listing left the bytes, the time stamp and the folder as they were.
    EXPECT_EQ(readFile(file), before);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, modified.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, modified.tv_nsec);
    EXPECT_EQ(files(), std::vector<std::string>{"db.ov"});
}

TEST_F(OvdbCli, EmptyDatabaseListsNoOne) {
    const std::string file = path("db.ov");
    ASSERT_EQ(run({"create", file}).status, 0);
    // With no one in the file the tab-separated form prints nothing, while the plain form prints a
    // sentence.
    Result r = run({"list", "--tsv", file});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    r = run({"list", file});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "No one in the database has a recorded birthday.\n");
}

// The sample database that the build makes from sample-people.txt.
TEST_F(OvdbCli, SampleDatabase) {
    if (!haveFaketime()) GTEST_SKIP() << "faketime is not installed";
    RunOptions at;
    at.fakeTime = "2023-02-28 12:00:00";
    const Result r = run({"list", "--tsv", OVDB_SAMPLE}, at);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Bounds on the count of entries, not on the exact content of the sample.
    EXPECT_GE(lines.size(), 18u);
    EXPECT_LE(lines.size(), 24u);
    // Gives a line's index, or lines.size() when the line is missing, which the EXPECT_LT below
    // rejects.
    auto position = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(position("1\t1988\t2\t29\t1\tTobias Lindqvist"), lines.size()) << r.out;
    // Two entries named Lena Van Dijk differ only in case, year and mark and fall on the same day,
    // 82 days away; the one born in 1953 must come just before the one born in 1990.
    const auto older = position("82\t1953\t5\t21\t1\tLena Van Dijk");
    const auto younger = position("82\t1990\t5\t21\t0\tLena van Dijk");
    EXPECT_EQ(older + 1, younger) << r.out;
    // Some entry of the sample has no year.
    EXPECT_NE(r.out.find("\t10004\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t1\t"), std::string::npos) << r.out;
}

// Twenty adds at once keep all twenty people; then ten removes and ten
// changes at once each do their part.
TEST_F(OvdbCli, ChangesAtTheSameTimeLoseNothing) {
    const std::string file = path("db.ov");
    ASSERT_EQ(run({"create", file}).status, 0);
    // Starts each command on its own thread with std::async, so the ovdb processes run at the same
    // time, then waits for all and expects each to succeed; args is copied into each task.
    auto together = [&](const std::vector<std::vector<std::string>>& commands) {
        std::vector<std::future<Result>> running;
        for (const auto& args : commands)
            running.push_back(std::async(std::launch::async, [&, args] { return run(args); }));
        for (auto& r : running) {
            const Result result = r.get();
            EXPECT_EQ(result.status, 0) << result.err;
        }
    };
    std::vector<std::vector<std::string>> adds;
    for (int i = 0; i < 20; ++i)
        adds.push_back({"add", file, "Person " + std::to_string(i), "1990-01-" + std::to_string(10 + i)});
    together(adds);
    std::vector<std::vector<std::string>> edits;
    for (int i = 0; i < 20; ++i) {
        // Lowercase names still find the people, since the commands match names without regard to
        // case; even-numbered people are removed and odd-numbered ones marked, all at once.
        const std::string name = "person " + std::to_string(i);
        edits.push_back(i % 2 == 0 ? std::vector<std::string>{"remove", file, name}
                                   : std::vector<std::string>{"set", file, name, "--notify"});
    }
    together(edits);

    const Result r = run({"list", "--tsv", file});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> people;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        people.push_back(line.substr(line.find("\t1990\t") + 6));
    std::sort(people.begin(), people.end());
    std::vector<std::string> expected;
    // Only the ten odd-numbered people remain, each with January, the day 10 + i and mark 1;
    // Person 1, for one, gives "1\t11\t1\tPerson 1".
    for (int i = 1; i < 20; i += 2)
        expected.push_back("1\t" + std::to_string(10 + i) + "\t1\tPerson " + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(people, expected);
    // None of the forty runs left a temporary file.
    EXPECT_EQ(files(), std::vector<std::string>{"db.ov"});
}

// A full database followed by a gigabyte, a FIFO without a writer and the
// device of zeros: an answer or a clear error at once, in little memory.
// Changes copy what follows the records without holding it.
TEST_F(OvdbCli, BoundedMemory) {
    const Bytes full = fullDatabase();
    writeFile(path("full.ov"), full);
    writeFile(path("huge.ov"), full);
    // Extends the copy to 1 GiB with a hole, so the file is large without taking the disk space;
    // what follows the records reads as zeros.
    std::filesystem::resize_file(path("huge.ov"), 1ull << 30);  // sparse
    const Result small = run({"list", "--tsv", path("full.ov")});
    ASSERT_EQ(small.status, 0) << small.err;
    const Result huge = run({"list", "--tsv", path("huge.ov")});
    ASSERT_EQ(huge.status, 0) << huge.err;
    EXPECT_EQ(huge.out, small.out);
    // The huge file's peak memory may be at most 8 MiB above the small file's, so the gigabyte is
    // never held in memory.
    EXPECT_LT(huge.maxResidentKiB, small.maxResidentKiB + 8 * 1024);

    // A FIFO with no writer: opening it for reading would wait for one.
    ASSERT_EQ(mkfifo(path("fifo.ov").c_str(), 0600), 0);
    for (const std::string& file : {path("fifo.ov"), std::string("/dev/zero")}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"list", file}, {"add", file, "Ann", "1990-01-01"}}) {
            // timeout ends ovdb after 20 seconds, so a hang shows as a status and not as a stuck
            // test.
            std::vector<std::string> timed = {"timeout", "20", OVDB_PROGRAM};
            timed.insert(timed.end(), args.begin(), args.end());
            const Result r = ovtest::runProgram(timed);
            EXPECT_EQ(r.status, 1) << file;  // 124: still waiting after 20 s
            // Both commands refuse the file by its kind, before reading it.
            EXPECT_EQ(r.err, "ovdb: " + file + ": not a regular file (" + (file == "/dev/zero" ? "a device" : "a FIFO") +
                                 ")\n");
            EXPECT_LT(r.maxResidentKiB, small.maxResidentKiB + 8 * 1024);
        }
    }

    // 64 MB after the records: kept byte for byte through a change that
    // holds far less. (A program's peak counts what the test held when it
    // started it, so the test holds the bytes only while it writes and
    // compares them.)
    const std::string file = path("tail.ov");
    auto tail = [] {
        // 64 MiB of zeros with every 4093rd byte set to its index divided by 4093 (byte 8186 holds
        // 2), so bytes copied to the wrong place change the comparison.
        Bytes bytes(64 << 20, '\0');
        for (size_t i = 0; i < bytes.size(); i += 4093)
            bytes[i] = static_cast<char>(i / 4093);
        return bytes;
    };
    writeFile(file, databaseHeader(2) + databaseRecord("Ann", 2440588) + databaseRecord("Bo", 2440588) + tail());
    // The lowercase "ann" removes Ann, leaving Bo and the whole tail.
    const Result removed = run({"remove", file, "ann"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_LT(removed.maxResidentKiB, small.maxResidentKiB + 8 * 1024);
    // EXPECT_TRUE on == reports only the expression when it fails, not 64 MiB of bytes.
    EXPECT_TRUE(readFile(file) == databaseHeader(1) + databaseRecord("Bo", 2440588) + tail());

    // A contacts file of 64 MB, a photo of 32 MB and a hundred thousand
    // contacts without a birthday, is read through in as little.
    {
        // One contact with a birthday and a 32 MiB photo, built inside a block so the string is
        // freed before ovdb runs.
        std::string vcf =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Photo\r\nBDAY:--0101\r\nPHOTO;ENCODING=b:" + std::string(32 << 20, 'A') +
            "\r\nEND:VCARD\r\n";
        // Contacts with no birthday and a 200-byte note are appended until the text reaches 64
        // MiB.
        while (vcf.size() < (64u << 20))
            vcf +=
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No Birthday\r\nNOTE:" + std::string(200, 'n') + "\r\nEND:VCARD\r\n";
        writeFile(path("big.vcf"), vcf);
    }
    // The full database has no room even for the one new person, so the import fails.
    const Result imported = run({"import", path("full.ov"), path("big.vcf")});
    EXPECT_EQ(imported.status, 1);
    EXPECT_NE(imported.err.find("past the 1024 records"), std::string::npos) << imported.err;
    ASSERT_EQ(run({"create", path("empty.ov")}).status, 0);
    // Into an empty database the same file imports its one person.
    const Result read = run({"import", path("empty.ov"), path("big.vcf")});
    ASSERT_EQ(read.status, 0) << read.err;
    // On failure only the last 200 characters of the output are shown, where the summary stands.
    EXPECT_NE(read.out.find("\n1 added, "), std::string::npos) << read.out.substr(read.out.size() - 200);
    EXPECT_LT(read.maxResidentKiB, small.maxResidentKiB + 8 * 1024);
}

TEST_F(OvdbCli, SeveralPeopleOfOneName) {
    const std::string file = path("db.ov");
    ASSERT_EQ(run({"create", file}).status, 0);
    // Two people whose names differ only in case, on the same day, one with a year and one
    // without.
    ASSERT_EQ(run({"add", file, "Lena van Dijk", "1990-03-01"}).status, 0);
    ASSERT_EQ(run({"add", file, "Lena Van Dijk", "--no-year", "03-01", "--notify"}).status, 0);
    const Bytes before = readFile(file);
    Result r = run({"remove", file, "LENA VAN DIJK"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ovdb: " + file +
                         ": 2 people are named 'LENA VAN DIJK'; nothing changed. Choose one with --born DATE:\n"
                         "  1990-03-01  Lena van Dijk\n"
                         "  ?\?\?\?-03-01  Lena Van Dijk\n");
    EXPECT_EQ(readFile(file), before);
    // --born 03-01, given without a year, picks the second entry, which gets a new name.
    r = run({"set", file, "lena van dijk", "--born", "03-01", "--name", "Lena v. D."});
    ASSERT_EQ(r.status, 0) << r.err;
    // After the rename only Lena van Dijk matches this name.
    ASSERT_EQ(run({"remove", file, "Lena van Dijk"}).status, 0);
    r = run({"list", "--tsv", file});
    // Drops the days-until column, which depends on the run's date; what is left is the renamed
    // entry with no year (10004), 1 March and mark 1.
    EXPECT_EQ(r.out.substr(r.out.find('\t')), "\t10004\t3\t1\t1\tLena v. D.\n");
}

// A file with a second name keeps it, and ovdb says that the other name
// still has the old file.
TEST_F(OvdbCli, AHardLinkIsNamed) {
    const std::string file = path("db.ov");
    ASSERT_EQ(run({"create", file}).status, 0);
    // A second name for the same file.
    ASSERT_EQ(link(file.c_str(), path("copy.ov").c_str()), 0);
    const Result r = run({"add", file, "Ann", "1990-01-01"});
    EXPECT_EQ(r.status, 0);
    // The change succeeds with status 0 and a note on standard error.
    EXPECT_EQ(r.err, "ovdb: " + file +
                         ": note: the file had 2 names (hard links); only this one shows the change, the others keep "
                         "the old file\n");
    // copy.ov still holds what create wrote: a header with a count of 0.
    EXPECT_EQ(readFile(path("copy.ov")), databaseHeader(0, Bytes("OV100\0\0\0", 8)));
}

// From a contacts export to the calendar and the login, as a user goes.
TEST_F(OvdbCli, FromContactsToCalendarAndLogin) {
    const std::string file = path("birthdays.ov");
    ASSERT_EQ(run({"create", file}).status, 0);
    // Three sources in one import; the report keeps their order.
    Result r = run({"import", file, OVDB_FIXTURES "/thunderbird.vcf", OVDB_FIXTURES "/people.csv",
                    OVDB_FIXTURES "/android-vendor.vcf"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string tb = OVDB_FIXTURES "/thunderbird.vcf:", people = OVDB_FIXTURES "/people.csv:",
                      android = OVDB_FIXTURES "/android-vendor.vcf:";
    // Each line gives the source, the line where the contact starts and what happened to it; the
    // note on the unknown property follows, then the totals.
    EXPECT_EQ(r.out, tb + "1: added In\u00eas Carvalho, born 1999-02-27\n" + tb +
                         "9: added Helga Brandt, born ?\?\?\?-02-28\n" + people +
                         "2: added Lee, Ann, born 1990-01-01\n" + people + "3: added Bo Ek, born ?\?\?\?-12-24\n" +
                         people + "5: skipped Cy: the birthday '1990-02-30' does not exist\n" + people +
                         "6: skipped Dee: the row has 2 fields, the header 3\n" + android +
                         "1: added Chidi Okonkwo, born 1986-10-09\n" + android +
                         "9: added Eszter Varga, born ?\?\?\?-06-30\n" + android +
                         "16: skipped Plumber: no birthday\n" + android +
                         " ignored 3 lines of a property ovdb does not know: OPPO_RECENT_CALL\n"
                         "6 added, 3 skipped.\n");
    EXPECT_EQ(r.err, "");

    // Standard input is a source too.
    ovtest::RunOptions withInput;
    // A vCard 4.0 with bare line feeds on standard input, which the source name "-" stands for.
    withInput.input = "BEGIN:VCARD\nVERSION:4.0\nFN:Piped\nBDAY:--0704\nEND:VCARD\n";
    r = ovtest::runProgram({OVDB_PROGRAM, "import", file, "-"}, withInput);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "-:1: added Piped, born ?\?\?\?-07-04\n1 added, 0 skipped.\n");

    // A source none of whose contacts can be read fails the import.
    withInput.input =
        "BEGIN:VCARD\nVERSION:4.0\nFN:Odd\nBDAY:someday\nEND:VCARD\nBEGIN:VCARD\nVERSION:4.0\nFN:Bo\n"
        "BDAY:--0101\nEND:VCARD\n";
    // Thunderbird's contacts are already in the file; of the two piped contacts one has no
    // readable date and Bo can be read, so the import succeeds.
    r = ovtest::runProgram({OVDB_PROGRAM, "import", file, OVDB_FIXTURES "/thunderbird.vcf", "-"}, withInput);
    EXPECT_EQ(r.status, 0) << "one of two contacts can be read: " << r.err;
    withInput.input = "BEGIN:VCARD\nVERSION:4.0\nFN:Odd\nBDAY:someday\nEND:VCARD\n";
    const Bytes before = readFile(file);
    // With its only contact unreadable, the source fails the import and nothing is written.
    r = ovtest::runProgram({OVDB_PROGRAM, "import", file, "-"}, withInput);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ovdb: " + file +
                         ": -: its one contact cannot be read (line 1: the birthday 'someday' is not a date "
                         "(YYYY-MM-DD, YYYYMMDD or --MM-DD)); nothing was imported\n");

    r = run({"export", file, path("birthdays.ics")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string calendar = readFile(path("birthdays.ics"));
    EXPECT_EQ(calendar.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
    // As many carriage returns as line feeds, as when every line ends in CRLF.
    EXPECT_EQ(std::count(calendar.begin(), calendar.end(), '\n'), std::count(calendar.begin(), calendar.end(), '\r'));
    size_t events = 0;
    for (size_t at = calendar.find("BEGIN:VEVENT"); at != std::string::npos; at = calendar.find("BEGIN:VEVENT", at + 1))
        ++events;
    // 6 people from the first import, Piped and Bo make 8, one event each.
    EXPECT_EQ(events, 8u);

    // The entry starts the notifier that stands beside this ovdb.
    r = run({"autostart", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // The entry goes into the autostart folder of the test's configuration folder.
    const std::string entry = config + "/autostart/OVNotify.desktop";
    EXPECT_EQ(r.out, "The notifier starts on " + file + " when you log in (" + entry + ").\n");
    ovtest::expectValidDesktopEntry(entry);
    // The entry runs OVNOTIFY_PROGRAM with --login and the database's path.
    EXPECT_NE(readFile(entry).find("\nExec=" OVNOTIFY_PROGRAM " --login " + file + "\n"), std::string::npos) << readFile(entry);
    // --off takes no database and deletes the entry.
    r = run({"autostart", "--off"});
    EXPECT_EQ(r.out, "The notifier no longer starts at login (removed " + entry + ").\n");
    EXPECT_FALSE(std::filesystem::exists(entry));
}

// The calendar as calendar programs read it: imported into calcurse and
// khal (Debian's, each with its data in the test's own home), every person
// is there on the day the list gives, and on no other day, around 29
// February of common and leap years and at the turn of a year.
TEST_F(OvdbCli, CalendarProgramsShowEveryBirthdayOnItsDay) {
    // Skips unless both programs are installed.
    for (const char* program : {"calcurse", "khal"}) {
        if (!ovtest::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    }
    const std::string file = path("birthdays.ov"), calendar = path("birthdays.ics");
    ASSERT_EQ(run({"create", file}).status, 0);
    // Each row is a name and the date arguments of add: 29 February in 1988, without a year and in
    // 1700, the days around the end of February, and both ends of a year.
    const std::vector<std::vector<std::string>> people = {
        {"Leap 1988", "1988-02-29"},
        {"Leap, year unknown", "--no-year", "02-29"},
        {"Julian leap 1700", "1700-02-29"},
        {"28 February 2000", "2000-02-28"},
        {"1 March 1999", "1999-03-01"},
        {"New Year 1990", "1990-01-01"},
        {"Old Year, year unknown", "--no-year", "12-31"},
    };
    for (const auto& person : people) {
        std::vector<std::string> args = {"add", file};
        args.insert(args.end(), person.begin(), person.end());
        ASSERT_EQ(run(args).status, 0) << person[0];
    }
    Result r = run({"export", file, calendar});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string calcurseData = root + "/calcurse";
    std::filesystem::create_directories(calcurseData);
    // calcurse imports into its own data folder in the test's home; its output must report 0
    // skipped.
    r = ovtest::runProgram({"calcurse", "-D", calcurseData, "-i", calendar});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("0 skipped"), std::string::npos) << r.out;

    const std::string khalData = root + "/khal-calendar";
    std::filesystem::create_directories(khalData);
    // khal's one calendar is stored in khalData, with ISO dates and UTC, so the day arguments
    // below parse and no event moves with a time zone.
    writeFile(config + "/khal/config", "[calendars]\n[[birthdays]]\npath = " + khalData +
                                           "\n[locale]\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                                           "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                                           "timeformat = %H:%M\ndefault_timezone = UTC\nlocal_timezone = UTC\n");
    // --batch imports without asking questions.
    r = ovtest::runProgram({"khal", "import", "--batch", calendar});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // The names each program shows on a day, one a line, sorted.
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names)
            text += name + "\n";
        return text;
    };
    // calcurse prints a line for the day ending in ':' and starts each item with " * ", both
    // dropped; khal's lines are the titles alone.
    auto shown = [&](const std::vector<std::string>& argv, bool calcurse) {
        const Result listed = ovtest::runProgram(argv);
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::vector<std::string> names;
        std::istringstream in(listed.out);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || (calcurse && line.back() == ':')) continue;  // calcurse's line of the day
            names.push_back(calcurse && line.rfind(" * ", 0) == 0 ? line.substr(3) : line);
        }
        return sorted(names);
    };
    // Days around 29 February in common years (2023, 2031) and leap years (2024, 2028), and the
    // turn from 2025 to 2026.
    const int days[][3] = {
        {2023, 2, 28},  {2023, 3, 1}, {2024, 2, 28}, {2024, 2, 29}, {2024, 3, 1},
        {2025, 12, 31}, {2026, 1, 1}, {2028, 2, 29}, {2028, 3, 1},  {2031, 3, 1},
    };
    for (const auto& d : days) {
        char us[16], iso[16];
        // calcurse is given the day as MM/DD/YYYY, khal in the ISO form its config sets.
        std::snprintf(us, sizeof us, "%02d/%02d/%04d", d[1], d[2], d[0]);
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", d[0], d[1], d[2]);
        // The list's people of the day.
        os2SetClock(d[0], d[1], d[2], 12, 0);
        std::vector<BirthdayEntry> list;
        std::string error;
        ASSERT_TRUE(ovdb::readBirthdayList(file, &list, &error)) << error;
        os2ClearClock();
        std::vector<std::string> today;
        for (const BirthdayEntry& entry : list) {
            if (entry.daysUntil == 0) today.push_back(entry.name);
        }
        // -Q prints the items of the one day from --from, given by --days 1.
        EXPECT_EQ(shown({"calcurse", "-D", calcurseData, "-Q", "--from", us, "--days", "1"}, true), sorted(today))
            << "calcurse on " << iso;
        // Only titles, with an empty day format so no header line appears, for the one day iso.
        EXPECT_EQ(shown({"khal", "list", "--format", "{title}", "--day-format", "", iso, "1d"}, false), sorted(today))
            << "khal on " << iso;
    }
}

}  // namespace
