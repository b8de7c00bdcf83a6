// Desktop objects: WinCreateObject, WinQueryObjectPath, WinQueryObject,
// WinDestroyObject.
//
// Locations are object ids in angle brackets ("<WP_DESKTOP>", or the id of
// a folder made here) or OS/2 folder names such as WinQueryObjectPath
// reports them ("C:\Desktop\Orvendel"), which go through the drive mapping.
//
// Every object with an OBJECTID is recorded in the user profile
// (application "PM_Workplace:Location", key the id) with the files and
// folders it made, so that it is found by id in any process, updated in
// place and removed exactly. Handles are indexes (from 1) into this
// process's table of ids.
//
// Many desktops show no desktop icons at all, so a program object is also an
// entry among the user's applications, which menus and launchers list; in a
// folder object it goes into that folder's submenu (an XDG menu file of its
// own, merged with the others of the folder, and the folder's
// desktop-directories file for the submenu's title and icon). Program and
// folder icons go into the user's icon theme.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "os2dos.h"
#include "os2host.h"
#include "os2prf.h"
#include "os2wps.h"
#include "wps_internal.h"

namespace os2wps {

namespace {

constexpr const char* DESKTOP_ID = "<WP_DESKTOP>";

// Where the user's menu files are merged into the desktop's application
// menu: ${XDG_CONFIG_HOME}/menus/${XDG_MENU_PREFIX}applications-merged.
std::string mergedMenuFolder() {
    const char* prefix = std::getenv("XDG_MENU_PREFIX");
    std::string name = prefix && std::strchr(prefix, '/') == nullptr ? prefix : "";
    return os2host::configHome() + "/menus/" + name + "applications-merged";
}

}  // namespace

bool writeObjectFile(const std::string& path, const std::string& content, unsigned mode) {
    os2host::ReplaceOptions options;
    options.newMode = mode;
    options.keepMode = false;
    return os2host::replaceFile(path, content, options, nullptr);
}

namespace {

struct HandleEntry {
    std::string id;       // the object id; empty for an object made without one
    ObjectRecord record;  // the record of an object without an id
};

std::vector<HandleEntry>& handleTable() {
    static std::vector<HandleEntry> table;
    return table;
}

HOBJECT handleForId(const std::string& id) {
    std::vector<HandleEntry>& table = handleTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].id == id) return static_cast<HOBJECT>(i + 1);
    }
    table.push_back({id, ObjectRecord()});
    return static_cast<HOBJECT>(table.size());
}

HandleEntry* entryFor(HOBJECT handle) {
    std::vector<HandleEntry>& table = handleTable();
    if (handle == 0 || handle > table.size()) return nullptr;
    return &table[handle - 1];
}

bool loadRecord(const std::string& id, ObjectRecord* record) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, RECORD_APP, id.c_str(), &size) || size == 0) return false;
    std::string text(size, '\0');
    ULONG length = size;
    if (!PrfQueryProfileData(HINI_USERPROFILE, RECORD_APP, id.c_str(), text.data(), &length)) return false;
    text.resize(std::min<ULONG>(length, size));
    return parseRecord(text, record);
}

bool saveRecord(const std::string& id, const ObjectRecord& record) {
    std::string text = recordText(record);
    return PrfWriteProfileData(HINI_USERPROFILE, RECORD_APP, id.c_str(), text.data(), static_cast<ULONG>(text.size()));
}

