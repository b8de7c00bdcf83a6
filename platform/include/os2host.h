// The host unit of the platform layer: the user's home and XDG folders,
// files replaced the one safe way, files opened without waiting on a FIFO
// or a device, and helper programs run quietly. Every family, tool and
// program that needs one of these calls it here, so that each is done once.
//
// Replacing a file: the new content goes into a temporary file beside the
// target, made with O_EXCL (it never opens what already stands at its
// name, a symbolic link included) and named ".<name>.ovtmp-XXXXXX"; it is
// flushed (fsync), renamed over the target's name, and the folder is
// flushed too. A failure at any moment, a crash included, leaves the old
// file or the new one, never a mix, and a failed write leaves no temporary
// file. The writer holds a lock (flock) on its temporary file while it
// writes; a temporary of that naming that nobody holds is stale once it is
// ten seconds old (younger, it may be a writer's that has not yet locked
// it), and one older than a day is stale in any case (a file system
// without locks): the first write of a process into a folder
// removes the stale ones there, and os2host::removeStaleTemporaries does it
// on demand (DosDeleteDir, before it removes a folder).
//
// A symbolic link at the target's name is handled as the caller says
// (Links): the files the user keeps (address-book databases, the profile)
// follow their link, so the change goes to the file it points to and the
// link stays; output files (a calendar export, Save Log, the removal
// script, desktop entries, the autostart entry, copies) replace the link
// itself and never touch the file it pointed to.
//
// Errors are texts for the caller to put after the file's name ("cannot
// open: No such file or directory", "the file is read-only", "cannot
// create a temporary file in /x: Permission denied"); errno holds the
// host's reason too, for callers that turn it into an OS/2 error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace os2host {

// Folders --------------------------------------------------------------------

// The user's home folder: HOME, which must be an absolute path (trailing
// slashes dropped). Empty when HOME is unset, empty or relative; the first
// call that finds it so says it once on standard error, and everything
// that lives below the home folder (drive C:, the profile, desktop objects)
// then fails with its own error.
std::string homeFolder();
// ${XDG_CONFIG_HOME:-$HOME/.config}: a value that is not an absolute path
// is ignored, as the XDG base directories ask. Empty without a home folder
// (unless XDG_CONFIG_HOME is absolute).
std::string configHome();
// ${XDG_DATA_HOME:-$HOME/.local/share}, likewise.
std::string dataHome();
// ${XDG_STATE_HOME:-$HOME/.local/state}, likewise.
std::string stateHome();
// The user's runtime folder: XDG_RUNTIME_DIR when it is an absolute path,
// else /tmp (the XDG base directories' fallback of choice).
std::string runtimeFolder();
// The user's desktop folder: XDG_DESKTOP_DIR from
// ${XDG_CONFIG_HOME}/user-dirs.dirs, else the variable XDG_DESKTOP_DIR
// when absolute, else $HOME/Desktop. Empty without a home folder.
std::string desktopFolder();
// A host path with repeated slashes collapsed and trailing ones dropped
// ("/" stays "/").
std::string cleanPath(const std::string& path);
// Sixteen hex digits that stand for the text in a file's name (FNV-1a,
// 64 bits): the same text gives the same name on every run.
std::string nameDigest(const std::string& text);
// Makes the folder and the folders above it that are missing, new ones
// with the permission bits mode (less the umask). True when it is a folder
// in the end; otherwise false with the reason in *error (when not null).
bool makeFolders(const std::string& path, unsigned mode = 0755, std::string* error = nullptr);

// Replacing files ------------------------------------------------------------

// What a symbolic link at the target's name means.
enum class Links {
    Follow,   // the change goes to the file it points to; the link stays
    Replace,  // the link itself is replaced; the file it points to stays as it was
};

struct ReplaceOptions {
    Links links = Links::Replace;
    // Never replace: an existing name (a link too) fails with errno EEXIST
    // and "the file already exists"; a name that appears while the new file
    // is written is not replaced either.
    bool createOnly = false;
    // Permission bits of a new file: 0 gives 0666 less the umask.
    unsigned newMode = 0;
    // A replaced regular file keeps its permission bits and, where the
    // user may, its owner and group; otherwise the new file gets newMode.
    bool keepMode = true;
    // Refuse a file the user may not write (no write permission bit, or
    // none for this user), even where the folder would allow replacing it:
    // "the file is read-only", errno EACCES.
    bool refuseReadOnly = false;
    // Lock the existing file itself (flock, waiting for the other writers
    // that lock it) before anything is read or written, and make sure the
    // lock holds the file that the name denotes: a writer that waited
    // while another replaced the file locks the new one. The old file's
    // bytes can then be read (readOld, copyOld). The file must exist.
    bool lock = false;
};

