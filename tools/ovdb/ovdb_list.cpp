// ovdb's list: the birthday list as text, for people and for scripts.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ovdb.h"

namespace ovdb {

// Renders a database's birthday list as text, either in aligned columns for reading or as
// tab-separated lines for scripts. listDatabase reads the entries with readBirthdayList and hands
// them to formatList, which builds the readable columns with formatDaysUntil and formatBirthDate.
// notifierBesideThisProgram gives the path of OVNotify in the folder of the running executable.
std::string formatDaysUntil(LONG daysUntil) {
    if (daysUntil == 0) return "today";
    if (daysUntil == 1) return "tomorrow";
    return "in " + std::to_string(daysUntil) + " days";
}

// count must not be negative. Each TSV line holds daysUntil, year, month, day, 1 or 0 for the
// mark, and the escaped name, which is read up to a NUL or the end of its fixed field.
std::string formatList(const BirthdayEntry* list, LONG count, bool tsv) {
    std::string out;
    out.reserve(static_cast<size_t>(count) * 64);
    if (tsv) {
        for (LONG i = 0; i < count; ++i) {
            const BirthdayEntry& e = list[i];
            out += std::to_string(e.daysUntil) + '\t' + std::to_string(e.year) + '\t' + std::to_string(e.month) + '\t' +
                   std::to_string(e.day) + '\t' + (e.notify != 0 ? "1" : "0") + '\t' +
                   escapeText(std::string_view(e.name, strnlen(e.name, sizeof(e.name)))) + '\n';
        }
        return out;
    }
    // Two passes: the first builds every cell and finds each column's widest, the second pads each
    // cell to that width plus two spaces.
    std::vector<std::string> when(static_cast<size_t>(count)), date(static_cast<size_t>(count));
    size_t whenWidth = 0, dateWidth = 0;
    for (LONG i = 0; i < count; ++i) {
        when[i] = formatDaysUntil(list[i].daysUntil);
        date[i] = formatBirthDate(list[i].month, list[i].day, list[i].year);
        whenWidth = std::max(whenWidth, when[i].size());
        dateWidth = std::max(dateWidth, date[i].size());
    }
    for (LONG i = 0; i < count; ++i) {
        out += when[i];
        // With a widest of 10 ("in 12 days"), "today" (5) gets 7 spaces and the widest gets 2.
        out.append(whenWidth - when[i].size() + 2, ' ');
        out += date[i];
        out.append(dateWidth - date[i].size() + 2, ' ');
        // The mark: a column of its own, the notifier announces them.
        out += list[i].notify != 0 ? "*  " : "   ";
        out += escapeText(std::string_view(list[i].name, strnlen(list[i].name, sizeof(list[i].name))));
        out += '\n';
    }
    return out;
}

bool listDatabase(const std::string& path, bool tsv, std::string* out, std::string* error) {
    std::vector<BirthdayEntry> list;
    if (!readBirthdayList(path, &list, error)) return false;
    *out = formatList(list.data(), static_cast<LONG>(list.size()), tsv);
    return true;
}

std::string notifierBesideThisProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc/self/exe the bare name is returned instead of a path.
    if (ec) return "OVNotify";
    return (self.parent_path() / "OVNotify").string();
}

}  // namespace ovdb