void forgetRecord(const std::string& id) {
    PrfWriteProfileString(HINI_USERPROFILE, RECORD_APP, id.c_str(), nullptr);
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool anyMadeExists(const ObjectRecord& record) {
    for (const MadeItem& item : record.made) {
        if (pathExists(item.path)) return true;
    }
    return false;
}

bool wasMade(const ObjectRecord* record, const std::string& path) {
    if (!record) return false;
    for (const MadeItem& item : record->made) {
        if (item.path == path) return true;
    }
    return false;
}

std::string parentOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// True when writing the file replaces nothing of someone else's: it does
// not exist, this object made it, or it carries this object's id.
bool mayWrite(const std::string& path, const std::string& objectId, const ObjectRecord* old) {
    if (!pathExists(path) || wasMade(old, path)) return true;
    if (objectId.empty()) return false;
    std::FILE* file = os2host::openFile(path, "r");
    if (!file) return false;
    std::string mark = "X-OS2-ObjectId=" + escapeValue(objectId) + "\n";
    char line[1024];
    bool ours = false;
    while (!ours && std::fgets(line, sizeof line, file))
        ours = mark == line;
    std::fclose(file);
    return ours;
}

// The host folder of a location; the desktop folder is made when missing.
bool locationFolder(const std::string& location, std::string* folder) {
    if (location.empty()) return false;
    if (location[0] == '<') {
        if (location == DESKTOP_ID) {
            *folder = os2host::desktopFolder();
            return os2host::makeFolders(*folder);
        }
        ObjectRecord record;
        if (!loadRecord(location, &record) || record.objectClass != "WPFolder") return false;
        *folder = record.path;
        return isFolder(*folder);
    }
    *folder = os2HostPath(location.c_str());
    return !folder->empty() && isFolder(*folder);
}

// The id of the folder object whose folder is hostFolder, or an empty text.
std::string folderObjectAt(const std::string& hostFolder) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, RECORD_APP, nullptr, &size) || size == 0) return {};
    std::string keys(size, '\0');
    if (!PrfQueryProfileData(HINI_USERPROFILE, RECORD_APP, nullptr, keys.data(), &size)) return {};
    for (std::size_t at = 0; at < keys.size() && keys[at] != '\0';) {
        std::string id = keys.c_str() + at;
        at += id.size() + 1;
        ObjectRecord record;
        if (loadRecord(id, &record) && record.objectClass == "WPFolder" && record.path == hostFolder) return id;
    }
    return {};
}

// The name of an object's theme icon, and of a folder object's submenu.
std::string themeName(const std::string& name) {
    return "os2-" + objectName(name);
}

void refreshMime() {
    os2host::runQuiet({"update-mime-database", os2host::dataHome() + "/mime"});
}
void refreshApplications() {
    os2host::runQuiet({"update-desktop-database", os2host::dataHome() + "/applications"});
}

// Removes what the record made, files first and folders last. A folder that
// holds anything else is kept, and then nothing is removed. What could not
// be removed stays in the record. True when everything is gone.
bool removeMade(ObjectRecord* record) {
    std::set<std::string> own;
    for (const MadeItem& item : record->made)
        own.insert(item.path);
    for (const MadeItem& item : record->made) {
        if (item.kind != "dir") continue;
        DIR* dir = ::opendir(item.path.c_str());
        if (!dir) continue;
        bool foreign = false;
        while (struct dirent* child = ::readdir(dir)) {
            if (std::strcmp(child->d_name, ".") == 0 || std::strcmp(child->d_name, "..") == 0) continue;
            if (!own.count(item.path + "/" + child->d_name)) foreign = true;
        }
        ::closedir(dir);
        if (foreign) return false;
    }

    std::vector<MadeItem> left;
    bool mime = false;
    bool applications = false;
    bool icons = false;
    for (auto it = record->made.rbegin(); it != record->made.rend(); ++it) {
        int rc = it->kind == "dir" ? ::rmdir(it->path.c_str()) : ::unlink(it->path.c_str());
        if (rc != 0 && errno != ENOENT) {
            left.insert(left.begin(), *it);
            continue;
        }
        mime = mime || it->kind == "mime";
        applications = applications || it->kind == "app";
        icons = icons || it->kind == "icon";
    }
    if (mime) refreshMime();
    if (applications) refreshApplications();
    if (icons) refreshIcons();
    record->made = left;
    return left.empty();
}

