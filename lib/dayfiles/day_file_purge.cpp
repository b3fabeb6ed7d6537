#include "lib/dayfiles/day_file_purge.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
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

// Which files a purge for room takes first: days before today, then days after it (a clock
// set back: their recordings were made before today's), and today's, the current ones, last.
int PurgeRank(const DayFile& f, int64_t today) { return f.day < today ? 0 : f.day > today ? 1 : 2; }

// Oldest first for a purge for room: by rank, then earlier day, then written earlier, then by
// name.
struct Older {
    int64_t today;
    bool operator()(const DayFile& a, const DayFile& b) const {
        const int ra = PurgeRank(a, today), rb = PurgeRank(b, today);
        return std::tie(ra, a.day, a.written, a.name) < std::tie(rb, b.day, b.written, b.name);
    }
};

// The dated day files of a folder.
std::vector<DayFile> ListDayFiles(const std::string& folder) {
    std::vector<DayFile> files;
    if (folder.empty()) return files;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return files;
    std::string prefix = folder.back() == '/' ? folder : folder + "/";
    while (dirent* entry = readdir(dir)) {
        DayFile f;
        f.name = entry->d_name;
        if (!dayfile::DayFileDate(f.name, &f.day)) continue;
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
    for (const std::string& path : leftovers) plat::RemoveFile(path);
}

// One purge at a time over every camera of the process: a purge that makes room is seen by
// the next one before it deletes anything more.
std::mutex g_purgeLock;
// Day files already said to be locked (guarded by g_purgeLock); bounded, so a folder of
// many locked files cannot make it grow without end.
std::set<std::string> g_lockedLogged;
constexpr size_t kMaxLockedLogged = 1024;

}  // namespace

namespace dayfile {
bool DeleteDayFile(const std::string& dataPath, std::string* why) {
    // Taking the file's lock waits out an append of this process in progress; a lock that
    // another program keeps leaves the file for a later purge instead of stopping this one.
    OpenResult held = OpenLocked(dataPath, FileAccess::kRead, 0);
    if (!held.fd) {
        if (why) *why = held.why;
        return false;
    }
    const std::string hidden = IndexFilePath(dataPath);
    const std::string plain = PlainIndexFilePath(dataPath);
    RemoveIndexLeftovers(hidden);
    RemoveIndexLeftovers(plain);
    plat::RemoveFile(hidden);
    plat::RemoveFile(plain);
    if (plat::RemoveFile(dataPath)) return true;
    if (why) *why = ErrorText(errno);
    return false;
}
}  // namespace dayfile

namespace {
// Every file a purge deletes is named in the log, with the reason; a file that stays because
// another program keeps its lock is named once.
void DeleteLogged(const std::string& path, const char* reason) {
    std::string why;
    std::string line;
    if (dayfile::DeleteDayFile(path, &why)) {
        g_lockedLogged.erase(path);
        line = "Purged the day file " + path + " (" + reason + ")";
    } else if (why == dayfile::kLockedByAnotherProgram && g_lockedLogged.size() < kMaxLockedLogged &&
               g_lockedLogged.insert(path).second) {
        line = "The day file " + path + " is locked by another program and is not purged for now";
    }
    if (!line.empty()) AppendLogLine("Control.log", line.c_str());
}

bool Room(const std::function<bool()>& hasRoom) { return hasRoom && hasRoom(); }
}  // namespace

void PurgeOldDayFiles(const std::string& folder, const std::string&, int keepDays, int enabled) {
    if (!enabled) return;
    const int64_t keep = std::max(keepDays, 1);
    // After a jump of the clock, or a start with the clock past the time the folder kept, the
    // new date must hold before files count as old by it.
    const int64_t purgeTime = dayfile::AgePurgeTime(folder);
    std::lock_guard<std::mutex> hold(g_purgeLock);
    const int64_t today = dayfile::TodayDayNumber();
    const int64_t purgeDay = std::min(today, dayfile::LocalDayNumber(purgeTime));
    bool withheld = false;
    // A file dated after today is never old by age, whatever the clock says.
    for (const DayFile& f : ListDayFiles(folder)) {
        if (purgeDay - f.day >= keep)
            DeleteLogged(f.path, "older than the keep days");
        else if (today - f.day >= keep)
            withheld = true;
    }
    if (withheld) dayfile::LogAgePurgeWithheld(folder);
}

namespace dayfile {
void PurgeOldestDayFileUnlessRoom(const std::string& folder, const std::function<bool()>& hasRoom) {
    std::lock_guard<std::mutex> hold(g_purgeLock);
    if (Room(hasRoom)) return;
    std::vector<DayFile> files = ListDayFiles(folder);
    if (files.empty()) return;
    DeleteLogged(std::min_element(files.begin(), files.end(), Older{TodayDayNumber()})->path, "to make room");
}

void PurgeOldestDayAllFoldersUnlessRoom(const std::vector<std::string>& folders,
                                        const std::function<bool()>& hasRoom) {
    std::lock_guard<std::mutex> hold(g_purgeLock);
    if (Room(hasRoom)) return;
    const int64_t today = TodayDayNumber();
    std::vector<DayFile> files;
    for (const std::string& folder : folders) {
        std::vector<DayFile> more = ListDayFiles(folder);
        files.insert(files.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    if (files.empty()) return;
    const DayFile& oldest = *std::min_element(files.begin(), files.end(), Older{today});
    if (oldest.day >= today) {
        DeleteLogged(oldest.path, "to make room");
        return;
    }
    const int64_t day = oldest.day;
    for (const DayFile& f : files) {
        if (f.day == day) DeleteLogged(f.path, "to make room");
    }
}
}  // namespace dayfile

void PurgeOldestDayFile(const std::string& folder, const std::string&, int enabled) {
    if (enabled) dayfile::PurgeOldestDayFileUnlessRoom(folder, {});
}

void PurgeOldestDayAllFolders(const std::vector<std::string>& folders, const std::string&,
                              int enabled) {
    if (enabled) dayfile::PurgeOldestDayAllFoldersUnlessRoom(folders, {});
}
