// `ovdb sync` as a user runs it: passwords from ~/.netrc, a command or the
// terminal and never shown, one line for a failure, two syncs at once, and
// the systemd user timer that --every writes and removes.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "sync_fixture.h"

namespace {

using namespace ovdbtest;
using Result = ovtest::RunResult;

// Each test starts from a fresh database "people.ov" made by `ovdb create`. Tests that need a
// CardDAV server call startServer() themselves.
class OvdbSync : public DatabaseFolder {
  protected:
    void SetUp() override {
        DatabaseFolder::SetUp();
        db = path("people.ov");
        ASSERT_EQ(run({"create", db}).status, 0);
    }
    // A plain-HTTP Radicale under root/radicale holding one card for Ada. Either success status of
    // PUT is accepted.
    void startServer() {
        server = std::make_unique<RadicaleServer>(root + "/radicale");
        ASSERT_TRUE(server->ok()) << server->error();
        const long status = server->put("ada.vcf", card("ada", "Ada Example", "1990-05-21"));
        ASSERT_TRUE(status == 201 || status == 204) << status;
    }
    // The machine name matches the host in the server's URLs, so ovdb finds the credentials there
    // without --user.
    void writeNetrc() {
        put(".netrc",
            std::string("machine 127.0.0.1 login ") + RadicaleServer::USER + " password " + RadicaleServer::PASSWORD +
                "\n",
            0600);
    }
    // Runs ovdb in a session of its own, without a terminal to ask on.
    Result run(const std::vector<std::string>& args, const std::string& program = OVDB_PROGRAM) {
        // setsid starts ovdb in a new session with no controlling terminal, so it cannot prompt.
        // The -w flag makes setsid wait and pass on ovdb's exit status.
        std::vector<std::string> argv = {"setsid", "-w", program};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovtest::runProgram(argv);
    }
    // Everything below the test's folder and home, for what must not be
    // anywhere.
    std::string everyFile() const {
        std::string all;
        for (const std::string& file : ovtest::filesBelow(root)) {
            if (file.rfind("radicale/", 0) != 0 && file.find(".netrc") == std::string::npos &&
                file.find("password") == std::string::npos)
                all += readFile(root + "/" + file);
        }
        return all;
    }