// Makes or rewrites a folder object at path.
bool buildFolder(const std::string& path, const std::string& title, const std::string& objectId,
                 const std::string& setupText, const SetupPairs& setup, const ObjectRecord* old, ObjectRecord* record) {
    if (pathExists(path) && !isFolder(path)) return false;
    if (!os2host::makeFolders(path)) return false;
    record->made.push_back({"dir", path});

    std::string icon;
    std::string iconFile = setupValue(setup, "ICONFILE");
    if (!iconFile.empty()) icon = os2HostPath(iconFile.c_str());
    // ICONNFILE=1,<file>: the icon of the open folder.
    std::string openIcon;
    std::string openIconFile = setupValue(setup, "ICONNFILE");
    std::size_t comma = openIconFile.find(',');
    if (comma != std::string::npos && openIconFile.substr(0, comma) == "1" && comma + 1 < openIconFile.size()) {
        openIcon = os2HostPath(openIconFile.substr(comma + 1).c_str());
    }

    // The .directory file carries the icon; a foreign one is left alone.
    std::string directoryFile = path + "/.directory";
    if (mayWrite(directoryFile, objectId, old)) {
        if (!writeObjectFile(directoryFile, folderDirectoryText(title, objectId, setupText, icon, openIcon), 0644))
            return false;
        record->made.push_back({"file", directoryFile});
    }
    if (!icon.empty()) os2host::runQuiet({"gio", "set", path, "metadata::custom-icon", fileUrl(icon)});
    record->path = path;

    // The submenu that the program objects in this folder join, with the
    // folder's title and icon.
    if (objectId.empty()) return true;
    std::string menuName = themeName(objectId);
    std::string menuIcon = icon.empty() ? "folder" : icon;
    if (!icon.empty() && installThemeIcon(icon, menuName, objectId, old, &record->made)) {
        menuIcon = menuName;
        refreshIcons();
    }
    std::string directories = os2host::dataHome() + "/desktop-directories";
    std::string menuDirectory = directories + "/" + menuName + ".directory";
    if (mayWrite(menuDirectory, objectId, old)) {
        if (!os2host::makeFolders(directories) ||
            !writeObjectFile(menuDirectory, menuDirectoryText(title, menuIcon, objectId), 0644))
            return false;
        record->made.push_back({"file", menuDirectory});
    }
    return true;
}

