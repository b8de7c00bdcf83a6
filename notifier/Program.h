// Starting a program or command script from one line of command text.
#pragma once

#include <string>

#include "os2def.h"

// The longest command text runProgram takes.
#define PROGRAM_COMMAND_MAX 255

// One line of command text, "[d:][directory\]program [parameters]", taken
// apart. Slashes and backslashes both separate; double quotes keep
// separators and spaces inside the program name (and stay in it).
struct ProgramCommand {
    ULONG drive = 0;         // the drive named (A: is 1); 0 when none is
    std::string name;        // the program as written after the drive, quotes and all
    std::string directory;   // everything before the name's last separator ("\" for the root); empty when none
    std::string baseName;    // the name after its last separator (the whole name without one)
    std::string parameters;  // from the first non-space after the name to the end
};

// Takes the text apart; false for a null text or one longer than
// PROGRAM_COMMAND_MAX characters.
bool parseProgramCommand(PCSZ commandText, ProgramCommand* command);

// Starts the program in a new independent session that does not wait for
// it. For the call only, the named drive becomes the default drive and the
// program's directory the current one, so the program starts there; both
// are restored before the return. Gives 1 when the program was started,
// 0 when not (also when the drive's current directory cannot be kept).
int startProgram(const ProgramCommand& command);

// Both: gives 1 when the program that commandText names was started, 0 when
// not (also for a null text or one longer than PROGRAM_COMMAND_MAX
// characters).
int runProgram(PCSZ commandText);
