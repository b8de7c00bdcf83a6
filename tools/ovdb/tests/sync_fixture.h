// What ovdb's sync tests share: vCards, the sources they are put into (a
// Radicale server of the test's own, a vdir folder, a single vCard file),
// and a database folder that syncs and tells what it holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ovdb_fixture.h"
#include "radicale_server.h"
#include "sync.h"

namespace ovdbtest {

// A vCard 3.0 with a UID, a name and, unless it is empty, a birthday.
inline std::string card(const std::string& uid, const std::string& name, const std::string& birthday) {
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\n";
    if (!birthday.empty()) text += "BDAY:" + birthday + "\r\n";
    return text + "END:VCARD\r\n";
}

// Writes a file as a sync program does: a new file renamed over the old.
inline void replaceFile(const std::string& path, const std::string& bytes) {
    writeFile(path + ".new", bytes);
    std::filesystem::rename(path + ".new", path);
}

// Where contacts are kept, by their UIDs.
class ContactSource {
  public:
    virtual ~ContactSource() = default;
    virtual void put(const std::string& uid, const std::string& vcard) = 0;
    virtual void remove(const std::string& uid) = 0;
    // SOURCE for ovdb sync.
    virtual std::string source() const = 0;
    // Where a sync says the card is.
    virtual std::string where(const std::string& uid) const = 0;
};

class ServerSource : public ContactSource {
  public:
    explicit ServerSource(const std::string& folder) : server(folder) {}
    void put(const std::string& uid, const std::string& vcard) override {
        const long status = server.put(uid + ".vcf", vcard);
        EXPECT_TRUE(status == 201 || status == 204) << status;
    }
    void remove(const std::string& uid) override { EXPECT_EQ(server.remove(uid + ".vcf"), 200); }
    std::string source() const override { return server.book(); }
    std::string where(const std::string& uid) const override { return uid + ".vcf"; }
    RadicaleServer server;
};

// A vdir: one .vcf file per contact, named after its UID.
class FolderSource : public ContactSource {
  public:
    explicit FolderSource(const std::string& folder) : folder_(folder) { std::filesystem::create_directories(folder); }
    void put(const std::string& uid, const std::string& vcard) override { replaceFile(file(uid), vcard); }
    void remove(const std::string& uid) override { std::filesystem::remove(file(uid)); }
    std::string source() const override { return folder_; }
    std::string where(const std::string& uid) const override { return uid + ".vcf"; }

  private:
    std::string file(const std::string& uid) const { return folder_ + "/" + uid + ".vcf"; }
    std::string folder_;
};

// One vCard file holding every contact, rewritten whole on each change.
class FileSource : public ContactSource {
  public:
    explicit FileSource(const std::string& path) : path_(path) { write(); }
    void put(const std::string& uid, const std::string& vcard) override {
        const auto it = find(uid);
        if (it != cards_.end()) {
            it->second = vcard;
        } else {
            cards_.emplace_back(uid, vcard);
        }
        write();
    }
    void remove(const std::string& uid) override {
        cards_.erase(find(uid));
        write();
    }
    std::string source() const override { return path_; }
    std::string where(const std::string& uid) const override {
        long line = 1;
        for (const auto& [id, text] : cards_) {
            if (id == uid) break;
            line += static_cast<long>(std::count(text.begin(), text.end(), '\n'));
        }
        return "line " + std::to_string(line);
    }

  private:
    std::vector<std::pair<std::string, std::string>>::iterator find(const std::string& uid) {
        return std::find_if(cards_.begin(), cards_.end(), [&](const auto& c) { return c.first == uid; });
    }
    void write() {
        std::string all;
        for (const auto& c : cards_)
            all += c.second;
        replaceFile(path_, all.empty() ? card("none", "No Birthday", "") : all);
    }
    std::string path_;
    std::vector<std::pair<std::string, std::string>> cards_;
};

// A database people.ov in the folder, synced in-process; ~/.netrc holds
// the Radicale user's password.
class SyncFolder : public DatabaseFolder {
  protected:
    void SetUp() override {
        DatabaseFolder::SetUp();
        db = path("people.ov");
        std::string error;
        ASSERT_TRUE(ovdb::createDatabase(db, &error)) << error;
        put(".netrc",
            std::string("machine 127.0.0.1 login ") + RadicaleServer::USER + " password " + RadicaleServer::PASSWORD +
                "\n",
            0600);
        options.mayAskPassword = false;
    }

    // Syncs db from the source: the report's lines, then the counts as
    // "+added ~changed -removed !skipped"; or "error: " and the error. The
    // database's path reads DB.
    std::string sync(const std::string& source) {
        ovdb::SyncReport report;
        std::string error;
        std::string out;
        if (!ovdb::syncDatabase(db, source, options, &report, &error)) {
            out = "error: " + error + "\n";
        } else {
            for (const std::string& line : report.lines)
                out += line + "\n";
            out += "+" + std::to_string(report.added) + " ~" + std::to_string(report.changed) + " -" +
                   std::to_string(report.removed) + " !" + std::to_string(report.skipped) + "\n";
        }
        for (size_t at; (at = out.find(db)) != std::string::npos;)
            out.replace(at, db.size(), "DB");
        return out;
    }

    // The people of db, by name: "name birthday" and " *" when marked.
    std::string people() const {
        std::vector<BirthdayEntry> list;
        std::string error;
        EXPECT_TRUE(ovdb::readBirthdayList(db, &list, &error)) << error;
        std::vector<std::string> lines;
        for (const BirthdayEntry& e : list)
            lines.push_back(std::string(e.name) + " " + ovdb::formatBirthDate(e.month, e.day, e.year) +
                            (e.notify ? " *" : ""));
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    // The state file of db's sync from source.
    std::string stateFile(const std::string& source) const {
        std::error_code ec;
        std::string canonical = source;
        if (source.find("://") == std::string::npos) canonical = std::filesystem::canonical(source, ec).string();
        return ovdb::syncStatePath(std::filesystem::canonical(db).string(), canonical);
    }

    std::string db;
    ovdb::SyncOptions options;
};

}  // namespace ovdbtest
