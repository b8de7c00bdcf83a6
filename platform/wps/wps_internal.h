// Internals of the desktop object services, shared by its sources and tests.
//
// A setup string ("KEY=VALUE;KEY=VALUE") describes an object. Folders
// (WPFolder) become folders on the Linux desktop with a .directory file for
// their icon; programs (WPProgram) become desktop entries. What each object
// made is recorded in the user profile under its object id.
#pragma once

#include <string>
#include <vector>

#include "os2def.h"

namespace os2wps {

// Setup strings ----------------------------------------------------------------

struct SetupPair {
    std::string key;  // as written ("view styles" keeps its blank)
    std::string value;
};
using SetupPairs = std::vector<SetupPair>;

// Splits a setup string at ';' into KEY=VALUE pairs. Pieces without '=' are
// dropped; unknown keys are kept.
SetupPairs parseSetup(const std::string& text);
// The pairs joined again as "KEY=VALUE;KEY=VALUE".
std::string joinSetup(const SetupPairs& setup);
// The pair with the key (compared without regard to case), or nullptr.
const SetupPair* findSetup(const SetupPairs& setup, const char* key);
// The value of the key, or an empty text.
std::string setupValue(const SetupPairs& setup, const char* key);
// The old pairs with every pair of the update put in their place (or added).
SetupPairs mergeSetup(const SetupPairs& old, const SetupPairs& update);

// Desktop entry texts -------------------------------------------------------------

// A string value escaped for a desktop entry (backslash, line ends, tab, a
// leading blank).
std::string escapeValue(const std::string& text);
// One Exec argument: quoted in double quotes when it holds a reserved
// character, a literal '%' doubled. The result still needs escapeValue.
std::string quoteExecArgument(const std::string& argument);
// A file URL for a host path, every byte outside the unreserved set and '/'
// percent-encoded.
std::string fileUrl(const std::string& hostPath);
// Splits program parameters into arguments at blanks and tabs; double quotes
// group blanks into an argument and are removed. Backslashes are literal
// (OS/2 paths end in them).
std::vector<std::string> splitParameters(const std::string& parameters);
// True when the text is valid UTF-8.
bool isUtf8(const std::string& text);

// What a WPProgram's setup string becomes.
struct ProgramEntry {
    std::vector<std::string> argv;  // the command; host paths
    std::string fieldCode;          // "%f" or "%u" when files may be passed, else empty
    std::string workingDir;         // host path, or empty
    std::string icon;               // absolute host path or a theme icon name
    bool terminal = false;
    // The application id of a PM program (os2appid.h), which its windows
    // carry: the entry's StartupWMClass. Empty for any other program.
    std::string windowClass;
};

// Maps the program's setup (EXENAME, PARAMETERS, STARTUPDIR, PROGTYPE,
// ICONFILE) to a command. Well-known OS/2 programs map to their Linux
// counterparts: "explore.exe" opens its file URL with xdg-open. False when
// the program cannot be mapped (no EXENAME, a drive that is not mapped).
bool mapProgram(const SetupPairs& setup, ProgramEntry* entry);

// The Exec value: every argument quoted, the field code appended, escaped.
std::string execLine(const ProgramEntry& entry);

// The MIME type registered for an association filter such as "*.ov".
std::string mimeTypeForFilter(const std::string& filter, const std::string& objectName);

// The text of the desktop entry of a program object.
std::string programEntryText(const std::string& title, const std::string& objectId, const std::string& setupText,
                             const ProgramEntry& entry, const std::string& mimeType, bool noDisplay);

// The text of a folder's .directory file.
std::string folderDirectoryText(const std::string& title, const std::string& objectId, const std::string& setupText,
                                const std::string& icon, const std::string& openIcon);

// The XDG menu file that puts the application entry entryFile (a desktop
// file id such as "os2-OVNotifyObject.desktop") into the submenu menuName,
// whose title and icon come from menuName + ".directory". Each program
// object brings its own file; desktops merge the submenus of one name.
std::string menuFileText(const std::string& menuName, const std::string& entryFile, const std::string& objectId);

// The desktop-directories file that gives a folder's submenu its title and
// icon.
std::string menuDirectoryText(const std::string& title, const std::string& icon, const std::string& objectId);

// The shared-mime-info package that gives the type its globs.
std::string mimePackageText(const std::string& mimeType, const std::string& comment,
                            const std::vector<std::string>& patterns);

// The title as one line: line feeds (and other control characters) become
// blanks.
std::string oneLineTitle(const std::string& title);
// A file name made of the text: '/' and control characters replaced.
std::string fileNameFor(const std::string& text);
// The object id without its angle brackets, reduced to [A-Za-z0-9_.-].
std::string objectName(const std::string& objectId);

// Host side ------------------------------------------------------------------------

// Writes a file an object makes (an entry, a .directory file, a menu file,
// a MIME package, an icon) through os2host::replaceFile: replaced whole, a
// symbolic link at its name replaced too, with the permission bits mode.
bool writeObjectFile(const std::string& path, const std::string& content, unsigned mode);

// Object records ------------------------------------------------------------------

// One thing an object made on the host.
struct MadeItem {
    std::string kind;  // "dir", "file", "mime" (a MIME package), "app" (an entry in applications),
                       // "icon" (an icon of the user's theme)
    std::string path;  // host path
};

struct ObjectRecord {
    std::string objectClass;
    std::string title;
    std::string setup;     // the setup string in force
    std::string location;  // the location as given
    std::string path;      // the object itself: its folder, or its desktop entry
    std::string mimeType;  // registered for ASSOCFILTER, or empty
    std::vector<MadeItem> made;
};

// Theme icons ----------------------------------------------------------------------

// The sizes at which an icon goes into the theme: those up to the image's
// own, and 16 at least.
std::vector<int> themeIconSizes(int imageSize);

// Installs the image file (PNG, ICO, XPM, ...; of an ICO its largest image)
// as the icon `name` of the user's hicolor theme,
// ${XDG_DATA_HOME}/icons/hicolor/<N>x<N>/apps/<name>.png, at the sizes
// above, so that menus and launchers find it by name at the size they draw.
// Each file carries the object id; a file of that name that is neither in
// the old record nor carries the id is someone else's, and then nothing is
// written. Adds the files to *made ("icon"). False when nothing was
// installed.
bool installThemeIcon(const std::string& image, const std::string& name, const std::string& objectId,
                      const ObjectRecord* old, std::vector<MadeItem>* made);
// Tells desktops that the user's hicolor theme has changed.
void refreshIcons();

// The profile application that maps object ids to records.
inline constexpr const char* RECORD_APP = "PM_Workplace:Location";

std::string recordText(const ObjectRecord& record);
bool parseRecord(const std::string& text, ObjectRecord* record);

}  // namespace os2wps