// Makes or rewrites a program object as the desktop entry at path (or a
// free name next to it when path belongs to someone else and is not fixed).
bool buildProgram(std::string path, bool pathFixed, const std::string& title, const std::string& objectId,
                  const std::string& setupText, const SetupPairs& setup, const ObjectRecord* old,
                  ObjectRecord* record) {
    ProgramEntry entry;
    if (!mapProgram(setup, &entry)) return false;
    for (const std::string& argument : entry.argv) {
        if (!isUtf8(argument)) return false;
    }
    if (!isUtf8(entry.workingDir) || !isUtf8(entry.icon) || !isUtf8(setupText)) return false;

    if (!mayWrite(path, objectId, old)) {
        if (pathFixed) return false;
        std::string stem = path.substr(0, path.size() - 8);  // without ".desktop"
        for (int n = 2;; ++n) {
            path = stem + "-" + std::to_string(n) + ".desktop";
            if (mayWrite(path, objectId, old)) break;
        }
    }
    std::string name = path.substr(path.rfind('/') + 1);
    name = name.substr(0, name.size() - 8);

    // The program's icon file goes into the theme, and the entries name it.
    if (!entry.icon.empty() && entry.icon[0] == '/' &&
        installThemeIcon(entry.icon, themeName(name), objectId, old, &record->made)) {
        entry.icon = themeName(name);
        refreshIcons();
    }

    // ASSOCFILTER: the patterns become a MIME type of the user's that the
    // entry opens.
    std::string filter = setupValue(setup, "ASSOCFILTER");
    std::vector<std::string> patterns;
    for (std::size_t start = 0; start <= filter.size();) {
        std::size_t end = filter.find(',', start);
        if (end == std::string::npos) end = filter.size();
        std::string pattern = filter.substr(start, end - start);
        if (!pattern.empty()) patterns.push_back(pattern);
        start = end + 1;
    }
    std::string mimeType;
    if (!patterns.empty()) {
        mimeType = mimeTypeForFilter(filter, name);
        std::string packages = os2host::dataHome() + "/mime/packages";
        std::string package = packages + "/os2-" + name + ".xml";
        if (!os2host::makeFolders(packages) ||
            !writeObjectFile(package, mimePackageText(mimeType, oneLineTitle(title) + " document", patterns), 0644))
            return false;
        record->made.push_back({"mime", package});
        refreshMime();
    }
    record->mimeType = mimeType;

    if (!writeObjectFile(path, programEntryText(title, objectId, setupText, entry, mimeType, false), 0755))
        return false;
    record->made.push_back({"file", path});
    record->path = path;
    // GNOME-family desktops run an entry on the desktop only when trusted.
    os2host::runQuiet({"gio", "set", path, "metadata::trusted", "true"});

    // The entry among the user's applications: menus and launchers list it,
    // and the file association is found there. A foreign file of its name is
    // left alone, and the object then has no menu entry.
    std::string applications = os2host::dataHome() + "/applications";
    std::string applicationId = "os2-" + name + ".desktop";
    std::string copy = applications + "/" + applicationId;
    if (!mayWrite(copy, objectId, old)) return true;
    if (!os2host::makeFolders(applications) ||
        !writeObjectFile(copy, programEntryText(title, objectId, setupText, entry, mimeType, false), 0644))
        return false;
    record->made.push_back({"app", copy});
    // In a folder object, the entry goes into the folder's submenu.
    std::string folderId = folderObjectAt(parentOf(path));
    if (!folderId.empty()) {
        std::string menus = mergedMenuFolder();
        std::string menu = menus + "/os2-" + name + ".menu";
        if (mayWrite(menu, objectId, old)) {
            if (!os2host::makeFolders(menus) ||
                !writeObjectFile(menu, menuFileText(themeName(folderId), applicationId, objectId), 0644))
                return false;
            record->made.push_back({"file", menu});
        }
    }
    refreshApplications();
    return true;
}

}  // namespace

}  // namespace os2wps

using namespace os2wps;

HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags) {
    if (!pszClassName || !pszTitle) return 0;
    std::string objectClass = pszClassName;
    bool folderClass = objectClass == "WPFolder";
    if (!folderClass && objectClass != "WPProgram") return 0;
    std::string title = pszTitle;
    std::string setupText = pszSetupString ? pszSetupString : "";
    std::string location = pszLocation ? pszLocation : "";
    SetupPairs setup = parseSetup(setupText);
    std::string objectId = setupValue(setup, "OBJECTID");
    if (objectId == DESKTOP_ID) return 0;

    ObjectRecord old;
    bool haveOld = !objectId.empty() && loadRecord(objectId, &old);
    if (haveOld && !anyMadeExists(old)) {
        // Everything it made is gone: the id is free again.
        forgetRecord(objectId);
        haveOld = false;
    }
    if (haveOld) {
        if (ulFlags == CO_FAILIFEXISTS) return 0;
        if (ulFlags == CO_REPLACEIFEXISTS) {
            if (!removeMade(&old)) return 0;
            forgetRecord(objectId);
            haveOld = false;
        } else if (old.objectClass != objectClass) {
            return 0;
        }
    }

    ObjectRecord record;
    record.objectClass = objectClass;
    record.title = title;
    record.location = location;
    std::string path;
    bool inPlace = haveOld && isFolder(parentOf(old.path));
    if (inPlace) {
        // An update keeps the object where it stands; keys not given keep
        // their values.
        SetupPairs oldSetup = parseSetup(old.setup);
        bool coversOld = true;
        for (const SetupPair& pair : oldSetup) {
            if (!findSetup(setup, pair.key.c_str())) coversOld = false;
        }
        setup = mergeSetup(oldSetup, setup);
        if (!coversOld) setupText = joinSetup(setup);
        record.location = old.location;
        path = old.path;
    } else {
        std::string folder;
        if (!locationFolder(location, &folder)) return 0;
        std::string name = folderClass        ? fileNameFor(title)
                           : objectId.empty() ? fileNameFor(title)
                                              : objectName(objectId);
        if (name.empty()) return 0;
        path = folder + "/" + name + (folderClass ? "" : ".desktop");
    }

    record.setup = setupText;
    const ObjectRecord* previous = haveOld ? &old : nullptr;
    bool made = folderClass ? buildFolder(path, title, objectId, setupText, setup, previous, &record)
                            : buildProgram(path, inPlace, title, objectId, setupText, setup, previous, &record);
    // The record is kept before anything of the earlier version goes, so
    // that what is on the desktop is always recorded.
    if (made && !objectId.empty()) made = saveRecord(objectId, record);
    if (!made) {
        // Take back what this call made that no earlier version had.
        ObjectRecord partial;
        for (const MadeItem& item : record.made) {
            if (!wasMade(previous, item.path)) partial.made.push_back(item);
        }
        removeMade(&partial);
        return 0;
    }

    if (haveOld) {
        // What the earlier version made and this one did not (a dropped
        // association, for one) goes.
        ObjectRecord stale;
        for (const MadeItem& item : old.made) {
            if (!wasMade(&record, item.path)) stale.made.push_back(item);
        }
        removeMade(&stale);
    }

    if (objectId.empty()) {
        handleTable().push_back({std::string(), record});
        return static_cast<HOBJECT>(handleTable().size());
    }
    return handleForId(objectId);
}

BOOL WinQueryObjectPath(HOBJECT hobject, PSZ pszPathName, ULONG ulSize) {
    if (pszPathName && ulSize > 0) pszPathName[0] = '\0';
    HandleEntry* entry = entryFor(hobject);
    if (!entry || !pszPathName) return FALSE;
    std::string hostPath;
    if (entry->id == DESKTOP_ID) {
        hostPath = os2host::desktopFolder();
    } else if (entry->id.empty()) {
        hostPath = entry->record.path;
    } else {
        ObjectRecord record;
        if (!loadRecord(entry->id, &record)) return FALSE;
        hostPath = record.path;
    }
    std::string name = os2NameOfHostPath(hostPath);
    if (name.empty() || name.size() + 1 > ulSize) return FALSE;
    std::memcpy(pszPathName, name.c_str(), name.size() + 1);
    return TRUE;
}

HOBJECT WinQueryObject(PCSZ pszObjectID) {
    if (!pszObjectID || pszObjectID[0] != '<') return 0;
    std::string id = pszObjectID;
    if (id == DESKTOP_ID) return handleForId(id);
    ObjectRecord record;
    if (!loadRecord(id, &record)) return 0;
    if (!anyMadeExists(record)) {
        forgetRecord(id);
        return 0;
    }
    return handleForId(id);
}

BOOL WinDestroyObject(HOBJECT hobject) {
    HandleEntry* entry = entryFor(hobject);
    if (!entry || entry->id == DESKTOP_ID) return FALSE;
    if (entry->id.empty()) {
        if (entry->record.made.empty()) return FALSE;
        bool gone = removeMade(&entry->record);
        return gone ? TRUE : FALSE;
    }
    std::string id = entry->id;
    ObjectRecord record;
    if (!loadRecord(id, &record)) return FALSE;
    std::size_t before = record.made.size();
    if (removeMade(&record)) {
        forgetRecord(id);
        return TRUE;
    }
    if (record.made.size() != before) saveRecord(id, record);
    return FALSE;
}
