// ovdb sync: keeps a database in step with a CardDAV address book, a vdir
// folder of .vcf files (as vdirsyncer and khard keep them) or one vCard
// file.
//
// The people a sync added are its own: it tracks them by the contact's UID
// (or, without one, the name of the resource that holds it) and the
// source, in a state file of its own (sync_state.cpp), never in the
// database. A sync adds the contacts with a birthday that are new at the
// source, changes the name or birthday of its people when the contact
// changed, and removes them when the contact was deleted or lost its
// birthday. It keeps their marks, and never touches anyone else: people
// added by hand, imported, or synced from another source. A person of its
// own that the user renamed, gave another birthday or removed is left to
// the user from then on.
//
// Everything is fetched and checked first; the database then changes in
// one locked step (changeDatabase). A failure on the way leaves it as it
// was. Two syncs of one database from one source wait for each other.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ovdb.h"

namespace ovdb {

// What sync is told on the command line.
struct SyncOptions {
    std::string user;             // --user; else the URL's user, else ~/.netrc's login
    std::string passwordCommand;  // --password-command: the first line of its output is the password
    std::string caFile;           // --ca-file: a certificate trusted besides the system's
    long timeoutSeconds = 60;     // --timeout
    size_t maxResponseBytes = 16u << 20;
    // Whether a password may be asked for on the terminal (when there is one).
    bool mayAskPassword = true;
    // Says something while the sync runs (that it waits for another one).
    std::function<void(const std::string& note)> note;
};

// What a sync did: one line per change, and the counts.
struct SyncReport {
    std::vector<std::string> lines;
    long added = 0, changed = 0, removed = 0, skipped = 0;
    long contacts = 0;           // contacts at the source
    long withBirthday = 0;       // of them with a birthday
    std::string addressBook;     // the address book synced (a CardDAV source)
    bool askedPassword = false;  // the password was asked for on the terminal
    ChangeResult result;
};

// Syncs the database at path with the source: an http:// or https:// URL
// (of an address book, or of a server or principal that names one), a
// folder of .vcf files or a vCard file. The database must exist. False with
// the problem, in one line, in *error; the database is then as it was.
bool syncDatabase(const std::string& path, const std::string& source, const SyncOptions& options, SyncReport* report,
                  std::string* error);

// An address book on a CardDAV server.
struct AddressBook {
    std::string url;
    std::string name;  // its display name; may be empty
};

// The address books that a URL leads to: itself, when it is one, else those
// in the user's address-book home.
bool listAddressBooks(const std::string& url, const SyncOptions& options, std::vector<AddressBook>* books,
                      bool* askedPassword, std::string* error);

// Kept in step by itself --------------------------------------------------------

// The systemd user units that sync database from source: their name without
// the ending (ovdb-sync-XXXXXXXX-XXXXXXXX).
std::string syncTimerName(const std::string& database, const std::string& source);

// Writes a service that runs `program sync database source options...` and
// a timer that starts it at login and then every interval (a systemd time
// span such as 30min, 1h or 1d), into ${XDG_CONFIG_HOME:-~/.config}/
// systemd/user, enables the timer and tells the user's systemd of it when
// one runs. database and source are taken as they are (absolute). *notes
// tells what could not be done beyond writing the files (no systemd running).
bool writeSyncTimer(const std::string& program, const std::string& database, const std::string& source,
                    const std::vector<std::string>& options, const std::string& interval, std::string* unit,
                    std::string* notes, std::string* error);

// Removes the units that sync database from source, or from any source
// when source is empty; *removed names them.
bool removeSyncTimers(const std::string& database, const std::string& source, std::vector<std::string>* removed,
                      std::string* notes, std::string* error);

// Whether text is a time span that --every takes: a whole number and min, h
// or d.
bool isSyncInterval(const std::string& text);

// The inside of sync, for its parts and tests ---------------------------------

// A contact as the source holds it now.
struct SourceContact {
    std::string identity;  // "uid:" and its UID, or the resource and its place in it
    std::string resource;  // the href or file name that holds it; empty in a single vCard file
    std::string etag;      // the version of the resource
    std::string name;      // UTF-8; empty when the card has none
    DayNumber birthday = 0;
    std::string problem;  // why the card cannot be taken (the reader's words)
    std::string where;    // where it is, for messages (not kept)
};

// How a contact stands with the database.
enum class Tracked {
    Skipped,   // not in the database (no birthday, a problem, or someone like it was there)
    Owned,     // in the database, as its name and birthday
    Released,  // renamed or removed by the user: left alone
};

struct TrackedContact {
    SourceContact contact;
    Tracked state = Tracked::Skipped;
};

// The state of one database's sync with one source.
struct SyncState {
    std::string database, source;  // what it belongs to, as given to the sync
    std::string location;          // the address book's URL, or the file or folder
    std::string token;             // the collection's sync token
    std::string ctag;              // the collection's ctag, or the single file's signature
    std::vector<TrackedContact> contacts;
};

// What a source holds now: every contact, those of unchanged resources taken
// over from the last state.
struct SourceListing {
    std::vector<SourceContact> contacts;
    std::string location, token, ctag;
};

// The contacts of one vCard resource (a CardDAV card, a .vcf file), added
// to contacts. False with the problem, and contacts as they were, when it is
// no vCard, holds none, or is cut off before its END:VCARD.
bool resourceContacts(const std::string& resource, const std::string& etag, const std::string& where,
                      const std::string& text, std::vector<SourceContact>* contacts, std::string* error);

// Whether text ends with an END:VCARD line (blanks after it aside).
bool endsWithEndVcard(const char* text, size_t size);

// Gives contacts without an identity of their own (no UID, two with one
// UID) one that is unique in the list, keeping the first ones as they are.
void makeIdentitiesUnique(std::vector<SourceContact>* contacts);

// What a source has now, asking only for what changed since last.
bool fetchFolder(const std::string& folder, const SyncState& last, SourceListing* now, std::string* error);
bool fetchFile(const std::string& file, const SyncState& last, SourceListing* now, std::string* error);
bool fetchCardDav(const std::string& url, const SyncOptions& options, const SyncState& last, SourceListing* now,
                  bool* askedPassword, std::string* error);

// Brings the database in step with the listing: changes database.records,
// sets report's lines and counts and gives the new tracking. name is the
// database's name for messages. False when the change cannot be made (the
// database would overflow).
bool reconcile(Database& database, const std::vector<TrackedContact>& last, const SourceListing& now,
               const std::string& name, std::vector<TrackedContact>* tracked, SyncReport* report, std::string* error);

// The state file: ${XDG_STATE_HOME:-~/.local/state}/orvendel/sync/KEY.state,
// KEY from the database and the source.
std::string syncStateFolder();
std::string syncStatePath(const std::string& database, const std::string& source);
bool readSyncState(const std::string& path, SyncState* state, std::string* digest, std::string* error);
std::string syncStateText(const SyncState& state, const std::string& digest);

// A digest of the names and birthdays of the database's records.
std::string recordsDigest(const Database& database);

// Credentials ------------------------------------------------------------------------

// The first line of what the command (run by /bin/sh) prints. False with the
// problem in *error when it fails or prints nothing.
bool runPasswordCommand(const std::string& command, std::string* password, std::string* error);

// Asks on the terminal (/dev/tty) without echo. False when there is no
// terminal.
bool askOnTerminal(const std::string& prompt, bool echo, std::string* answer);

// Overwrites a secret before it goes.
void wipeSecret(std::string& secret);

}  // namespace ovdb
