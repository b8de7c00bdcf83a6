// Making and removing the suite's desktop objects.
#include "DesktopObjects.h"

#include <cstdio>
#include <cstring>

#include "InstallLog.h"
#include "os2dos.h"
#include "os2wps.h"

namespace {

// Every setup string and path is built whole in a buffer of this size.
constexpr int textSize = 256;

enum SetupKind {
    ProgramSetup,   // prefix, value
    InstallSetup,   // prefix, value, quote, prefix, quote, prefix
    DocumentSetup,  // quote, URL prefix, value, quote
};

struct ProgramObject {
    PCSZ title;
    PCSZ format;
    SetupKind kind;
    LONG InstallOptions::*option;
    PCSZ fileName;  // tested in the program directory when the option is clear
    PCSZ key;
    PCSZ keyMissing;
    PCSZ created;
    PCSZ failed;
};

const ProgramObject programObjects[] = {
    {"Orvendel", "OBJECTID=<OrvendelObject>;ASSOCFILTER=*.ov;EXENAME=%s%s;PROGTYPE=PM", ProgramSetup,
     &InstallOptions::installProgram, "Orvendel.exe", "Orvendel=", "Unable to find Orvendel= in [WPInstall].",
     "Created Orvendel program object.", "Unable to create Orvendel program object."},
    {"Orvendel\nInstallation", "OBJECTID=<OVInstallObject>;EXENAME=%s%s;PARAMETERS=%s%s%s;STARTUPDIR=%s;PROGTYPE=PM;",
     InstallSetup, &InstallOptions::installProgram, "Install.exe",
     "Install=", "Unable to find Install= in [WPInstall].", "Created Orvendel Install program object.",
     "Unable to create Orvendel Install program object."},
    {"Orvendel\nUser's Guide",
     "OBJECTID=<OVDocObject>;EXENAME=explore.exe;PROGTYPE=PM;PARAMETERS=-q %sfile:///%sdoc\\%s%s", DocumentSetup,
     &InstallOptions::installDocumentation, "doc\\Orvendel.html", "Doc=", "Unable to find Doc= in [WPInstall].",
     "Created Orvendel Documentation (WebExplorer) object.",
     "Unable to create Orvendel Documentation (WebExplorer) object."},
    {"Orvendel\nBirthday Notification", "OBJECTID=<OVNotifyObject>;EXENAME=%s%s;PROGTYPE=PM", ProgramSetup,
     &InstallOptions::installNotifier, "OVNotify.exe", "OVNotify=", "Unable to find OVNotify= in [WPInstall].",
     "Created Orvendel Birthday Notification program object.",
     "Unable to create Orvendel Birthday Notification program object."},
};

struct RemovedObject {
    PCSZ objectId;
    PCSZ removed;
    PCSZ notRemoved;
    PCSZ notFound;
};

// In the order of removal: the folder after the objects made in it.
const RemovedObject removedObjects[] = {
    {"<OrvendelObject>", "Orvendel program object removed.", "Unable to remove Orvendel program object.",
     "Unable to locate Orvendel program object."},
    {"<OVInstallObject>", "Orvendel Installation program object removed.",
     "Unable to remove Orvendel Installation program object.",
     "Unable to locate Orvendel Installation program object."},
    {"<OVDocObject>", "Orvendel User's Guide object removed.", "Unable to remove Orvendel User's Guide object.",
     "Unable to locate Orvendel User's Guide object."},
    {"<OVNotifyObject>", "Orvendel Birthday Notification program object removed.",
     "Unable to remove Orvendel Birthday Notification program object.",
     "Unable to locate Orvendel Birthday Notification program object."},
    {"<OVFolder>", "Orvendel folder removed.", "Unable to remove Orvendel folder.",
     "Unable to locate Orvendel folder."},
};

// True when the text was built whole into the buffer.
bool fits(int written) {
    return written >= 0 && written < textSize;
}

// Tests whether the file exists by opening it for reading; nothing is read.
bool fileExists(PCSZ prefix, PCSZ fileName) {
    CHAR path[textSize];
    if (!fits(std::snprintf(path, sizeof path, "%s%s", prefix, fileName))) return false;
    std::FILE* file = os2Fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// The prefix as it follows "file:///": without a leading separator.
PCSZ urlPrefix(PCSZ prefix) {
    return (prefix[0] == '\\' || prefix[0] == '/') ? prefix + 1 : prefix;
}

// The quote around a parameter that holds the prefix: blanks separate
// parameters, so a directory with blanks must be quoted to reach the
// program as one argument. Backslashes are plain characters in parameters,
// also the one before the closing quote.
PCSZ parameterQuote(PCSZ prefix) {
    return std::strpbrk(prefix, " \t") != nullptr ? "\"" : "";
}

}  // namespace

LONG createDesktopObjects(HWND hwndLogWindow, const InstallOptions* options, PCSZ prefix, InstallDataReader* reader) {
    if (!reader->findSection("[WPInstall]")) {
        addLine(hwndLogWindow, "Unable to find [WPInstall] in Install.dat .");
        return 0;
    }
    addLine(hwndLogWindow, "Creating Workplace Shell desktop objects:");

    CHAR setup[textSize];
    HOBJECT folder = 0;
    if (fits(std::snprintf(setup, sizeof setup,
                           "OBJECTID=<OVFolder>;ICONFILE=%sOVFolder.ico;ICONNFILE=1,%sOVFolder_A.ico;ALWAYSSORT=YES;"
                           "DEFAULTVIEW=ICON;view styles=NONGRID;WORKAREA=NO",
                           prefix, prefix))) {
        folder = WinCreateObject("WPFolder", "Orvendel", setup, "<WP_DESKTOP>", CO_UPDATEIFEXISTS);
    }
    if (!folder) {
        addLine(hwndLogWindow, "Unable to create Orvendel folder on desktop.");
        return 0;
    }
    addLine(hwndLogWindow, "Created Orvendel folder on desktop.");

    // Where the folder stands; when the query fails the location stays
    // empty and the first program object's creation decides.
    CHAR location[textSize] = "";
    WinQueryObjectPath(folder, location, sizeof location);

    for (const ProgramObject& object : programObjects) {
        if (!(options->*object.option) && !fileExists(prefix, object.fileName)) continue;

        PCSZ value = reader->findKey(object.key);
        if (!value) {
            addLine(hwndLogWindow, object.keyMissing);
            return 0;
        }
        int written = -1;
        switch (object.kind) {
            case ProgramSetup:
                written = std::snprintf(setup, sizeof setup, object.format, prefix, value);
                break;
            case InstallSetup:
                written = std::snprintf(setup, sizeof setup, object.format, prefix, value, parameterQuote(prefix),
                                        prefix, parameterQuote(prefix), prefix);
                break;
            case DocumentSetup:
                written = std::snprintf(setup, sizeof setup, object.format, parameterQuote(prefix), urlPrefix(prefix),
                                        value, parameterQuote(prefix));
                break;
        }
        HOBJECT made = 0;
        if (fits(written)) made = WinCreateObject("WPProgram", object.title, setup, location, CO_UPDATEIFEXISTS);
        if (!made) {
            addLine(hwndLogWindow, object.failed);
            return 0;
        }
        addLine(hwndLogWindow, object.created);
    }

    addLine(hwndLogWindow, "");
    return 1;
}

void removeDesktopObjects(HWND hwndLogWindow) {
    addLine(hwndLogWindow, "Removing Workplace Shell desktop objects:");
    for (const RemovedObject& object : removedObjects) {
        HOBJECT handle = WinQueryObject(object.objectId);
        if (!handle) {
            addLine(hwndLogWindow, object.notFound);
        } else if (WinDestroyObject(handle)) {
            addLine(hwndLogWindow, object.removed);
        } else {
            addLine(hwndLogWindow, object.notRemoved);
        }
    }
}
