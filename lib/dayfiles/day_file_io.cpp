#include "lib/dayfiles/day_file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

namespace dayfile {
namespace {
constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

bool RangeFits(size_t size, uint64_t offset) {
    return offset <= kMaxOffset && size <= kMaxOffset - offset;
}
}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

int UniqueFd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

namespace {

// Moves all `size` bytes at `offset` through `io` (pread or pwrite), retrying short
// transfers and EINTR; false on an error or a transfer of nothing.
template <class Byte, class Io>
bool TransferAt(int fd, Byte* p, size_t size, uint64_t offset, Io io) {
    if (fd < 0 || !RangeFits(size, offset)) return false;
    while (size > 0) {
        ssize_t n = io(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

}  // namespace

bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
    return TransferAt(fd, static_cast<uint8_t*>(buffer), size, offset, ::pread);
}

bool WriteAt(int fd, const void* buffer, size_t size, uint64_t offset) {
    return TransferAt(fd, static_cast<const uint8_t*>(buffer), size, offset, ::pwrite);
}

bool FileSize(int fd, uint64_t* size) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

UniqueFd OpenLocked(const std::string& path, int flags) {
    // A few rounds are plenty: each one means another process deleted the file meanwhile.
    for (int round = 0; round < 8; ++round) {
        UniqueFd fd(open(path.c_str(), flags | O_CLOEXEC, 0644));
        if (!fd) return UniqueFd();
        while (flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) return UniqueFd();
        }
        struct stat held {}, named {};
        if (fstat(fd.get(), &held) != 0) return UniqueFd();
        if (stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return fd;
    }
    return UniqueFd();
}

}  // namespace dayfile
