// WinStartFileWatch: inotify on the folder that holds the file.
//
// The folder is watched, not the file: a safe writer renames a new file
// over the old one, and a watch on the old file would see only that it
// went. Events of the folder are picked by the file's name. For a symbolic
// link the folder of the file it points to is watched too, under that
// file's name, and both are looked up again after every change (the link
// may point elsewhere now). The inotify descriptor is read from the window
// thread's event loop (QSocketNotifier), so the window is told from the
// thread it lives on.
//
// Where inotify cannot be had (the system's limit of watches reached, a
// folder that does not exist yet), the file's state (kind, device, inode,
// size, change times, permissions) is compared once a second instead.

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "os2dos.h"
#include "os2watch.h"
#include "os2win.h"

namespace {

constexpr uint32_t folderEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// A change is told once nothing more happened for this long...
constexpr int settleMs = 200;
// ...and at the latest this long after the first change.
constexpr int latestMs = 1000;
// How often a watch without inotify compares the file's state.
constexpr int pollMs = 1000;

// What a comparison of the file's state looks at.
using FileState = std::tuple<bool, dev_t, ino_t, off_t, long, long, long, long, mode_t, uid_t>;

FileState stateOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FileState{};
    return FileState{true,
                     st.st_dev,
                     st.st_ino,
                     st.st_size,
                     st.st_mtim.tv_sec,
                     st.st_mtim.tv_nsec,
                     st.st_ctim.tv_sec,
                     st.st_ctim.tv_nsec,
                     st.st_mode,
                     st.st_uid};
}

std::pair<std::string, std::string> folderAndName(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

struct Watch {
    HWND hwnd = 0;
    ULONG id = 0;
    std::string path;  // absolute host path, as given (a link stays a link)
    // (folder descriptor, name) pairs that count as the file, and the
    // paths they were made for.
    std::vector<std::pair<int, std::string>> places;
    std::set<std::string> placedPaths;
    bool folderGone = false;  // a watched folder went: the places are made again
    std::unique_ptr<QTimer> settle, poll;
    QElapsedTimer sinceFirst;
    FileState lastState;
};

class Watcher {
  public:
    static Watcher& instance() {
        static Watcher watcher;
        return watcher;
    }

    bool start(HWND hwnd, ULONG id, const std::string& path) {
        stop(hwnd, id);
        auto watch = std::make_unique<Watch>();
        watch->hwnd = hwnd;
        watch->id = id;
        watch->path = path;
        watch->settle = std::make_unique<QTimer>();
        watch->settle->setSingleShot(true);
        Watch* w = watch.get();
        QObject::connect(watch->settle.get(), &QTimer::timeout, [this, w] { tell(w); });
        watches_.push_back(std::move(watch));
        place(w);
        return true;
    }

    bool stop(HWND hwnd, ULONG id) {
        for (auto it = watches_.begin(); it != watches_.end(); ++it) {
            if ((*it)->hwnd != hwnd || (*it)->id != id) continue;
            unplace(it->get());
            watches_.erase(it);
            return true;
        }
        return false;
    }

  private:
    Watcher() {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    }

    // The file's path, and the path of what it points to when it is a link.
    static std::set<std::string> pathsOf(const Watch* w) {
        std::set<std::string> paths{w->path};
        char target[PATH_MAX];
        if (realpath(w->path.c_str(), target) != nullptr) paths.insert(target);
        return paths;
    }

    // Watches the folders of the file, and of what a link points to; polls
    // where that cannot be done.
    void place(Watch* w) {
        const std::set<std::string> paths = pathsOf(w);
        bool watched = fd_ >= 0;
        for (const std::string& path : paths) {
            auto [folder, name] = folderAndName(path);
            const int wd = fd_ >= 0 ? inotify_add_watch(fd_, folder.c_str(), folderEvents) : -1;
            if (wd < 0) {
                watched = false;
                continue;
            }
            ++uses_[wd];
            w->places.emplace_back(wd, name);
        }
        w->placedPaths = watched ? paths : std::set<std::string>{};
        w->folderGone = false;
        w->lastState = stateOf(w->path);
        if (!watched && !w->poll) {
            w->poll = std::make_unique<QTimer>();
            QObject::connect(w->poll.get(), &QTimer::timeout, [this, w] {
                if (stateOf(w->path) != w->lastState) changed(w);
            });
            w->poll->start(pollMs);
        } else if (watched && w->poll) {
            w->poll.reset();
        }
    }

    void unplace(Watch* w) {
        for (const auto& [wd, name] : w->places)
            if (--uses_[wd] == 0) {
                uses_.erase(wd);
                inotify_rm_watch(fd_, wd);
            }
        w->places.clear();
    }

    void readEvents() {
        alignas(inotify_event) char buffer[16 * 1024];
        std::set<Watch*> touched;
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? event->name : "";
                const bool folderItself = (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
                for (const auto& watch : watches_)
                    for (const auto& [wd, watched] : watch->places) {
                        if (wd != event->wd || !(folderItself || name == watched)) continue;
                        if (folderItself) watch->folderGone = true;
                        touched.insert(watch.get());
                    }
                if (event->mask & IN_Q_OVERFLOW)
                    for (const auto& watch : watches_)
                        touched.insert(watch.get());
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        for (Watch* w : touched)
            changed(w);
    }

    // A change: the window is told once the changes have settled. Where a
    // link points elsewhere now, or a watched folder went, the places are
    // made again at once.
    void changed(Watch* w) {
        if (!w->settle->isActive()) w->sinceFirst.start();
        if (w->folderGone || w->poll || pathsOf(w) != w->placedPaths) {
            unplace(w);
            place(w);
        }
        const qint64 waited = w->sinceFirst.elapsed();
        w->settle->start(static_cast<int>(std::max<qint64>(0, std::min<qint64>(settleMs, latestMs - waited))));
    }

    void tell(Watch* w) {
        w->lastState = stateOf(w->path);
        WinPostMsg(w->hwnd, WM_FILECHANGED, MPFROMLONG(w->id), MPVOID);
    }

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, int> uses_;  // inotify watch descriptor -> watches that use it
    std::vector<std::unique_ptr<Watch>> watches_;
};

}  // namespace

BOOL WinStartFileWatch(HWND hwnd, ULONG idWatch, PCSZ pszFile) {
    if (pszFile == nullptr || !WinIsWindow(WinQueryAnchorBlock(hwnd), hwnd)) return FALSE;
    if (QCoreApplication::instance() == nullptr) return FALSE;
    std::string path = os2HostPath(pszFile);
    if (path.empty()) return FALSE;
    if (path[0] != '/') {
        char folder[PATH_MAX];
        if (getcwd(folder, sizeof folder) == nullptr) return FALSE;
        path = std::string(folder) + "/" + path;
    }
    return Watcher::instance().start(hwnd, idWatch, path) ? TRUE : FALSE;
}

BOOL WinStopFileWatch(HWND hwnd, ULONG idWatch) {
    return Watcher::instance().stop(hwnd, idWatch) ? TRUE : FALSE;
}
