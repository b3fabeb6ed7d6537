#include "lib/dayfiles/record_folder.h"

#include "platform/base/systime.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/day_file_purge.h"
#include "lib/dayfiles/folder_space.h"

namespace {

// Free space less the reserve is greater than what the batch needs. A volume that cannot be
// asked has no room; `problem` (when given) then gets the folder and the system's reason.
bool HasRoom(const std::string& folder, uint64_t bytesNeeded, int reserveMb, std::string* problem = nullptr) {
    uint64_t free = 0;
    std::string why;
    if (!dayfile::FolderFreeBytes(folder, &free, &why)) {
        if (problem) *problem = folder + ": " + why;
        return false;
    }
    const uint64_t reserve = reserveMb > 0 ? static_cast<uint64_t>(reserveMb) * 1048576u : 0;
    return free > reserve && free - reserve > bytesNeeded;
}

constexpr char kNoRoom[] = "no folder with room";

// CheckFolderSpace that tells a folder that cannot be asked (in `problem`) from a full one.
int CheckFolder(const std::string& folder, const std::string& camera, std::string& path, uint64_t bytesNeeded,
                int keepDays, int purge, int reserveMb, std::string* problem) {
    if (folder.empty()) return 0;
    PurgeOldDayFiles(folder, camera, keepDays, purge);
    if (!HasRoom(folder, bytesNeeded, reserveMb, problem)) return 0;
    path = dayfile::DayFilePath(folder, camera, plat::TimeNow());
    return 1;
}

}  // namespace

int CheckFolderSpace(const std::string& folder, const std::string& camera, std::string& path,
                     uint64_t bytesNeeded, int keepDays, int purge, int reserveMb) {
    return CheckFolder(folder, camera, path, bytesNeeded, keepDays, purge, reserveMb, nullptr);
}

int GetRecordFilePath(const std::string& folder, const std::string& camera, std::string& path,
                      uint64_t bytesNeeded, int keepDays, int purge, int reserveMb, std::string* why) {
    if (why) *why = kNoRoom;
    if (folder.empty()) return 0;
    PurgeOldDayFiles(folder, camera, keepDays, purge);
    if (!HasRoom(folder, bytesNeeded, reserveMb)) {
        // Another camera's purge may have made the room meanwhile: asked again under the
        // purge lock, before anything is deleted.
        if (purge)
            dayfile::PurgeOldestDayFileUnlessRoom(folder, [&] { return HasRoom(folder, bytesNeeded, reserveMb); });
        if (!HasRoom(folder, bytesNeeded, reserveMb, why)) return 0;
    }
    path = dayfile::DayFilePath(folder, camera, plat::TimeNow());
    return 1;
}

int GetRecordFilePathMulti(const std::vector<std::string>& folders, const std::string& camera,
                           int& current, std::string& path, uint64_t bytesNeeded, int keepDays,
                           int purge, int reserveMb, std::string* why) {
    if (why) *why = kNoRoom;
    const int n = static_cast<int>(folders.size());
    if (n == 0) return 0;
    for (const std::string& folder : folders) PurgeOldDayFiles(folder, camera, keepDays, purge);
    const int start = current >= 0 && current < n ? current : 0;
    // The folders that could not be asked, with the system's reasons, from the last try.
    std::vector<std::string> problems;
    auto tryFolders = [&]() {
        problems.clear();
        for (int i = 0; i < n; ++i) {
            int at = (start + i) % n;
            std::string problem;
            if (CheckFolder(folders[at], camera, path, bytesNeeded, keepDays, purge, reserveMb, &problem)) {
                current = at;
                return true;
            }
            if (!problem.empty()) problems.push_back(problem);
        }
        return false;
    };
    if (tryFolders()) return 1;
    if (purge) {
        dayfile::PurgeOldestDayAllFoldersUnlessRoom(folders, [&] {
            for (const std::string& folder : folders)
                if (HasRoom(folder, bytesNeeded, reserveMb)) return true;
            return false;
        });
    }
    if (tryFolders()) return 1;
    if (why && !problems.empty()) {
        *why = static_cast<int>(problems.size()) < n ? std::string(kNoRoom) + "; " : std::string();
        for (size_t i = 0; i < problems.size(); ++i) *why += (i ? "; " : "") + problems[i];
    }
    return 0;
}
