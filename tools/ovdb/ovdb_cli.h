// What ovdb's commands share on the command line: their arguments, exit
// statuses, and how they report.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ovdb.h"

namespace ovdb::cli {

// Exit statuses.
const int EXIT_DONE = 0;
const int EXIT_FAILED = 1;
const int EXIT_USAGE = 2;

// "ovdb: MESSAGE" and how to get help, on standard error: EXIT_USAGE.
// command is the command and a blank ("list "), or empty.
int usageError(const std::string& message, const char* command);

// "ovdb: MESSAGE" on standard error: EXIT_FAILED.
int failure(const std::string& message);

// The text on standard output: EXIT_DONE.
int help(const char* text);

// The arguments of a command: its positional arguments and the options it
// knows, with their values; anything else that starts with a minus sign
// before "--" is an unknown option. A lone "-" and negative dates count as
// positional. An option that takes a value takes the next argument, whatever
// it is.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::string unknown;
    std::string missingValue;
    bool help = false;

    bool has(const char* option) const { return options.count(option) != 0; }
    const std::string& value(const char* option) const { return options.at(option); }
};

// known: the options, each with true when it takes a value.
Arguments parseArguments(int argc, char** argv, int first, const std::map<std::string, bool>& known);

// The usage problem of the arguments, or an empty text.
std::string usageProblem(const Arguments& args);

// A change done: the hard links that keep the old file are told of.
int changed(const std::string& path, const ChangeResult& result);

// Writes the text on standard output; false when it cannot.
bool writeOut(const std::string& text);

// `ovdb sync` (sync_command.cpp).
int runSync(int argc, char** argv);

}  // namespace ovdb::cli
