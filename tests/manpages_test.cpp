// The manual pages as they are built and installed (man/man1/*.1.gz): man
// formats each without a warning, with the suite's version, and each names
// every long option that its program's --help prints (for ovdb, each
// command's --help too).

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ovtest.h"

namespace {

struct Page {
    const char* name;
    const char* program;
    std::vector<std::vector<std::string>> helps;  // the arguments that print its usage texts
};

const std::vector<Page> pages = {
    {"OVNotify.1", OVNOTIFY_PROGRAM, {{"--help"}}},
    {"Install.1", INSTALL_PROGRAM, {{"--help"}}},
    {"os2prf.1", OS2PRF_PROGRAM, {{"--help"}}},
    {"os2cmd.1", OS2CMD_PROGRAM, {{"--help"}}},
    {"ovdb.1",
     OVDB_PROGRAM,
     {{"--help"},
      {"list", "--help"},
      {"create", "--help"},
      {"add", "--help"},
      {"remove", "--help"},
      {"set", "--help"},
      {"import", "--help"},
      {"sync", "--help"},
      {"export", "--help"},
      {"autostart", "--help"}}},
};

std::string pagePath(const Page& page) {
    return std::string(OV_MAN_DIR) + "/man1/" + page.name + ".gz";
}

// The page's roff source, with font changes and the zero-width \& taken out
// and \- read as the minus sign that it prints.
std::string pageText(const Page& page) {
    std::string source;
    EXPECT_EQ(ovtest::runShell("gzip -dc " + ovtest::shellQuote(pagePath(page)), &source, false), 0);
    source = std::regex_replace(source, std::regex(R"(\\f[BIRP]|\\&)"), "");
    return std::regex_replace(source, std::regex(R"(\\-)"), "-");
}

TEST(ManPages, ManFormatsEachWithoutWarningsAndWithTheVersion) {
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        const std::string quoted = ovtest::shellQuote(pagePath(page));
        std::string warnings, text;
        EXPECT_EQ(ovtest::runShell("MANROFFSEQ= MANWIDTH=80 man --warnings -l " + quoted + " 2>&1 >/dev/null",
                                   &warnings, false),
                  0);
        EXPECT_EQ(warnings, "");
        EXPECT_EQ(ovtest::runShell("MANWIDTH=80 LC_ALL=C man -l " + quoted, &text, false), 0);
        EXPECT_NE(text.find("Orvendel " OV_VERSION), std::string::npos) << text;
        EXPECT_NE(text.find("\nSYNOPSIS\n"), std::string::npos) << text;
    }
}

TEST(ManPages, EachNamesEveryLongOptionOfItsProgramsHelp) {
    const std::regex longOption("--[a-z][a-z0-9-]*");
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        const std::string text = pageText(page);
        ASSERT_FALSE(text.empty());
        std::set<std::string> options;
        for (const std::vector<std::string>& args : page.helps) {
            std::vector<std::string> argv = {page.program};
            argv.insert(argv.end(), args.begin(), args.end());
            const ovtest::RunResult help = ovtest::runProgram(argv);
            ASSERT_EQ(help.status, 0) << args.front();
            for (std::sregex_iterator it(help.out.begin(), help.out.end(), longOption), end; it != end; ++it)
                options.insert(it->str());
        }
        EXPECT_TRUE(options.count("--help") && options.count("--version")) << page.name;
        for (const std::string& option : options) {
            // The option as a word of its own: --notify is not in --no-notify.
            const std::regex word("(^|[^A-Za-z0-9-])" + option + "($|[^A-Za-z0-9-])");
            EXPECT_TRUE(std::regex_search(text, word)) << option;
        }
    }
}

}  // namespace
