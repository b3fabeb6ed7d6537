#pragma once
// Free bytes of a folder's volume available to this process (plat::DiskSpace). A small seam
// so that tests can give folders any amount of space.
#include <cstdint>
#include <functional>
#include <string>

namespace dayfile {

// False when the volume cannot be asked; `why` (when given) then gets the system's reason
// ("No such file or directory" for a folder that is gone).
bool FolderFreeBytes(const std::string& folder, uint64_t* bytes, std::string* why = nullptr);

// Test seam: replaces the free-space source for the whole process; an empty function
// restores the real one.
void SetFolderFreeBytesForTest(std::function<bool(const std::string&, uint64_t*)> source);

}  // namespace dayfile
