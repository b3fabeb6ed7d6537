#include "lib/dayfiles/folder_space.h"

#include <cerrno>
#include <mutex>

#include "lib/dayfiles/day_file_io.h"
#include "platform/base/drives.h"

namespace dayfile {
namespace {
std::mutex g_sourceLock;
std::function<bool(const std::string&, uint64_t*)> g_source;  // guarded by g_sourceLock
}  // namespace

bool FolderFreeBytes(const std::string& folder, uint64_t* bytes, std::string* why) {
    std::function<bool(const std::string&, uint64_t*)> source;
    {
        std::lock_guard<std::mutex> lock(g_sourceLock);
        source = g_source;
    }
    // Called without the lock: cameras ask at the same time, as they do of a real volume.
    if (source) {
        if (source(folder, bytes)) return true;
        if (why) *why = "its free space cannot be read";
        return false;
    }
    uint64_t total = 0;
    if (!folder.empty() && plat::DiskSpace(folder, *bytes, total)) return true;
    if (why) *why = folder.empty() ? "no folder is named" : ErrorText(errno);
    return false;
}

void SetFolderFreeBytesForTest(std::function<bool(const std::string&, uint64_t*)> source) {
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_source = std::move(source);
}

}  // namespace dayfile
