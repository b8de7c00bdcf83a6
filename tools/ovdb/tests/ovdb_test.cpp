// The ovdb program as a user runs it: help, errors, atomic writes that
// survive a failure or a kill, and the list under a faked clock.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ovdb_fixture.h"

namespace {

using namespace ovdbtest;

using Result = ovtest::RunResult;

struct RunOptions {
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool ignoreFileSizeSignal = false;
    std::string fakeTime;  // run under faketime at this time
};

class OvdbCli : public DatabaseFolder {
  protected:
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
            run.setEnv.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
        }
        return ovtest::runProgram(argv, run);
    }
    static bool haveFaketime() { return ovtest::haveProgram("faketime"); }
};

TEST_F(OvdbCli, HelpForTheToolAndEveryCommand) {
    struct {
        std::vector<std::string> args;
        const char* usage;
    } cases[] = {
        {{"--help"}, "Usage: ovdb COMMAND"},      {{"-h"}, "Usage: ovdb COMMAND"},
        {{"list", "--help"}, "Usage: ovdb list"}, {{"create", "--help"}, "Usage: ovdb create"},
        {{"add", "--help"}, "Usage: ovdb add"},   {{"add", "x.ov", "--help"}, "Usage: ovdb add"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.usage;
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(OvdbCli, BadUsage) {
    const std::vector<std::string> cases[] = {
        {},
        {"frobnicate"},
        {"list"},
        {"list", "a.ov", "b.ov"},
        {"list", "--csv", "a.ov"},
        {"create"},
        {"add", "a.ov", "Ann"},
        {"add", "a.ov", "Ann", "1990-01-01", "--notfy"},
    };
    for (const auto& args : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.err.rfind("ovdb: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Try 'ovdb "), std::string::npos) << r.err;
    }
    EXPECT_EQ(files(), std::vector<std::string>{});
}

// Each error: a non-zero status, one line that names the problem, and the
// file as it was.
TEST_F(OvdbCli, ErrorsNameTheProblemAndChangeNothing) {
    const Bytes full = fullDatabase();
    const Bytes good = databaseHeader(1) + databaseRecord("Ann", 2440588, 1, 'a');
    struct {
        const char* what;
        Bytes bytes;  // the file before; empty: no file
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {"list of a missing file", "", {"list", "db.ov"}, "db.ov: cannot open: No such file or directory"},
        {"list of a folder", "", {"list", "."}, "cannot read"},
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
        {"create over a database", good, {"create", "db.ov"}, "db.ov: the file already exists"},
        {"create in a missing folder", "", {"create", "no/db.ov"}, "cannot create"},
    };
    for (const auto& c : cases) {
        const std::string file = prepareFile(c.bytes);
        std::vector<std::string> args = c.args;
        for (std::string& a : args) {
            if (a.find(".ov") != std::string::npos || a == ".") a = path(a);
        }
        const Result r = run(args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.rfind("ovdb: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        expectUnchanged(file, c.bytes, c.what);
    }
}

// A write that fails, or a process killed in the middle of it, leaves the
// old file whole.
TEST_F(OvdbCli, FailedOrInterruptedWriteLeavesTheOldFile) {
    const std::string file = path("db.ov");
    const Bytes before = databaseHeader(3, Bytes("OV100\0zz", 8)) + databaseRecord("Ann", 2440588, 1, 'a') +
                         databaseRecord("Bo", 2451545, 0, 'b') + databaseRecord("Cy", 2460370, 1, 'c') + "tail";
    writeFile(file, before);
    RunOptions limited;
    limited.fileSizeLimit = before.size() + DB_RECORD_SIZE / 2;  // the new file cannot be written whole

    limited.ignoreFileSizeSignal = true;  // the write fails
    Result r = run({"add", file, "Dag", "1990-06-01"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write: File too large"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(files(), std::vector<std::string>{"db.ov"});

    limited.ignoreFileSizeSignal = false;  // the process is killed while writing
    r = run({"add", file, "Dag", "1990-06-01"}, limited);
    EXPECT_EQ(r.signal, SIGXFSZ);
    EXPECT_EQ(readFile(file), before);

    // Without the limit the same command succeeds and keeps every old byte.
    for (const std::string& name : files()) {
        if (name != "db.ov") std::filesystem::remove(path(name));
    }
    r = run({"add", file, "Dag", "1990-06-01", "--notify"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes after = readFile(file);
    ASSERT_EQ(after.size(), before.size() + DB_RECORD_SIZE);
    EXPECT_EQ(after.substr(0, 8), before.substr(0, 8));
    EXPECT_EQ(after.substr(8, 4), le32(4));
    EXPECT_EQ(after.substr(12, 3 * DB_RECORD_SIZE), before.substr(12, 3 * DB_RECORD_SIZE));
    EXPECT_EQ(after.substr(12 + 4 * DB_RECORD_SIZE), "tail");
}

TEST_F(OvdbCli, WritesKeepPermissionsAndLinks) {
    const std::string file = path("db.ov");
    ASSERT_EQ(run({"create", file}).status, 0);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    std::filesystem::create_symlink(file, path("link.ov"));
    ASSERT_EQ(run({"add", path("link.ov"), "Ann", "1990-01-01"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.ov")));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(file).size(), static_cast<size_t>(DB_HEADER_SIZE + DB_RECORD_SIZE));
}

TEST_F(OvdbCli, ListUnderAFakedClockAndNeverWrites) {
    if (!haveFaketime()) GTEST_SKIP() << "faketime is not installed";
    const std::string file = path("db.ov");
    ASSERT_EQ(run({"create", file}).status, 0);
    ASSERT_EQ(run({"add", file, "Tobias Lindqvist", "1988-02-29", "--notify"}).status, 0);
    ASSERT_EQ(run({"add", file, "Margit Okafor", "02-28"}).status, 0);
    ASSERT_EQ(run({"add", file, "--notify", "--", "-Minus", "-1-03-01"}).status, 0);
    const Bytes before = readFile(file);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    const auto modified = st.st_mtim;

    RunOptions at;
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
              "today     ?\?\?\?-02-28   Margit Okafor\n"
              "tomorrow  -0001-03-01  -Minus\n"
              "tomorrow  1988-02-29   Tobias Lindqvist\n");

    at.fakeTime = "2024-02-29 08:00:00";
    r = run({"list", "--tsv", file}, at);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\t1988\t2\t29\t1\tTobias Lindqvist\n"
              "1\t-1\t3\t1\t1\t-Minus\n"
              "365\t10004\t2\t28\t0\tMargit Okafor\n");

    EXPECT_EQ(readFile(file), before);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, modified.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, modified.tv_nsec);
    EXPECT_EQ(files(), std::vector<std::string>{"db.ov"});
}

TEST_F(OvdbCli, EmptyDatabaseListsNoOne) {
    const std::string file = path("db.ov");
    ASSERT_EQ(run({"create", file}).status, 0);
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
    EXPECT_GE(lines.size(), 18u);
    EXPECT_LE(lines.size(), 24u);
    auto position = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(position("1\t1988\t2\t29\t1\tTobias Lindqvist"), lines.size()) << r.out;
    const auto older = position("82\t1953\t5\t21\t1\tLena Van Dijk");
    const auto younger = position("82\t1990\t5\t21\t0\tLena van Dijk");
    EXPECT_EQ(older + 1, younger) << r.out;
    EXPECT_NE(r.out.find("\t10004\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t1\t"), std::string::npos) << r.out;
}

}  // namespace
