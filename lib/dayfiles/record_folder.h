#pragma once
// Choosing the day file that a batch of records goes to: purges old recordings, checks the
// free space of the folder's volume against the batch and the reserve, and names today's day
// file of the camera. Recording folders are plain paths.
#include <cstdint>
#include <string>
#include <vector>

// One folder: purges files past the keep days, then tests for room (free space less the
// reserve greater than `bytesNeeded`); without room it purges the folder's oldest day file
// and tests again. 1 with today's day file of `camera` in `path` when there is room, else 0;
// `why` (when given) then says why: "no folder with room", or the folder with the system's
// reason when its volume cannot be asked (a folder that is gone).
int GetRecordFilePath(const std::string& folder, const std::string& camera, std::string& path,
                      uint64_t bytesNeeded, int keepDays, int purge, int reserveMb, std::string* why = nullptr);

// Several folders: purges each, then tries them from `current` on (wrapping) and takes the
// first with room, which becomes `current`; when none has room it purges the oldest day of
// all folders and tries again. 1 with the path, else 0, with `why` as above (the folders that
// cannot be asked each with their reason, after "no folder with room" when others are full).
int GetRecordFilePathMulti(const std::vector<std::string>& folders, const std::string& camera,
                           int& current, std::string& path, uint64_t bytesNeeded, int keepDays,
                           int purge, int reserveMb, std::string* why = nullptr);

// As GetRecordFilePath without the oldest-file purge.
int CheckFolderSpace(const std::string& folder, const std::string& camera, std::string& path,
                     uint64_t bytesNeeded, int keepDays, int purge, int reserveMb);
