// runProgram: splits one line of command text into drive, directory, program
// name and parameters and starts the program in its own drive and directory.

#include "Program.h"

#include <cstdlib>
#include <cstring>

#include "os2dos.h"

namespace {

// The working block: the first half holds a copy of the command text that is
// split in place, the second half receives the program name.
const size_t WORK_HALF = PROGRAM_COMMAND_MAX + 1;
const size_t WORK_SIZE = 2 * WORK_HALF;

// The remembered current directory: "\" and the directory as the system
// reports it, which leaves 255 bytes for that text.
const size_t SAVED_DIR_SIZE = 256;

bool isSeparator(CHAR c) {
    return c == '\\' || c == '/';
}

}  // namespace

int runProgram(PCSZ commandText) {
    if (commandText == nullptr || std::strlen(commandText) > PROGRAM_COMMAND_MAX) return 0;
    CHAR* work = static_cast<CHAR*>(std::calloc(1, WORK_SIZE));
    if (work == nullptr) return 0;
    std::strcpy(work, commandText);
    CHAR* const programName = work + WORK_HALF;

    // A drive letter and a colon at the start name the drive: A or a is 1.
    bool driveNamed = false;
    ULONG drive = 0;
    CHAR* program = work;
    if (work[0] != '\0' && work[1] == ':') {
        driveNamed = true;
        const unsigned char letter = static_cast<unsigned char>(work[0]);
        drive = letter <= 'Z' ? static_cast<ULONG>(letter - 'A' + 1) : static_cast<ULONG>(letter - 'a' + 1);
        program += 2;
    }

    // The program name runs to the end or to the first space outside quotes.
    // Quotes stay in the name; separators inside them do not count.
    bool quoted = false;
    long lastSeparator = -1;
    size_t length = 0;
    for (; program[length] != '\0'; ++length) {
        const CHAR c = program[length];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == ' ') break;
            if (isSeparator(c)) lastSeparator = static_cast<long>(length);
        }
        programName[length] = c;
    }
    programName[length] = '\0';

    // The directory is everything before the last separator; a separator in
    // first place is the root.
    PCSZ directory = nullptr;
    if (lastSeparator > 0) {
        program[lastSeparator] = '\0';
        directory = program;
    } else if (lastSeparator == 0) {
        directory = "\\";
    }

    // The parameters begin at the first non-space after the program name.
    CHAR* parameters = program + length;
    while (*parameters == ' ') {
        *parameters = '\0';
        ++parameters;
    }

    ULONG savedDrive = 0;
    if (driveNamed) {
        ULONG logicalDrives = 0;
        DosQueryCurrentDisk(&savedDrive, &logicalDrives);
        DosSetDefaultDisk(drive);
    }

    CHAR* startName = programName;
    CHAR* savedDirectory = nullptr;
    if (directory != nullptr) {
        savedDirectory = static_cast<CHAR*>(std::malloc(SAVED_DIR_SIZE));
        ULONG size = SAVED_DIR_SIZE - 1;
        if (savedDirectory == nullptr ||
            DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(savedDirectory + 1), &size) != NO_ERROR) {
            if (driveNamed) DosSetDefaultDisk(savedDrive);
            std::free(savedDirectory);
            std::free(work);
            return 0;
        }
        savedDirectory[0] = '\\';
        // A program named by a relative folder is found from inside that
        // folder once it is current, so it is then named without it;
        // otherwise "APPS\PARTY.EXE" would be looked for in APPS\APPS.
        if (DosSetCurrentDir(directory) == NO_ERROR && !isSeparator(directory[0]))
            startName = programName + lastSeparator + 1;
    }

    CHAR title[1] = {'\0'};
    STARTDATA startData;
    std::memset(&startData, 0, sizeof(startData));
    startData.Length = 30;
    startData.Related = SSF_RELATED_INDEPENDENT;
    startData.FgBg = SSF_FGBG_FORE;
    startData.TraceOpt = SSF_TRACEOPT_NONE;
    startData.PgmTitle = title;
    startData.PgmName = startName;
    startData.PgmInputs = reinterpret_cast<PBYTE>(parameters);
    startData.TermQ = nullptr;
    startData.Environment = nullptr;
    startData.InheritOpt = SSF_INHERTOPT_PARENT;
    ULONG session = 0;
    ULONG process = 0;
    const APIRET rc = DosStartSession(&startData, &session, &process);

    if (savedDirectory != nullptr) {
        DosSetCurrentDir(savedDirectory);
        std::free(savedDirectory);
    }
    if (driveNamed) DosSetDefaultDisk(savedDrive);
    std::free(work);
    return rc == NO_ERROR ? 1 : 0;
}
