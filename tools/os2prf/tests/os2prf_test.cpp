// The os2prf tool: its commands, output and exit statuses, and that it
// agrees with the Prf* functions on the same file.

#include <filesystem>
#include <vector>

#include "os2prf.h"
#include "ovtest.h"

using namespace std::string_literals;

namespace {

// Each test runs the built tool as a child process and checks its result against what the Prf
// functions read from the same profile.
class Os2prfTest : public ovtest::HomeTest {
  protected:
    // Runs os2prf with the arguments, in the test's home.
    static ovtest::RunResult run(const std::vector<std::string>& args) {
        // The program path comes first as argv[0], followed by the test's arguments.
        std::vector<std::string> argv = {OS2PRF_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovtest::runProgram(argv);
    }

    // Returns "<missing>" when the size query fails. The string is sized from the queried length,
    // so values holding NUL bytes come back whole.
    static std::string query(PCSZ app, PCSZ key) {
        ULONG size = 0;
        if (!PrfQueryProfileSize(HINI_USERPROFILE, app, key, &size)) return "<missing>";
        std::string value(size, '?');
        PrfQueryProfileData(HINI_USERPROFILE, app, key, value.data(), &size);
        return value;
    }
};

TEST_F(Os2prfTest, SetGetListDelete) {
    EXPECT_EQ(run({"set", "OVNotify", "xWindow", "-4"}).status, 0);
    // An empty VALUE is accepted and stored as empty, so get prints only the newline.
    EXPECT_EQ(run({"set", "OVNotify", "playNotify", ""}).status, 0);
    EXPECT_EQ(run({"set", "PM_Workplace:Location", "<OVFolder>", "/home/u/Desktop/Orvendel"}).status, 0);

    ovtest::RunResult got = run({"get", "OVNotify", "xWindow"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "-4\n");
    EXPECT_EQ(run({"-n", "get", "OVNotify", "xWindow"}).out, "-4");
    EXPECT_EQ(run({"get", "OVNotify", "playNotify"}).out, "\n");
    // The stored text "-4" reads back as the integer -4; the default 100 would show only if the
    // key were absent.
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "OVNotify", "xWindow", 100), -4);
    EXPECT_EQ(query("OVNotify", "playNotify"), "");

    ovtest::RunResult apps = run({"list"});
    EXPECT_EQ(apps.status, 0);
    EXPECT_EQ(apps.out, "OVNotify\nPM_Workplace:Location\n");
    // The empty value lists as "playNotify =" with nothing after the sign, and playNotify comes
    // before xWindow.
    EXPECT_EQ(run({"list", "OVNotify"}).out, "playNotify =\nxWindow = -4\n");
    EXPECT_EQ(run({"list", "PM_Workplace:Location"}).out, "<OVFolder> = /home/u/Desktop/Orvendel\n");

    EXPECT_EQ(run({"delete", "OVNotify", "xWindow"}).status, 0);
    EXPECT_EQ(query("OVNotify", "xWindow"), "<missing>");
    // Deleting the application removes its remaining key playNotify as well.
    EXPECT_EQ(run({"delete", "OVNotify"}).status, 0);
    EXPECT_EQ(query("OVNotify", "playNotify"), "<missing>");
    EXPECT_EQ(run({"list"}).out, "PM_Workplace:Location\n");
}

// The value holds a newline, a NUL, a backslash, a space and the byte 0xFF, and the names hold
// brackets, a leading space and an equals sign, all of which list must escape.
TEST_F(Os2prfTest, EscapedValuesAndRawOutput) {
    // Values written by the programs show escaped in list and raw in get.
    std::string value = "a\nb\0c\\ \xff"s;
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "[App]", " key=", value.data(), value.size()));
    EXPECT_EQ(run({"list"}).out, "%5BApp%5D\n");
    // The leading space becomes %20 and = becomes %3D; the backslash and the inner space stay as
    // they are, and 0xFF becomes %FF.
    EXPECT_EQ(run({"list", "[App]"}).out, "%20key%3D = a%0Ab%00c\\ %FF\n");
    // With -n, get's output matches the stored bytes exactly, NUL included.
    EXPECT_EQ(run({"-n", "get", "[App]", " key="}).out, value);
    // -e decodes the escaped names before the lookup and escapes the value it prints.
    EXPECT_EQ(run({"-e", "get", "%5BApp%5D", "%20key%3D"}).out, "a%0Ab%00c\\ %FF\n");

    // --escaped takes the same form back.
    EXPECT_EQ(run({"--escaped", "set", "Data", "bytes", "x%00y%0A%20"}).status, 0);
    EXPECT_EQ(query("Data", "bytes"), "x\0y\n "s);
    // Without -e the text "x%00y" is stored as it stands, five bytes.
    EXPECT_EQ(run({"set", "Data", "plain", "x%00y"}).status, 0);
    EXPECT_EQ(query("Data", "plain"), "x%00y");
}

