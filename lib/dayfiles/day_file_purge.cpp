#include "lib/dayfiles/day_file_purge.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "lib/dayfiles/clock_jump_guard.h"
#include "lib/dayfiles/day_file_io.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/persistence/log_writer.h"

namespace {

struct DayFile {
    std::string path;
    int64_t day = 0;      // calendar day number of the title's date
    int64_t written = 0;  // modification time, nanoseconds
    std::string name;
};

// Oldest first: earlier day, then written earlier, then by name.
bool Older(const DayFile& a, const DayFile& b) {
    return std::tie(a.day, a.written, a.name) < std::tie(b.day, b.written, b.name);
}

// The dated day files of a folder that are not dated after `today`.
std::vector<DayFile> ListDayFiles(const std::string& folder, int64_t today) {
    std::vector<DayFile> files;
    if (folder.empty()) return files;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return files;
    std::string prefix = folder.back() == '/' ? folder : folder + "/";
    while (dirent* entry = readdir(dir)) {
        DayFile f;
        f.name = entry->d_name;
        if (!dayfile::DayFileDate(f.name, &f.day) || f.day > today) continue;
        f.path = prefix + f.name;
        struct stat st {};
        // Only regular files: a link or folder named like a day file is not a recording.
        if (lstat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        f.written = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        files.push_back(std::move(f));
    }
    closedir(dir);
    return files;
}

// Temporary files of an index rebuild that never finished: "<index>.XXXXXX" beside it.
void RemoveIndexLeftovers(const std::string& indexPath) {
    const size_t slash = indexPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : indexPath.substr(0, slash + 1);
    const std::string prefix = indexPath.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    constexpr size_t kTempSuffix = 6;  // the XXXXXX of mkostemp
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> leftovers;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + kTempSuffix && name.compare(0, prefix.size(), prefix) == 0)
            leftovers.push_back(folder + (folder.back() == '/' ? "" : "/") + name);
    }
    closedir(dir);
    for (const std::string& path : leftovers) unlink(path.c_str());
}

void DeleteLogged(const std::string& path, const char* why);

}  // namespace

namespace dayfile {
void DeleteDayFile(const std::string& dataPath) {
    // Holding the lock waits out an append in progress; the lock goes with the descriptor.
    UniqueFd held = OpenLocked(dataPath, O_RDONLY);
    const std::string hidden = IndexFilePath(dataPath);
    const std::string plain = PlainIndexFilePath(dataPath);
    RemoveIndexLeftovers(hidden);
    RemoveIndexLeftovers(plain);
    unlink(hidden.c_str());
    unlink(plain.c_str());
    unlink(dataPath.c_str());
}
}  // namespace dayfile

namespace {
// Every file a purge takes is named in the log, with the reason.
void DeleteLogged(const std::string& path, const char* why) {
    dayfile::DeleteDayFile(path);
    const std::string line = "Purged the day file " + path + " (" + why + ")";
    AppendLogLine("Control.log", line.c_str());
}
}  // namespace

void PurgeOldDayFiles(const std::string& folder, const std::string&, int keepDays, int enabled) {
    if (!enabled) return;
    const int64_t keep = std::max(keepDays, 1);
    // After a jump of the clock, the new date must hold before files count as old by it.
    if (!dayfile::AgePurgesAllowed()) return;
    const int64_t today = dayfile::TodayDayNumber();
    for (const DayFile& f : ListDayFiles(folder, today)) {
        if (today - f.day >= keep) DeleteLogged(f.path, "older than the keep days");
    }
}

void PurgeOldestDayFile(const std::string& folder, const std::string&, int enabled) {
    if (!enabled) return;
    std::vector<DayFile> files = ListDayFiles(folder, dayfile::TodayDayNumber());
    if (files.empty()) return;
    DeleteLogged(std::min_element(files.begin(), files.end(), Older)->path, "to make room");
}

void PurgeOldestDayAllFolders(const std::vector<std::string>& folders, const std::string&,
                              int enabled) {
    if (!enabled) return;
    const int64_t today = dayfile::TodayDayNumber();
    std::vector<DayFile> files;
    for (const std::string& folder : folders) {
        std::vector<DayFile> more = ListDayFiles(folder, today);
        files.insert(files.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    if (files.empty()) return;
    const DayFile& oldest = *std::min_element(files.begin(), files.end(), Older);
    if (oldest.day == today) {
        DeleteLogged(oldest.path, "to make room");
        return;
    }
    const int64_t day = oldest.day;
    for (const DayFile& f : files) {
        if (f.day == day) DeleteLogged(f.path, "to make room");
    }
}
