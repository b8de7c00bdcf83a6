// The removal script "RemoveOV.cmd": what an uninstallation leaves for the
// command processor to remove once the installer has ended, the installer
// itself and the program directory.
#pragma once

#include "ProgramDirectory.h"
#include "os2def.h"

// The removal script as the last uninstallation wrote it and the main
// window starts it: "\RemoveOV.cmd" in the root directory of the current
// drive when that is the user's own, otherwise "C:\RemoveOV.cmd" in the
// root of C:, the home folder.
extern CHAR removalScriptName[32];

// The lines of the script that name the program directory: deleting the
// installer, removing the directory (and saying so when it stays) and
// deleting the script.
struct ScriptLines {
    CHAR deleteInstaller[textMax];
    CHAR echoDirectory[textMax];
    CHAR removeDirectory[textMax];
    CHAR directoryKept[textMax];
    CHAR deleteScript[textMax];
};

enum ScriptNaming { NamedWhole, NameTooLong, NameUnsafe };

// The lines for the directory's full name; *unsafe gets the character that
// the script cannot name (a character the command language gives a meaning
// of its own, or a control character).
ScriptNaming buildScriptLines(const CHAR* full, ScriptLines* lines, CHAR* unsafe);

// The character as a log line names it: "the character &", "the control
// character 0x09".
void describeCharacter(CHAR c, CHAR* out);

// Where the removal script goes: into the root directory of the current
// drive when that is the user's own place, otherwise (a suite run from drive
// Z:, the host's root, for one) into the root of C:, the home folder.
void chooseScriptLocation();

// Whether the script can be written where it goes, tried before anything is
// removed. An earlier script stays as it is; a file made for the test goes.
bool scriptCanBeWritten();

// Writes the removal script where chooseScriptLocation put it, replacing
// any earlier one. Lines end in CR LF.
bool writeRemovalScript(const ScriptLines& named);
