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

// A profile holds settings: a few kilobytes. A larger file is refused
// without being read, whatever it holds.
constexpr off_t kMaxProfileSize = 1 << 20;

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
        fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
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

// Reads to the end of the file, but not past the most a profile may hold
// (a file that grows while it is read): then EFBIG.
bool readAll(int fd, std::string& out) {
    char buffer[16384];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n > 0 && out.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxProfileSize)) {
            errno = EFBIG;
            return false;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

// Reads the file at path, or takes its parsed copy from the cache when it
// has not changed. False when it exists but cannot be read.
bool readFile(const std::string& path, Snapshot& snap, std::string* error) {
    snap = Snapshot{};
    // Never waits: a FIFO without a writer is refused below like a folder.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
    if (st.st_size > kMaxProfileSize) {
        close(fd);
        if (error) {
            *error = "cannot use " + path + ": it is " + std::to_string(st.st_size) +
                     " bytes long, more than the 1 MiB a profile may hold; it is left as it is";
        }
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
    // New folders are private to the user.
    if (!os2host::makeFolders(folder, 0700, error)) return UpdateResult::Failed;
    FileLock lock;
    if (!lock.acquire(path, error)) return UpdateResult::Failed;
    // Earlier versions wrote "<file>.new" under this lock: one still there
    // was left by a writer that was killed.
    unlink((path + ".new").c_str());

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
    // A linked profile stays a link: the change goes to the file it points
    // to. A new profile is the user's alone.
    os2host::ReplaceOptions options;
    options.links = os2host::Links::Follow;
    options.newMode = 0600;
    options.refuseReadOnly = true;
    std::string problem;
    if (!os2host::replaceFile(path, text, options, &problem)) {
        if (error) *error = problem == "the file is read-only" ? path + ": " + problem + "; nothing changed" : problem;
        return UpdateResult::Failed;
    }

    // Remember what was written, so the next read need not parse it again.
    CacheEntry entry;
    entry.text = std::move(text);
    entry.profile = std::make_shared<const Profile>(std::move(profile));
    cache[path] = std::move(entry);
    return UpdateResult::Written;
}

}  // namespace os2profile
