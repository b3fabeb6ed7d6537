#pragma once
// File primitives of the day files: an owned descriptor, whole reads and writes at an
// offset, and opening a data file under its advisory lock. Every appender and every purge
// takes the lock on the data file, so an append never interleaves with another append or
// with the deletion of the same day file.
#include <cstddef>
#include <cstdint>
#include <string>

namespace dayfile {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// Reads exactly `size` bytes at `offset`; false on error or end of file.
bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset);
// Writes exactly `size` bytes at `offset`; false on any error (a short write included).
bool WriteAt(int fd, const void* buffer, size_t size, uint64_t offset);
// Size of an open file; false when it cannot be read.
bool FileSize(int fd, uint64_t* size);

// Opens `path` (open(2) flags, close-on-exec added, mode 0644 when created) and takes the
// exclusive advisory lock on it. When the file was deleted or replaced while the lock was
// awaited, the file now at the path is opened instead, so the lock always guards the file
// that the path names. Empty on failure.
UniqueFd OpenLocked(const std::string& path, int flags);

}  // namespace dayfile
