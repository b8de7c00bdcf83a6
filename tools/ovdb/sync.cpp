// ovdb sync (see sync.h): the source's contacts fetched and read first,
// then the database brought in step with them in one locked change, and the
// state of the sync kept for the next run.
//
// The state changes with the database: the new state is written into a
// pending file while the database is locked, before the database is
// replaced, and renamed over the old state after. A failure before the
// database is replaced removes the pending file; a crash between the two
// renames leaves a pending file, which the next sync takes when the
// database holds what the pending state expects (a digest of its names and
// birthdays), and drops otherwise.

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Database.h"
#include "os2host.h"
#include "sync.h"

namespace ovdb {
namespace {

// Runs one sync: classify finds the kind of source and the name its state is kept under, SyncLock
// keeps runs for one database and source apart, the source is fetched into a SourceListing, and
// reconcile, run inside changeDatabase, edits the records and builds the new tracking and report.
// A sync's people are found again by the exact name and birthday it last gave them, not by any
// link stored in the database, so a record the user edited stops matching and its contact is
// released. Report lines carry a kind and a lowercased key and are sorted once at the end.
enum class SourceKind { CardDav, Folder, File };

bool startsWithNoCase(const std::string& text, const char* start) {
    for (size_t i = 0; start[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != start[i]) return false;
    }
    return true;
}

// What kind of source it is, and the name its state is kept under: a URL as
// given, a file or folder by its absolute path.
bool classify(const std::string& source, SourceKind* kind, std::string* canonical, std::string* error) {
    if (startsWithNoCase(source, "https://") || startsWithNoCase(source, "http://")) {
        *kind = SourceKind::CardDav;
        *canonical = source;
        return true;
    }
    // Any other scheme is refused here rather than taken as a path.
    if (source.find("://") != std::string::npos) {
        *error = escapeText(source) + ": ovdb syncs from https:// (and http://) URLs, folders and vCard files";
        return false;
    }
    // realpath resolves symlinks and ".." and fails when the path does not exist, so one file
    // reached by two paths shares one state; errno comes from whichever call failed.
    char resolved[PATH_MAX];
    struct stat st {};
    if (::realpath(source.c_str(), resolved) == nullptr || ::stat(resolved, &st) != 0) {
        *error = escapeText(source) + ": cannot open: " + std::strerror(errno);
        return false;
    }
    // Devices, fifos and sockets are refused.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
        *error = escapeText(source) + ": neither a folder of .vcf files nor a vCard file";
        return false;
    }
    *kind = S_ISDIR(st.st_mode) ? SourceKind::Folder : SourceKind::File;
    *canonical = resolved;
    return true;
}

// Keeps two syncs of one database from one source apart: the second waits.
class SyncLock {
  public:
    // Closing the descriptor releases the flock, so the lock lasts as long as the object.
    ~SyncLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool take(const std::string& path, const std::function<void(const std::string&)>& note, const std::string& what,
              std::string* error) {
        // O_NOFOLLOW refuses a symlink at the lock path; the file is made readable by its owner
        // only.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            *error = "cannot open the lock " + path + ": " + std::strerror(errno);
            return false;
        }
        // The non-blocking try comes first so the note is only given when there really is a wait.
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK) {
            *error = "cannot lock " + path + ": " + std::strerror(errno);
            return false;
        }
        if (note) note("another sync of " + what + " is running; waiting for it to end");
        // A signal interrupting the wait retries it; any other error fails.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                *error = "cannot lock " + path + ": " + std::strerror(errno);
                return false;
            }
        }
        return true;
    }

  private:
    int fd_ = -1;
};

// Why a contact cannot be in the database; Ok when it can.
struct Verdict {
    enum Kind { Ok, Deleted, NoBirthday, Problem } kind = Ok;
    std::string text;
};

// The order decides the verdict: a card without a birthday and without a name is NoBirthday, which
// callers skip without a message, not a Problem.
Verdict judge(const SourceContact* c) {
    if (c == nullptr) return {Verdict::Deleted, "deleted at the source"};
    if (!c->problem.empty()) return {Verdict::Problem, c->problem};
    if (c->birthday == 0) return {Verdict::NoBirthday, "no birthday"};
    if (c->name.empty()) return {Verdict::Problem, "no name"};
    std::string problem;
    if (!checkName(c->name, &problem)) return {Verdict::Problem, problem};
    return {};
}

std::string person(const std::string& name, DayNumber birthday) {
    return escapeText(name) + ", born " + formatBirthDate(birthday);
}

// A line of the report, sorted by its kind and then by name.
struct Line {
    int kind;
    std::string key, text;
};

// Only ASCII letters are folded; other bytes, such as UTF-8, are compared as they are.
std::string sortKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

}  // namespace

