// The manual pages as they are built and installed (man/man1/*.1.gz): every
// program and tool has one, man formats each without a warning, with the
// suite's version, and each names every long option that its program's
// --help prints (and, for a program whose help sends to 'NAME COMMAND
// --help', each command's --help too). Pages and programs are the build's
// lists (suite_programs.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ovtest.h"
#include "suite_programs.h"

namespace {

struct Page {
    std::string name;                             // "ovdb.1"
    std::string program;                          // the path of the program it describes
    std::vector<std::vector<std::string>> helps;  // the arguments that print its usage texts
};

// The commands a usage text lists under "Commands:" ("  add FILE NAME ...":
// add), once each.
std::vector<std::string> commandsOf(const std::string& usage) {
    std::vector<std::string> commands;
    std::istringstream lines(usage);
    std::string line;
    bool inCommands = false;
    const std::regex command("^  ([a-z][a-z0-9-]*)( |$)");
    while (std::getline(lines, line)) {
        if (line == "Commands:") {
            inCommands = true;
        } else if (inCommands) {
            std::smatch m;
            if (line.empty()) break;
            if (std::regex_search(line, m, command) &&
                std::find(commands.begin(), commands.end(), m[1].str()) == commands.end())
                commands.push_back(m[1]);
        }
    }
    return commands;
}

// Each page of the build with the program of its name and the help texts
// to read.
std::vector<Page> pages() {
    std::vector<Page> out;
    for (const char* name : manPages) {
        Page page{name, "", {{"--help"}}};
        const std::string programName = page.name.substr(0, page.name.rfind('.'));
        for (const SuiteProgram& p : suitePrograms)
            if (p.name == programName && page.program.empty()) page.program = p.path;
        if (page.program.empty()) continue;
        const ovtest::RunResult help = ovtest::runProgram({page.program, "--help"});
        if (help.out.find(programName + " COMMAND --help") != std::string::npos) {
            for (const std::string& command : commandsOf(help.out))
                page.helps.push_back({command, "--help"});
        }
        out.push_back(page);
    }
    return out;
}

TEST(ManPages, EveryProgramHasOneAndEachItsProgram) {
    std::set<std::string> names;
    for (const char* name : manPages)
        names.insert(name);
    for (const SuiteProgram& p : suitePrograms)
        EXPECT_TRUE(names.count(std::string(p.name) + ".1")) << p.name << " has no manual page";
    EXPECT_EQ(pages().size(), names.size()) << "a page names no program of the build";
}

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
    for (const Page& page : pages()) {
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
    for (const Page& page : pages()) {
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