// Each missing case must exit 1 with an empty stdout, and the entry that does exist must survive
// the failed deletes.
TEST_F(Os2prfTest, MissingEntriesExitWithOne) {
    ASSERT_EQ(run({"set", "Orvendel", "oVPath", "C:\\Orvendel"}).status, 0);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"get", "Orvendel", "other"}, "no key \"other\" in application \"Orvendel\""},
        {{"get", "OVMail", "oVPath"}, "no application \"OVMail\""},
        {{"list", "OVMail"}, "no application \"OVMail\""},
        {{"delete", "OVMail"}, "no application \"OVMail\""},
        {{"delete", "Orvendel", "other"}, "no key \"other\""},
    };
    for (const auto& c : cases) {
        ovtest::RunResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(query("Orvendel", "oVPath"), "C:\\Orvendel");
}

// Each bad invocation must exit 2 with its message on stderr and must leave the profile unchanged;
// the checks after the loop confirm this.
TEST_F(Os2prfTest, BadUsageExitsWithTwoAndChangesNothing) {
    ASSERT_EQ(run({"set", "App", "key", "kept"}).status, 0);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"--frob", "list"}, "unknown option --frob"},
        {{"get", "App"}, "usage: os2prf get APP KEY"},
        {{"set", "App", "key"}, "usage: os2prf set APP KEY VALUE"},
        {{"set", "App", "key", "v", "extra"}, "usage: os2prf set APP KEY VALUE"},
        {{"delete"}, "usage: os2prf delete APP [KEY]"},
        {{"list", "a", "b"}, "usage: os2prf list [APP]"},
        {{"set", "", "key", "v"}, "APP must not be empty"},
        {{"set", "App", "", "v"}, "KEY must not be empty"},
        {{"-e", "set", "App", "k%00", "v"}, "KEY must not hold a NUL byte"},
    };
    for (const auto& c : cases) {
        ovtest::RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(run({"list"}).out, "App\n");
    EXPECT_EQ(query("App", "key"), "kept");

    ovtest::RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: os2prf"), std::string::npos);
    EXPECT_NE(help.out.find("delete APP [KEY]"), std::string::npos);
}

// The system profile is a separate file, OS2SYS.INI, in the same folder, so a key set there stays
// invisible in the user profile.
TEST_F(Os2prfTest, SystemProfilePathAndFailures) {
    EXPECT_EQ(run({"path"}).out, profile + "\n");
    EXPECT_EQ(run({"--system", "path"}).out, profileFolder + "/OS2SYS.INI\n");
    EXPECT_EQ(run({"-s", "set", "PM_National", "sDate", "."}).status, 0);
    EXPECT_EQ(run({"-s", "get", "PM_National", "sDate"}).out, ".\n");
    EXPECT_EQ(run({"get", "PM_National", "sDate"}).status, 1);
    // The key exists in the system profile, so its value "." gives 0 and the default 3 is not
    // used.
    EXPECT_EQ(PrfQueryProfileInt(HINI_SYSTEMPROFILE, "PM_National", "sDate", 3), 0);

    // A profile that cannot be read or written: exit 3, with the reason.
    std::filesystem::remove(profile);
    // A directory where the file should be makes both set and list fail with exit 3.
    std::filesystem::create_directories(profile);
    ovtest::RunResult set = run({"set", "App", "key", "v"});
    EXPECT_EQ(set.status, 3);
    EXPECT_NE(set.err.find("not a regular file"), std::string::npos) << set.err;
    EXPECT_EQ(run({"list"}).status, 3);

    // A read-only profile, and one too large to be a profile.
    std::filesystem::remove(profile);
    // Mode 0444 makes the profile read-only, and set must report that nothing changed.
    put(profile, "[App]\nkey = v\n", 0444);
    set = run({"set", "App", "key", "w"});
    EXPECT_EQ(set.status, 3);
    EXPECT_EQ(set.err, "os2prf: " + profile + ": the file is read-only; nothing changed\n");
    std::filesystem::permissions(profile, std::filesystem::perms(0644));
    // 2u << 20 is 2097152 bytes, over the 1 MiB limit; the check on file_size shows the tool left
    // the oversized file as it was.
    std::filesystem::resize_file(profile, 2u << 20);
    set = run({"set", "App", "key", "w"});
    EXPECT_EQ(set.status, 3);
    EXPECT_EQ(set.err, "os2prf: cannot use " + profile +
                           ": it is 2097152 bytes long, more than the 1 MiB a profile may hold; it is left as it is\n");
    EXPECT_EQ(std::filesystem::file_size(profile), 2u << 20);
}

// Without a home folder (HOME unset or relative) nothing is written
// anywhere, and the reason is said once.
TEST_F(Os2prfTest, NoHomeFolderIsAnErrorSaidOnce) {
    // For a relative HOME and an empty one, the tool runs in a fresh work folder; it must exit 3
    // with the exact reason and create nothing under that folder.
    folder("work");
    for (const char* value : {"rel", ""}) {
        ovtest::RunOptions options;
        options.folder = below("work");
        options.setEnv = {{"HOME", value}, {"XDG_CONFIG_HOME", ""}};
        ovtest::RunResult set = ovtest::runProgram({OS2PRF_PROGRAM, "set", "App", "key", "v"}, options);
        EXPECT_EQ(set.status, 3) << value;
        EXPECT_EQ(set.err, std::string("os2prf: no home folder: HOME is ") +
                               (*value ? "not an absolute path" : "not set") +
                               " (set it to the absolute path of your home folder)\n");
        EXPECT_EQ(ovtest::filesBelow(below("work")), std::vector<std::string>{}) << value;
    }
    EXPECT_FALSE(exists(profile));
}

}  // namespace