bool reconcile(Database& database, const std::vector<TrackedContact>& last, const SourceListing& now,
               const std::string& name, std::vector<TrackedContact>* tracked, SyncReport* report, std::string* error) {
    // The order of these kinds is the order of the report: removals first, then changes,
    // additions, skips and contacts left alone.
    enum { REMOVED, CHANGED, ADDED, SKIPPED, LEFT };
    const std::string file = escapeText(name);
    std::vector<Line> lines;
    auto say = [&](int kind, const std::string& who, const std::string& text) {
        lines.push_back({kind, sortKey(who), text});
    };

    // Both maps key on identity; two contacts with one identity would keep only the last, which
    // makeIdentitiesUnique is there to prevent.
    std::map<std::string, const TrackedContact*> before;
    for (const TrackedContact& t : last)
        before[t.contact.identity] = &t;
    std::map<std::string, const SourceContact*> current;
    for (const SourceContact& c : now.contacts) {
        current[c.identity] = &c;
        // Counts every contact with a birthday, including those skipped later.
        if (c.birthday != 0) ++report->withBirthday;
    }
    report->contacts = static_cast<long>(now.contacts.size());

    std::vector<Record>& records = database.records;
    // Both vectors run parallel to records: removed marks records to erase at the end, claimed
    // marks records already matched to an owned contact.
    std::vector<char> removed(records.size(), 0), claimed(records.size(), 0);
    // The record a sync wrote for a contact: its name and birthday exactly.
    auto findOwned = [&](const SourceContact& c) -> long {
        for (size_t i = 0; i < records.size(); ++i) {
            // An exact name match, unlike occupied's sameName, so any edit of the name by the user
            // releases the contact.
            if (!claimed[i] && recordBirthday(records[i]) == c.birthday && recordName(records[i]) == c.name)
                return static_cast<long>(i);
        }
        return -1;
    };
    // Whether someone else in the database has this name and birthday, as
    // the list tells people apart.
    auto occupied = [&](const SourceContact& c, long except) {
        for (size_t i = 0; i < records.size(); ++i) {
            // Records already marked for removal do not count, so a contact can take the name and
            // birthday of someone this sync removes.
            if (static_cast<long>(i) != except && !removed[i] && recordBirthday(records[i]) == c.birthday &&
                sameName(recordName(records[i]), c.name)) {
                return true;
            }
        }
        return false;
    };
    auto isNews = [](const TrackedContact* was, const SourceContact& c) {
        // A skip is reported only when the contact is new or its name, birthday or problem
        // changed, so the same skip is not repeated every run.
        return was == nullptr || was->contact.name != c.name || was->contact.birthday != c.birthday ||
               was->contact.problem != c.problem;
    };

    // Every contact of now, then those of the last sync that are gone.
    std::vector<std::string> identities;
    // Contacts at the source come in their listed order, then those only in the last state, which
    // is how deletions are seen.
    for (const SourceContact& c : now.contacts)
        identities.push_back(c.identity);
    for (const TrackedContact& t : last) {
        if (current.count(t.contact.identity) == 0) identities.push_back(t.contact.identity);
    }

    struct Step {
        const SourceContact* now;
        const TrackedContact* was;
        long index;
    };
    std::vector<Step> changes, additions;
    for (const std::string& id : identities) {
        const auto b = before.find(id);
        const TrackedContact* was = b != before.end() ? b->second : nullptr;
        const auto c = current.find(id);
        const SourceContact* is = c != current.end() ? c->second : nullptr;
        // A released contact stays released for as long as it is at the source; once gone it drops
        // out of the tracking.
        if (was != nullptr && was->state == Tracked::Released) {
            if (is != nullptr) tracked->push_back({*is, Tracked::Released});
            continue;
        }
        long index = -1;
        if (was != nullptr && was->state == Tracked::Owned) {
            // The record is looked up by the name and birthday the last sync gave it, not by the
            // contact's current ones.
            index = findOwned(was->contact);
            if (index < 0) {
                // Renamed, given another birthday or removed by the user.
                if (is != nullptr) {
                    tracked->push_back({*is, Tracked::Released});
                    say(LEFT, was->contact.name,
                        "left alone " + person(was->contact.name, was->contact.birthday) + ": changed or removed in " +
                            file + " by hand, so sync no longer follows this contact");
                }
                continue;
            }
            // Claiming keeps two owned contacts with one name and birthday from matching the same
            // record; the earlier identity gets the earlier record.
            claimed[index] = 1;
        }
        const Verdict verdict = judge(is);
        if (index >= 0) {
            if (verdict.kind != Verdict::Ok) {
                removed[index] = 1;
                ++report->removed;
                say(REMOVED, was->contact.name,
                    "removed " + person(was->contact.name, was->contact.birthday) + ": " +
                        (verdict.kind == Verdict::NoBirthday ? std::string("the contact has no birthday now")
                                                             : escapeText(verdict.text)));
                // A deleted contact is not tracked again, so it leaves the state.
                if (is != nullptr) tracked->push_back({*is, Tracked::Skipped});
            } else if (is->name != was->contact.name || is->birthday != was->contact.birthday) {
                // Changes wait until every owned record is claimed and every removal marked, so
                // occupied sees all of this sync's removals whatever the order of contacts.
                changes.push_back({is, was, index});
            } else {
                tracked->push_back({*is, Tracked::Owned});
            }
        } else if (is != nullptr) {
            if (verdict.kind == Verdict::Ok) {
                additions.push_back({is, was, -1});
                continue;
            }
            tracked->push_back({*is, Tracked::Skipped});
            // Contacts without a birthday are tracked as skipped but never reported.
            if (verdict.kind != Verdict::NoBirthday && isNews(was, *is)) {
                ++report->skipped;
                say(SKIPPED, is->name,
                    "skipped " + (is->name.empty() ? std::string("a contact without a name") : escapeText(is->name)) +
                        " (" + escapeText(is->where) + "): " + escapeText(verdict.text));
            }
        }
    }

    for (const Step& s : changes) {
        const SourceContact& is = *s.now;
        const SourceContact& was = s.was->contact;
        // The record being changed is excluded, so it never blocks itself.
        if (occupied(is, s.index)) {
            removed[s.index] = 1;
            ++report->removed;
            // Skipped, the contact is a candidate for adding on a later sync, once the clash is
            // gone.
            tracked->push_back({is, Tracked::Skipped});
            say(REMOVED, was.name,
                "removed " + person(was.name, was.birthday) + ": the contact is now " + person(is.name, is.birthday) +
                    ", and someone of that name and birthday is in " + file + " already");
            continue;
        }
        Record& record = records[s.index];
        setRecordName(record, is.name);
        setRecordBirthday(record, is.birthday);
        ++report->changed;
        tracked->push_back({is, Tracked::Owned});
        std::string text;
        if (is.name != was.name) {
            text = "renamed " + escapeText(was.name) + " to " + escapeText(is.name);
            if (is.birthday != was.birthday) text += ", born " + formatBirthDate(is.birthday);
        } else {
            text = "changed " + escapeText(is.name) + ": born " + formatBirthDate(is.birthday);
        }
        if (is.birthday != was.birthday) text += " (was " + formatBirthDate(was.birthday) + ")";
        say(CHANGED, is.name, text);
    }

    // Counted after the changes so records dropped by a change free their places for additions.
    long people = static_cast<long>(std::count(removed.begin(), removed.end(), 0));
    for (const Step& s : additions) {
        const SourceContact& is = *s.now;
        if (occupied(is, -1)) {
            tracked->push_back({is, Tracked::Skipped});
            if (isNews(s.was, is)) {
                ++report->skipped;
                say(SKIPPED, is.name,
                    "skipped " + person(is.name, is.birthday) + ": someone of that name and birthday is in " + file +
                        " already");
            }
            continue;
        }
        // The limit is checked after the duplicate test, so a skipped contact never fails the
        // sync; failing here leaves the records partly edited for changeDatabase to discard.
        if (people >= MAX_BIRTHDAYS) {
            *error = "the sync would bring " + file + " past the 1024 people a database holds";
            return false;
        }
        records.push_back(makeRecord(is.name, is.birthday, false));
        // Both vectors grow with records so the indices stay parallel; an added record is claimed
        // and never removed.
        removed.push_back(0);
        claimed.push_back(1);
        ++people;
        ++report->added;
        tracked->push_back({is, Tracked::Owned});
        say(ADDED, is.name, "added " + person(is.name, is.birthday));
    }

    // Erasing from the end keeps the indices of records not yet visited valid.
    for (size_t i = records.size(); i-- > 0;) {
        if (removed[i]) records.erase(records.begin() + static_cast<long>(i));
    }
    // Stable, so lines of one kind and one key keep the order they were said in.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.kind != b.kind ? a.kind < b.kind : a.key < b.key; });
    for (Line& l : lines)
        report->lines.push_back(std::move(l.text));
    return true;
}

