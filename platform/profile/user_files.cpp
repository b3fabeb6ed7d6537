/*
 * Writes bytes to a synced temporary file next to a target path.
 */
#include "platform/profile/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/files.h"
#include "platform/base/folders.h"

namespace plat {

std::optional<std::string> WriteTempFile(const std::string& path, std::string_view bytes) {
    std::string temp = path + ".XXXXXX";
    // The random name sits in the target's folder, so the caller's link or rename stays on one
    // file system.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) return std::nullopt;
    const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // close is checked too, and on any failure the partial file is removed.
    if (::close(fd) != 0 || !ok) {
        ::unlink(temp.c_str());
        return std::nullopt;
    }
    return temp;
}

}  // namespace plat
