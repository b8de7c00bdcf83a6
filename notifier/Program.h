// Starting a program or command script from one line of command text.
#pragma once

#include "os2def.h"

// The longest command text runProgram takes.
#define PROGRAM_COMMAND_MAX 255

// Starts the program that commandText names, with the rest of the text as
// its parameters, in a new independent session that does not wait for it.
// The text is "[d:][directory\]program [parameters]": slashes and
// backslashes both separate, double quotes keep separators and spaces inside
// the program name (and stay in it). For the call only, the named drive
// becomes the default drive and the program's directory the current one, so
// the program starts there; both are restored before the return. Gives 1
// when the program was started, 0 when not (also for a null text or one
// longer than PROGRAM_COMMAND_MAX characters).
int runProgram(PCSZ commandText);
