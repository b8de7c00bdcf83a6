// The removal script: its name, where it goes, its lines and writing it.
#include "RemovalScript.h"

#include <cstdio>
#include <cstring>

#include "os2dos.h"

CHAR removalScriptName[32] = "\\RemoveOV.cmd";

namespace {

// The first character that the command language gives a meaning of its own
// (redirection, pipes, command chaining, variables, escapes, wildcards, and
// the quote itself), or a control character: a directory whose name holds
// one cannot be named safely in the script. nullptr when there is none.
const CHAR* unsafeForScript(const CHAR* text) {
    for (const CHAR* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || std::strchr("\"%&|<>^*?", c) != nullptr) return p;
    }
    return nullptr;
}

// A name as a command argument of the script: in double quotes when it holds
// a character that separates arguments.
bool scriptArgument(const CHAR* name, CHAR* out) {
    if (std::strpbrk(name, " \t;,=()") != nullptr) return formatText(out, "\"%s\"", name);
    return formatText(out, "%s", name);
}

}  // namespace

void describeCharacter(CHAR c, CHAR* out) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127)
        formatText(out, "the control character 0x%02X", byte);
    else
        formatText(out, "the character %c", c);
}

ScriptNaming buildScriptLines(const CHAR* full, ScriptLines* lines, CHAR* unsafe) {
    if (const CHAR* bad = unsafeForScript(full)) {
        *unsafe = *bad;
        return NameUnsafe;
    }
    CHAR dir[textMax], prefix[textMax], installer[textMax], installerArg[textMax], dirArg[textMax];
    formatText(dir, "%s", full);
    fullPrefix(dir, prefix);
    bool whole = formatText(installer, "%sInstall.exe", prefix) && scriptArgument(installer, installerArg) &&
                 scriptArgument(dir, dirArg) && formatText(lines->deleteInstaller, "DEL %s", installerArg) &&
                 formatText(lines->echoDirectory, "ECHO Removing directory %s:", prefix) &&
                 formatText(lines->removeDirectory, "RD %s", dirArg) &&
                 formatText(lines->directoryKept, "IF ERRORLEVEL 1 ECHO The directory %s was left in place.", prefix) &&
                 formatText(lines->deleteScript, "DEL %s", removalScriptName);
    return whole ? NamedWhole : NameTooLong;
}

void chooseScriptLocation() {
    formatText(removalScriptName, "%s", os2UserOwnsDriveRoot(0) ? "\\RemoveOV.cmd" : "C:\\RemoveOV.cmd");
}

bool scriptCanBeWritten() {
    std::FILE* earlier = os2Fopen(removalScriptName, "rb");
    if (earlier != nullptr) std::fclose(earlier);
    std::FILE* script = os2Fopen(removalScriptName, "ab");
    if (script == nullptr) return false;
    bool closed = std::fclose(script) == 0;
    if (earlier == nullptr) DosDelete(removalScriptName);
    return closed;
}

bool writeRemovalScript(const ScriptLines& named) {
    const char* const blankLine = "ECHO \xFF";  // 0xFF shows as a blank in code page 437
    const char* const lines[] = {
        "@ECHO OFF",
        "CD \\",
        "ECHO The remaining files in your Orvendel installation will now be removed.",
        "PAUSE",
        blankLine,
        "ECHO Deleting Install.exe:",
        named.deleteInstaller,
        named.echoDirectory,
        named.removeDirectory,
        // A directory that stays (it still holds files, the user's own
        // among them) is named, and the window waits for a key, so that
        // what went wrong can be read before it closes.
        named.directoryKept,
        "IF ERRORLEVEL 1 PAUSE",
        blankLine,
        blankLine,
        "ECHO Thank you for trying Orvendel!",
        blankLine,
        blankLine,
        "ECHO A SYS1816 error follows; this is normal.",
        named.deleteScript,
    };
    std::FILE* script = os2Fopen(removalScriptName, "wb");
    if (script == nullptr) return false;
    for (const char* line : lines)
        std::fprintf(script, "%s\r\n", line);
    bool written = !std::ferror(script);
    return std::fclose(script) == 0 && written;
}