    std::string db;
    std::unique_ptr<RadicaleServer> server;
};

TEST_F(OvdbSync, HelpAndUsage) {
    const Result help = run({"sync", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: ovdb sync FILE SOURCE", 0), 0u) << help.out;
    for (const char* mentioned :
         {"remote.php/dav/addressbooks", "vdirsyncer", "--password-command", "--every off", "~/.netrc", "--ca-file"})
        EXPECT_NE(help.out.find(mentioned), std::string::npos) << mentioned;
    // Each entry must exit with 2 and point to --help: no source, an interval of "5x", a zero
    // timeout, --list without a URL, --list with --every, and an unknown option.
    const std::vector<std::vector<std::string>> wrong = {
        {"sync", db},
        {"sync", db, path("x"), "--every", "5x"},
        {"sync", db, path("x"), "--timeout", "0"},
        {"sync", "--list"},
        {"sync", "--list", "https://dav.example.org/", "--every", "1h"},
        {"sync", db, path("x"), "--frobnicate"},
    };
    for (const auto& args : wrong) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("Try 'ovdb sync --help'."), std::string::npos) << r.err;
    }
}

TEST_F(OvdbSync, PasswordsFromNetrcOrACommandAreNeverShown) {
    startServer();
    writeFile(path("password"), std::string(RadicaleServer::PASSWORD) + "\nsecond line\n", 0600);
    writeFile(path("wrong-password"), "not-the-password\n", 0600);
    const std::string url = server->book();

    // A wrong password from the command must fail with 1, print nothing on standard output, and
    // give one error line naming the 401.
    Result r = run({"sync", db, url, "--user", "ada", "--password-command", "cat " + path("wrong-password")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ovdb: " + db + ": nothing changed: " + url +
                         ": the server did not accept the user name and password (401 Unauthorized)\n");

    // The password file has a second line, so this passes only if the command's first line is
    // taken as the password.
    r = run({"sync", db, url, "--user", "ada", "--password-command", "cat " + path("password")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "added Ada Example, born 1990-05-21\n"
              "1 added, 0 changed, 0 removed, 0 skipped; the source has 1 contact, 1 with a birthday.\n");
    EXPECT_EQ(r.err, "");

    writeNetrc();
    ASSERT_EQ(server->put("ben.vcf", card("ben", "Ben Example", "1985-12-01")), 201);
    r = run({"sync", db, url});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("added Ben Example, born 1985-12-01\n", 0), 0u) << r.out;

    // Neither password may appear in any file that ovdb wrote.
    const std::string everything = everyFile();
    EXPECT_EQ(everything.find(RadicaleServer::PASSWORD), std::string::npos);
    EXPECT_EQ(everything.find("not-the-password"), std::string::npos);

    // A failure is one line, with the server's words where there are any.
    server->stop();
    r = run({"sync", db, url});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("ovdb: " + db + ": nothing changed: " + url + ": cannot connect to the server (", 0), 0u)
        << r.err;
    // The error must be exactly one line long.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// What a program run on a terminal of its own showed, after the answer to
// its question was typed.
struct TerminalRun {
    // Stays -1 unless the program exited normally, for example when it was killed by a signal.
    int status = -1;
    std::string shown;
};

TerminalRun runOnTerminal(const std::vector<std::string>& argv, const std::string& question,
                          const std::string& answer) {
    // A copy is made because execv takes non-const char pointers.
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (std::string& a : args)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    TerminalRun run;
    int terminal = -1;
    // The child gets the pty as its controlling terminal, so ovdb can prompt there. execv does not
    // search PATH, so argv[0] must be a path, and 127 reports a failed exec.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    if (pid < 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool answered = false;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{terminal, POLLIN, 0};
        // The 200 ms poll lets the deadline be checked even while the program is silent.
        if (poll(&p, 1, 200) <= 0) continue;
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // the program ended: EIO
        run.shown.append(buffer, static_cast<size_t>(n));
        // The answer is typed once, when the question first appears. With echo off, the typed
        // password never comes back into shown.
        if (!answered && run.shown.find(question) != std::string::npos) {
            answered = true;
            const std::string line = answer + "\n";
            EXPECT_EQ(write(terminal, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        }
    }
    close(terminal);
    int status = 0;
    // waitpid reaps the child after the master side is closed.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

TEST_F(OvdbSync, AsksForThePasswordOnTheTerminalWithoutEcho) {
    startServer();
    const std::string url = server->url("ada/contacts/");
    const std::string userUrl = "http://ada@" + url.substr(std::strlen("http://"));
    const std::string question = "Password for ada at 127.0.0.1: ";
    TerminalRun r = runOnTerminal({OVDB_PROGRAM, "sync", db, userUrl}, question, RadicaleServer::PASSWORD);
    EXPECT_EQ(r.status, 0) << r.shown;
    EXPECT_NE(r.shown.find(question), std::string::npos) << r.shown;
    EXPECT_NE(r.shown.find("added Ada Example, born 1990-05-21"), std::string::npos) << r.shown;
    EXPECT_EQ(r.shown.find(RadicaleServer::PASSWORD), std::string::npos) << r.shown;

    // A timer cannot ask: it is not written.
    ASSERT_EQ(server->put("ben.vcf", card("ben", "Ben Example", "1985-12-01")), 201);
    // With --every the sync itself still runs and adds Ben, but the exit status is 1 and no unit
    // file may exist.
    r = runOnTerminal({OVDB_PROGRAM, "sync", db, userUrl, "--every", "1h"}, question, RadicaleServer::PASSWORD);
    EXPECT_EQ(r.status, 1) << r.shown;
    EXPECT_NE(r.shown.find("added Ben Example"), std::string::npos) << r.shown;
    EXPECT_NE(r.shown.find("ovdb: no timer was written: its syncs cannot ask for the password on a terminal"),
              std::string::npos)
        << r.shown;
    EXPECT_TRUE(ovtest::listFolder(config + "/systemd/user").empty());
}

// A text as systemd reads it in a unit: in double quotes, with \ and "
// escaped and % and (but in the program's name) $ doubled.
std::string quotedForSystemd(const std::string& text, bool program = false) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '%' || (c == '$' && !program)) out += c;
        out += c;
    }
    return out + "\"";
}

TEST_F(OvdbSync, EveryInstallsAndRemovesASystemdTimer) {
    if (!ovtest::haveProgram("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
    // The program, the database and the source where blanks, quotes, per
    // cent and dollar signs must reach the sync as they are (systemd runs
    // no program with a quote in its name).
    const std::string odd = root + "/my \"odd\" 100% $HOME";
    // The data folder has quotes, blanks, % and $, while the program's folder has no quote, since
    // systemd runs no program with a quote in its name.
    std::filesystem::create_directories(odd);
    std::filesystem::create_directories(root + "/bin 100% $HOME");
    const std::string program = root + "/bin 100% $HOME/ovdb";
    // The copied binary sits at an odd path, so ExecStart must quote it correctly for the timer to
    // work.
    std::filesystem::copy_file(OVDB_PROGRAM, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string database = odd + "/people.ov";
    std::filesystem::rename(db, database);
    FolderSource contacts(odd + "/contacts");
    contacts.put("ada", card("ada", "Ada Example", "1990-05-21"));

    const Result r = run({"sync", database, odd + "/contacts", "--every", "1h", "--timeout", "30"}, program);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string units = config + "/systemd/user";
    const std::vector<std::string> files = ovtest::filesBelow(units);
    ASSERT_EQ(files.size(), 3u);
    const std::string name = files[0].substr(0, files[0].find('.'));
    EXPECT_EQ(name.rfind("ovdb-sync-", 0), 0u) << name;
    EXPECT_EQ(files,
              (std::vector<std::string>{name + ".service", name + ".timer", "timers.target.wants/" + name + ".timer"}));
    // The wants link is relative, pointing one folder up to the timer.
    EXPECT_EQ(std::filesystem::read_symlink(units + "/timers.target.wants/" + name + ".timer"),
              "../" + name + ".timer");
    EXPECT_EQ(r.out,
              "added Ada Example, born 1990-05-21\n"
              "1 added, 0 changed, 0 removed, 0 skipped; the source has 1 contact, 1 with a birthday.\n"
              "Syncs " +
                  database + " from " + odd +
                  "/contacts a minute after each login and every 1h (the systemd user timer " + name + ".timer).\n");

    const std::string service = readFile(units + "/" + name + ".service");
    // Every argument is quoted on its own. --timeout is passed on to the service, but --every is
    // not.
    EXPECT_NE(
        service.find("\nExecStart=" + quotedForSystemd(program, true) + " \"sync\" " + quotedForSystemd(database) +
                     " " + quotedForSystemd(odd + "/contacts") + " \"--timeout\" \"30\"\n"),
        std::string::npos)
        << service;
    const std::string timer = readFile(units + "/" + name + ".timer");
    EXPECT_NE(timer.find("\nOnUnitActiveSec=1h\n"), std::string::npos) << timer;
    // systemd reads both, finds the program under its odd name, and has
    // nothing to say.
    std::string said;
    // (The manual page is checked only when installed.)
    const int status = ovtest::runShell("systemd-analyze verify --man=no --user " +
                                            ovtest::shellQuote(units + "/" + name + ".service") + " " +
                                            ovtest::shellQuote(units + "/" + name + ".timer"),
                                        &said);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "");

    // Giving only the database is enough to find and remove the timer. Asking again with the
    // source finds nothing to remove and still exits 0.
    const Result off = run({"sync", database, "--every", "off"}, program);
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_EQ(off.out, "Removed the timer " + name + ".timer and its service.\n");
    EXPECT_EQ(ovtest::filesBelow(units), std::vector<std::string>{});
    const Result again = run({"sync", database, odd + "/contacts", "--every", "off"}, program);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "No timer syncs " + database + " from " + odd + "/contacts.\n");
}

TEST_F(OvdbSync, TwoSyncsAtOnceWaitForEachOther) {
    startServer();
    writeNetrc();
    DavProxy proxy(root + "/proxy", server->url());
    ASSERT_TRUE(proxy.ok()) << proxy.error();
    // Each forwarded request is delayed by two seconds, so the first sync is still busy when the
    // second one starts.
    proxy.mode("slow 2");
    const std::string url = proxy.url("ada/contacts/");
    const std::string first = path("first"), second = path("second");
    const pid_t one = ovtest::startProgram({"setsid", "-w", OVDB_PROGRAM, "sync", db, url}, first);
    ASSERT_GT(one, 0);
    // The first holds the lock while it waits for the server.
    ASSERT_TRUE(ovtest::waitFor([&] { return !proxy.requests().empty(); }, 60000));
    const pid_t two = ovtest::startProgram({"setsid", "-w", OVDB_PROGRAM, "sync", db, url}, second);
    ASSERT_GT(two, 0);
    int status = 0;
    ASSERT_EQ(waitpid(one, &status, 0), one);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(first + ".err");
    ASSERT_EQ(waitpid(two, &status, 0), two);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(second + ".err");
    EXPECT_EQ(readFile(first).rfind("added Ada Example, born 1990-05-21\n1 added,", 0), 0u) << readFile(first);
    // The second sync waits for the lock, then finds nothing new and adds nothing.
    EXPECT_EQ(readFile(second).rfind("0 added, 0 changed, 0 removed, 0 skipped;", 0), 0u) << readFile(second);
    EXPECT_EQ(readFile(second + ".err"),
              "ovdb: another sync of " + db + " from " + url + " is running; waiting for it to end\n");
    const Result list = run({"list", "--tsv", db});
    // One line means Ada was stored once, not once per sync.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1) << list.out;
}

TEST_F(OvdbSync, ListsTheAddressBooks) {
    startServer();
    writeNetrc();
    ASSERT_EQ(server->makeAddressBook("work/", "Work"), 201);
    // Each address book is listed as its URL, two blanks, and its display name in parentheses.
    const Result r = run({"sync", "--list", server->url()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, server->book() + "  (Contacts)\n" + server->url("ada/work/") + "  (Work)\n");
}

}  // namespace