bool syncDatabase(const std::string& path, const std::string& source, const SyncOptions& options, SyncReport* report,
                  std::string* error) {
    *report = SyncReport();
    // The absolute, resolved database path is what the state key is made from, so every path to
    // one database shares one state.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        const int err = errno;
        *error = "cannot open: " + std::string(std::strerror(err)) +
                 (err == ENOENT ? " (ovdb create makes an empty database)" : "");
        return false;
    }
    const std::string database = resolved;
    SourceKind kind;
    std::string canonical;
    if (!classify(source, &kind, &canonical, error)) return false;

    // The state, under a lock of its own.
    const std::string folder = syncStateFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *error = "cannot make the folder of the sync state " + folder + ": " + ec.message();
        return false;
    }
    const std::string statePath = syncStatePath(database, canonical);
    // syncStatePath ends in ".state"; the lock and pending files share its base name.
    const std::string base = statePath.substr(0, statePath.size() - std::strlen(".state"));
    const std::string pendingPath = base + ".pending";
    SyncLock lock;
    // The lock is held until this function returns, across the recovery, the fetch and the change.
    if (!lock.take(base + ".lock", options.note, escapeText(path) + " from " + escapeText(source), error)) return false;

    // The pending state is taken only when it reads, holds a digest, and the database's records
    // now have that digest; Leave reads the database without writing it. In every other case it is
    // deleted and the older state stands.
    if (::access(pendingPath.c_str(), F_OK) == 0) {
        // The last sync ended between replacing the database and its state.
        SyncState pending;
        std::string digest, current, ignored;
        ChangeResult unchanged;
        if (readSyncState(pendingPath, &pending, &digest, &ignored) && !digest.empty() &&
            changeDatabase(
                path,
                [&](Database& db, std::string*) {
                    current = recordsDigest(db);
                    return Outcome::Leave;
                },
                &unchanged, &ignored) &&
            current == digest) {
            ::rename(pendingPath.c_str(), statePath.c_str());
        } else {
            ::unlink(pendingPath.c_str());
        }
    }
    SyncState last;
    std::string ignoredDigest;
    // No state file means a first sync, with last empty; a state file that cannot be read fails
    // the sync.
    if (::access(statePath.c_str(), F_OK) == 0 && !readSyncState(statePath, &last, &ignoredDigest, error)) return false;

    SourceListing now;
    bool fetched = false;
    switch (kind) {
        case SourceKind::CardDav:
            // Only a CardDAV source is fetched by the URL as given, with the options; a folder or
            // file is fetched by its resolved path.
            fetched = fetchCardDav(source, options, last, &now, &report->askedPassword, error);
            report->addressBook = now.location;
            break;
        case SourceKind::Folder:
            fetched = fetchFolder(canonical, last, &now, error);
            break;
        case SourceKind::File:
            fetched = fetchFile(canonical, last, &now, error);
            break;
    }
    if (!fetched) return false;

    // The new state is built from the listing; reconcile fills its contacts.
    SyncState next;
    next.database = database;
    next.source = canonical;
    next.location = now.location;
    next.token = now.token;
    next.ctag = now.ctag;
    bool pendingWritten = false;
    // Kept aside because the change function starts the report afresh.
    const bool asked = report->askedPassword;
    const std::string book = report->addressBook;
    const bool changed = changeDatabase(
        path,
        [&](Database& db, std::string* problem) {
            *report = SyncReport();
            // Cleared so each run of the function starts from empty tracking.
            next.contacts.clear();
            // A failed reconcile (too many people) fails the change, and the database is not
            // replaced.
            if (!reconcile(db, last.contacts, now, path, &next.contacts, report, problem)) return Outcome::Fail;
            // With no record changed the database is not written and no pending state is made; the
            // state may still move on below.
            if (report->added + report->changed + report->removed == 0) return Outcome::Leave;
            // The pending state is written while the database is locked, with the digest of the
            // records as they are about to be written.
            if (!os2host::replaceFile(pendingPath, syncStateText(next, recordsDigest(db)), os2host::ReplaceOptions{},
                                      problem)) {
                *problem = "cannot write the sync state " + pendingPath + ": " + *problem;
                return Outcome::Fail;
            }
            pendingWritten = true;
            return Outcome::Write;
        },
        &report->result, error);
    report->askedPassword = asked;
    report->addressBook = book;
    // Either the change failed, or it wrote nothing; in both the pending file, if any, no longer
    // matches what the database holds.
    if (!changed || !report->result.written) {
        if (pendingWritten) ::unlink(pendingPath.c_str());
        if (!changed) return false;
        // The database stays; the state moves on when the source did.
        if (syncStateText(next, "") != syncStateText(last, "") &&
            !os2host::replaceFile(statePath, syncStateText(next, ""), os2host::ReplaceOptions{}, error)) {
            *error = "cannot write the sync state " + statePath + ": " + *error;
            return false;
        }
        // A sync that changed nothing still succeeds, with its report.
        return true;
    }
    // The database is already replaced, so a failed rename is only a note and not a failure; the
    // next sync's recovery finds the pending file and checks its digest.
    if (::rename(pendingPath.c_str(), statePath.c_str()) != 0 && options.note) {
        options.note("the sync state stays in " + pendingPath + " (" + std::strerror(errno) +
                     "); the next sync takes it from there");
    }
    return true;
}

}  // namespace ovdb
