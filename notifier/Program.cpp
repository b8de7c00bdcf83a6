// runProgram: a line of command text taken apart into drive, directory,
// program name and parameters (parseProgramCommand), and the program
// started in its own drive and directory (startProgram).

#include "Program.h"

#include <cstring>
#include <optional>
#include <vector>

#include "os2dos.h"

namespace {

// The remembered current directory: "\" and the directory as the system
// reports it, which leaves 255 bytes for that text.
const ULONG savedDirSize = 256;

bool isSeparator(CHAR c) {
    return c == '\\' || c == '/';
}

// The default drive for the life of the object; the caller's again after.
class DriveChange {
  public:
    explicit DriveChange(ULONG drive) : changed_(drive != 0) {
        if (!changed_) return;
        ULONG logicalDrives = 0;
        DosQueryCurrentDisk(&saved_, &logicalDrives);
        DosSetDefaultDisk(drive);
    }
    ~DriveChange() {
        if (changed_) DosSetDefaultDisk(saved_);
    }
    DriveChange(const DriveChange&) = delete;
    DriveChange& operator=(const DriveChange&) = delete;

  private:
    bool changed_;
    ULONG saved_ = 0;
};

// Keeps the default drive's current directory, to make it current again
// when the object goes. kept() is false when it cannot be read whole.
class DirectoryKept {
  public:
    DirectoryKept() : saved_(savedDirSize, '\0') {
        saved_[0] = '\\';
        ULONG size = savedDirSize - 1;
        kept_ = DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(saved_.data() + 1), &size) == NO_ERROR;
    }
    ~DirectoryKept() {
        if (kept_) DosSetCurrentDir(saved_.data());
    }
    DirectoryKept(const DirectoryKept&) = delete;
    DirectoryKept& operator=(const DirectoryKept&) = delete;

    bool kept() const { return kept_; }

  private:
    std::vector<CHAR> saved_;
    bool kept_ = false;
};

}  // namespace

bool parseProgramCommand(PCSZ commandText, ProgramCommand* command) {
    if (commandText == nullptr || std::strlen(commandText) > PROGRAM_COMMAND_MAX) return false;
    *command = ProgramCommand{};
    PCSZ program = commandText;

    // A drive letter and a colon at the start name the drive: A or a is 1.
    if (program[0] != '\0' && program[1] == ':') {
        const unsigned char letter = static_cast<unsigned char>(program[0]);
        command->drive = letter <= 'Z' ? static_cast<ULONG>(letter - 'A' + 1) : static_cast<ULONG>(letter - 'a' + 1);
        program += 2;
    }

    // The program name runs to the end or to the first space outside quotes.
    // Quotes stay in the name; separators inside them do not count.
    bool quoted = false;
    std::size_t length = 0;
    std::size_t lastSeparator = std::string::npos;
    for (; program[length] != '\0'; ++length) {
        const CHAR c = program[length];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == ' ') break;
            if (isSeparator(c)) lastSeparator = length;
        }
    }
    command->name.assign(program, length);

    // The directory is everything before the last separator; a separator in
    // first place is the root.
    if (lastSeparator == std::string::npos) {
        command->baseName = command->name;
    } else {
        command->directory = lastSeparator == 0 ? std::string("\\") : command->name.substr(0, lastSeparator);
        command->baseName = command->name.substr(lastSeparator + 1);
    }

    // The parameters begin at the first non-space after the program name.
    PCSZ parameters = program + length;
    while (*parameters == ' ')
        ++parameters;
    command->parameters = parameters;
    return true;
}

int startProgram(const ProgramCommand& command) {
    DriveChange drive(command.drive);
    std::string startName = command.name;
    std::optional<DirectoryKept> directory;
    if (!command.directory.empty()) {
        directory.emplace();
        if (!directory->kept()) return 0;
        // A program named by a relative folder is found from inside that
        // folder once it is current, so it is then named without it;
        // otherwise "APPS\PARTY.EXE" would be looked for in APPS\APPS.
        if (DosSetCurrentDir(command.directory.c_str()) == NO_ERROR && !isSeparator(command.directory[0]))
            startName = command.baseName;
    }

    CHAR title[1] = {'\0'};
    std::string parameters = command.parameters;
    STARTDATA startData;
    std::memset(&startData, 0, sizeof(startData));
    startData.Length = 30;
    startData.Related = SSF_RELATED_INDEPENDENT;
    startData.FgBg = SSF_FGBG_FORE;
    startData.TraceOpt = SSF_TRACEOPT_NONE;
    startData.PgmTitle = title;
    startData.PgmName = startName.data();
    startData.PgmInputs = reinterpret_cast<PBYTE>(parameters.data());
    startData.TermQ = nullptr;
    startData.Environment = nullptr;
    startData.InheritOpt = SSF_INHERTOPT_PARENT;
    ULONG session = 0;
    ULONG process = 0;
    return DosStartSession(&startData, &session, &process) == NO_ERROR ? 1 : 0;
}

int runProgram(PCSZ commandText) {
    ProgramCommand command;
    return parseProgramCommand(commandText, &command) ? startProgram(command) : 0;
}
