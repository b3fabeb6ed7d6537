#pragma once
// Purging of recording day files to respect the keep days and to make room. A day file's
// date comes only from its title ("YYYYMMDD..." with a valid date); other files are never
// touched. Ages are whole calendar days between the file's date and today's local date, so a
// change to or from summer time does not move them, and a file dated after today (a clock set
// back) is never taken for old. A purge for room takes the days before today first, oldest
// first, then the files dated after today (with the clock set back they hold what was
// recorded before today's files), and today's files, the ones being written, only when
// nothing else is left. Each deletion removes the index file first, then the data
// file, under the data file's lock, so it never cuts into an append; a file whose lock
// another program keeps is left for a later purge (said once in the log), never waited for.
// Purges run one at a time over all cameras, and only deletions that happened are logged.
#include <functional>
#include <string>
#include <vector>

// Deletes the day files of every camera in `folder` that are `keepDays` days old or older
// (so today and the keepDays - 1 days before it stay; keepDays below 1 counts as 1). Nothing
// when `enabled` is 0. `camera` is not used.
void PurgeOldDayFiles(const std::string& folder, const std::string& camera, int keepDays,
                      int enabled);

// Deletes the one oldest day file of `folder` in the order above (among files of the same
// day the least recently written, then the first by name). Nothing when `enabled` is 0.
void PurgeOldestDayFile(const std::string& folder, const std::string& camera, int enabled);

// Deletes every day file of the oldest day before today found over all `folders`; when no
// day before today is left, only the single oldest file (as PurgeOldestDayFile chooses) goes,
// never a whole day of recordings at once. Nothing when `enabled` is 0.
void PurgeOldestDayAllFolders(const std::vector<std::string>& folders, const std::string& camera,
                              int enabled);

namespace dayfile {
// Deletes a day file and its index file; false (with the reason in `why`) when the data file
// was not deleted (locked by another program, already gone, not a regular file).
bool DeleteDayFile(const std::string& dataPath, std::string* why = nullptr);

// PurgeOldestDayFile and PurgeOldestDayAllFolders (purging enabled) for a batch that needs
// room: `hasRoom` is asked first, under the purge lock, so a camera whose room another
// camera's purge just made deletes nothing.
void PurgeOldestDayFileUnlessRoom(const std::string& folder, const std::function<bool()>& hasRoom);
void PurgeOldestDayAllFoldersUnlessRoom(const std::vector<std::string>& folders,
                                        const std::function<bool()>& hasRoom);
}  // namespace dayfile