// One replacement of a file: open, write the new content (and read the old
// one), commit. Not committed, the destructor removes the temporary file
// and leaves the target as it was.
class FileReplacement {
  public:
    FileReplacement();
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Finds the target (through a symbolic link with Links::Follow) and
    // checks what stands there: nothing, or a regular file (a symbolic
    // link too, with Links::Replace); a folder, FIFO, device or socket is
    // refused at once without being opened for more than a look. With lock,
    // locks it. The temporary file is made at the first write.
    bool open(const std::string& path, const ReplaceOptions& options, std::string* error);

    // The host path that is replaced: the path given, or where its
    // symbolic link points.
    const std::string& target() const;
    // Whether a file stands at the target now.
    bool exists() const;
    // The names the old file has (its hard links); 0 for none. With more
    // than one, the other names keep the old file.
    unsigned long oldLinks() const;

    // Reads the locked old file from its start on, through a buffer of
    // 64 KiB: up to size bytes, fewer only at its end. -1 with the reason
    // on a read error.
    long readOld(void* out, std::size_t size, std::string* error);
    // Appends the locked old file's bytes from offset to its end to the
    // new content, without holding them in memory.
    bool copyOld(std::uint64_t offset, std::string* error);

    // Appends bytes to the new content.
    bool write(const void* bytes, std::size_t size, std::string* error);
    // The temporary file's descriptor, for the platform's own file calls
    // that copy with the kernel's help; -1 when it cannot be made (errno
    // and *error tell).
    int descriptor(std::string* error);

    // Flushes the new content and puts it in place. False with the reason
    // when it cannot be: the target is then as it was.
    bool commit(std::string* error);
    // Gives up: removes the temporary file; the target stays as it was.
    void abort();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Replaces (or creates) the file at path with content in one step.
bool replaceFile(const std::string& path, const std::string& content, const ReplaceOptions& options,
                 std::string* error);

// A stream (fopen-style, mode "w", "wb", "w+" ...) whose writes go into a
// replacement of the file at path, which fclose commits: fclose gives EOF
// and errno when the file could not be put in place, and the old file then
// stays. A stream never closed leaves the old file and a stale temporary.
// Null with errno (and the reason in *error when not null) when the file
// cannot be replaced.
std::FILE* openReplacement(const std::string& path, const ReplaceOptions& options, const char* mode,
                           std::string* error = nullptr);

// For the platform's own file calls: copies the open file in, from the
// offset from to its end, to out's position, with the kernel's help where
// it can. False with the reason.
bool copyDescriptor(int in, std::uint64_t from, int out, std::string* error);

// Removes the stale temporary files of the suite's naming in the folder
// (see the top of this file), and those of its earlier namings that are
// older than a day. With anyAge, for a folder where no other writer may be
// at work (a program's own folder about to be filled or emptied), every one
// that no writer holds goes, whatever its age, and those of the earlier
// namings too. Gives the names removed, sorted.
std::vector<std::string> removeStaleTemporaries(const std::string& folder, bool anyAge = false);

// Opening files ----------------------------------------------------------------

// What an error says of a file type that is not a regular file (st_mode):
// "not a regular file (a folder)", "(a FIFO)", "(a device)", "(a socket)".
std::string notRegularText(unsigned mode);

// Opens a host file with fopen's modes without ever waiting: the open does
// not block (O_NONBLOCK, so a FIFO without a writer cannot hold it up) and
// only a regular file is taken. A folder gives errno EISDIR; a FIFO, device
// or socket EACCES; *error (when not null) then says which
// (notRegularText). Writing modes other than "w" write in place ("a", "r+");
// for them a symbolic link at the name is refused with ELOOP, since an
// output file never writes through a link. "w" is a replacement
// (openReplacement with Links::Replace).
std::FILE* openFile(const std::string& path, const char* mode, std::string* error = nullptr);

// Helper programs ----------------------------------------------------------

// Runs a helper program quietly (no input or output; argv[0] found in
// PATH) and waits at most timeoutMs for it; its exit status, or -1 when it
// did not start, was killed after the timeout or its status is unknown.
int runQuiet(const std::vector<std::string>& argv, int timeoutMs = 10000);

}  // namespace os2host
