// The program directory's names and the procedures' text buffers.
#include "ProgramDirectory.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "InstallLog.h"
#include "InstallOptions.h"
#include "os2dos.h"

bool formatText(CHAR* out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // vsnprintf returns the length the whole text would need, or a negative value on an encoding
    // error; a cut text still ends in a NUL. A 300-character text returns 300, which is not below
    // 256, so the result is false.
    int written = std::vsnprintf(out, textMax, fmt, args);
    va_end(args);
    return written >= 0 && static_cast<unsigned>(written) < textMax;
}

bool isSeparator(CHAR c) {
    return c == '\\' || c == '/';
}

void trimmedDirectory(CHAR* dir) {
    // The precision stops the copy at the field's size less one, even without a terminating NUL in
    // the field.
    formatText(dir, "%.*s", static_cast<int>(sizeof installOptions.programDirectory - 1),
               installOptions.programDirectory);
    size_t length = std::strlen(dir);
    // The length above 1 keeps a lone separator as the root. "C:\Orv\" becomes "C:\Orv", while "\"
    // stays as it is.
    if (length > 1 && isSeparator(dir[length - 1])) dir[length - 1] = '\0';
}

void directoryPrefix(const CHAR* trimmed, CHAR* prefix) {
    // A lone separator already ends in one, so adding a backslash would double it.
    if (std::strlen(trimmed) == 1 && isSeparator(trimmed[0]))
        formatText(prefix, "%s", trimmed);
    else
        formatText(prefix, "%s\\", trimmed);
}

bool directoryFits(HWND hwndLog, const CHAR* dir) {
    if (std::strlen(dir) <= MAX_PROGRAM_DIRECTORY) return true;
    logLine(hwndLog, "The program directory is too long: at most %d characters are supported.", MAX_PROGRAM_DIRECTORY);
    return false;
}

void fullPrefix(const CHAR* full, CHAR* prefix) {
    size_t length = std::strlen(full);
    // A name that already ends in a separator, such as the root "C:\", is its own prefix.
    if (length > 0 && isSeparator(full[length - 1]))
        formatText(prefix, "%s", full);
    else
        formatText(prefix, "%s\\", full);
}

FullNaming fullDirectory(const CHAR* prefix, CHAR* full) {
    // The result buffer is textMax bytes. A longer full name gives ERROR_BUFFER_OVERFLOW, and any
    // other failure counts as unknown.
    APIRET rc = DosQueryPathInfo(prefix, FIL_QUERYFULLNAME, full, textMax);
    if (rc == NO_ERROR) return FullName;
    return rc == ERROR_BUFFER_OVERFLOW ? FullNameTooLong : FullNameUnknown;
}

void logOutsideEntry(HWND hwndLog, PCSZ entry) {
    logLine(hwndLog, "Skipped %s : the name leads outside the program directory.", entry);
}
