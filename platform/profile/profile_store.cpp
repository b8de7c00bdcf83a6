// The profile files on disk: location, cached reading, atomic writing and
// keeping corrupt files aside.

#include "profile_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "os2host.h"

namespace os2profile {

namespace {

// The last state read of each file. A corrupt file is remembered with an
// empty profile so that it is parsed and reported once.
struct CacheEntry {
    std::string text;  // the file's bytes
    std::shared_ptr<const Profile> profile;
    bool corrupt = false;
    std::string reason;  // why a corrupt file could not be parsed
    bool warned = false;
};

// One read of a file.
struct Snapshot {
    bool exists = false;
    mode_t mode = 0600;
    CacheEntry* entry = nullptr;  // when it exists
};

std::mutex storeMutex;  // guards the cache and serialises this process's writers
std::map<std::string, CacheEntry> cache;

const std::shared_ptr<const Profile>& emptyProfile() {
    static const std::shared_ptr<const Profile> empty = std::make_shared<const Profile>();
    return empty;
}

void setError(std::string* error, const std::string& what, const std::string& path, int err) {
    if (error) *error = what + " " + path + ": " + std::strerror(err);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p, new folders private to the user.
bool makeFolders(const std::string& folder, std::string* error) {
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            setError(error, "cannot create folder", part, errno);
            return false;
        }
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        setError(error, "cannot use folder", folder, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        setError(error, "cannot use folder", folder, ENOTDIR);
        return false;
    }
    return true;
}

// An exclusive flock on the lock file beside a profile file, held for the
// object's life. The lock file itself is never removed: removing it would let
// two writers lock two different files.
class FileLock {
  public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }

    bool acquire(const std::string& path, std::string* error) {
        std::string lockPath = path + ".lock";
        fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            setError(error, "cannot open lock file", lockPath, errno);
            return false;
        }
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            setError(error, "cannot lock", lockPath, errno);
            return false;
        }
        return true;
    }

  private:
    int fd_ = -1;
};

bool readAll(int fd, std::string& out) {
    char buffer[16384];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads the file at path, or takes its parsed copy from the cache when it
// has not changed. False when it exists but cannot be read.
bool readFile(const std::string& path, Snapshot& snap, std::string* error) {
    snap = Snapshot{};
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            cache.erase(path);
            return true;
        }
        setError(error, "cannot open", path, errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        setError(error, "cannot examine", path, errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        if (error) *error = "cannot use " + path + ": not a regular file";
        return false;
    }
    snap.exists = true;
    snap.mode = st.st_mode & 07777;
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    bool ok = readAll(fd, text);
    int err = errno;
    close(fd);
    if (!ok) {
        setError(error, "cannot read", path, err);
        return false;
    }
    auto it = cache.find(path);
    if (it != cache.end() && it->second.text == text) {
        snap.entry = &it->second;
        return true;
    }
    CacheEntry entry;
    entry.text = std::move(text);
    Profile profile;
    if (parseProfile(entry.text, profile, &entry.reason)) {
        entry.profile = std::make_shared<const Profile>(std::move(profile));
    } else {
        entry.profile = emptyProfile();
        entry.corrupt = true;
    }
    snap.entry = &(cache[path] = std::move(entry));
    return true;
}

// Renames a corrupt file to "<file>.corrupt-<local time>" and says so on
// stderr. The caller holds the file's lock. False when it could not be
// renamed; the warning then says that too.
bool keepAside(const std::string& path, CacheEntry& entry, std::string* error) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".corrupt-" + stamp;
    std::string aside = base;
    struct stat st;
    for (int n = 2; lstat(aside.c_str(), &st) == 0; ++n)
        aside = base + "-" + std::to_string(n);
    if (rename(path.c_str(), aside.c_str()) != 0) {
        setError(error, "cannot keep corrupt profile aside, renaming", path, errno);
        if (!entry.warned) {
            std::fprintf(stderr, "os2 profile: %s cannot be read (%s) and %s; it is left in place, unchanged\n",
                         path.c_str(), entry.reason.c_str(), std::strerror(errno));
            entry.warned = true;
        }
        return false;
    }
    std::fprintf(stderr, "os2 profile: %s cannot be read (%s); kept it aside as %s, the profile starts empty\n",
                 path.c_str(), entry.reason.c_str(), aside.c_str());
    cache.erase(path);
    return true;
}

// fsync of a folder, so a rename in it survives a crash.
void syncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

std::string profilePath(const std::string& fileName) {
    std::string config = os2host::configHome();
    if (config.empty()) return "";
    return config + "/os2/" + fileName;
}

std::string userProfilePath() {
    return profilePath("OS2.INI");
}

std::string systemProfilePath() {
    return profilePath("OS2SYS.INI");
}

std::shared_ptr<const Profile> loadProfile(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> guard(storeMutex);
    Snapshot snap;
    if (!readFile(path, snap, error)) return nullptr;
    if (!snap.exists) return emptyProfile();
    if (!snap.entry->corrupt) return snap.entry->profile;
    if (snap.entry->warned) return emptyProfile();  // reported before; it could not be moved
    // Keep it aside under the lock, after checking that no writer has
    // replaced it in the meantime.
    FileLock lock;
    std::string why;
    if (!lock.acquire(path, &why)) {
        std::fprintf(stderr, "os2 profile: %s cannot be read (%s); reads give the defaults (%s)\n", path.c_str(),
                     snap.entry->reason.c_str(), why.c_str());
        snap.entry->warned = true;
        return emptyProfile();
    }
    if (!readFile(path, snap, error)) return nullptr;
    if (!snap.exists) return emptyProfile();
    if (!snap.entry->corrupt) return snap.entry->profile;
    keepAside(path, *snap.entry, nullptr);
    return emptyProfile();
}

UpdateResult updateProfile(const std::string& path, const std::function<bool(Profile&)>& change, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no home folder for the profile";
        return UpdateResult::Failed;
    }
    std::lock_guard<std::mutex> guard(storeMutex);
    std::string folder = folderOf(path);
    if (!makeFolders(folder, error)) return UpdateResult::Failed;
    FileLock lock;
    if (!lock.acquire(path, error)) return UpdateResult::Failed;

    Snapshot snap;
    if (!readFile(path, snap, error)) return UpdateResult::Failed;
    Profile profile;
    if (snap.exists) {
        if (snap.entry->corrupt) {
            // Never overwrite a file we could not understand.
            if (!keepAside(path, *snap.entry, error)) return UpdateResult::Failed;
            snap.exists = false;
        } else {
            profile = *snap.entry->profile;
        }
    }
    if (!change(profile)) return UpdateResult::Unchanged;

    std::string text = formatProfile(profile);
    std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, "cannot create", temporary, errno);
        return UpdateResult::Failed;
    }
    if (snap.exists) fchmod(fd, snap.mode);  // keep the permissions the user gave the file
    if (!writeAll(fd, text) || fsync(fd) != 0) {
        setError(error, "cannot write", temporary, errno);
        close(fd);
        unlink(temporary.c_str());
        return UpdateResult::Failed;
    }
    if (close(fd) != 0) {
        setError(error, "cannot write", temporary, errno);
        unlink(temporary.c_str());
        return UpdateResult::Failed;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        setError(error, "cannot replace", path, errno);
        unlink(temporary.c_str());
        return UpdateResult::Failed;
    }
    syncFolder(folder);

    // Remember what was written, so the next read need not parse it again.
    CacheEntry entry;
    entry.text = std::move(text);
    entry.profile = std::make_shared<const Profile>(std::move(profile));
    cache[path] = std::move(entry);
    return UpdateResult::Written;
}

}  // namespace os2profile
