#pragma once
// File primitives of the day files: an owned descriptor, whole reads and writes at an
// offset, and opening a data file under its advisory lock. Every appender and every purge
// takes the lock on the data file, so an append never interleaves with another append or
// with the deletion of the same day file.
#include <cstddef>
#include <cstdint>
#include <memory>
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
// Reads exactly `size` bytes at `offset` into `first` and, in the same call, up to `moreMax`
// of the bytes after them into `more`: `*moreRead` gets how many (fewer at the end of the
// file). False when the `size` bytes cannot be read.
bool ReadWithMore(int fd, void* first, size_t size, void* more, size_t moreMax, uint64_t offset, size_t* moreRead);
// Writes exactly `size` bytes at `offset`; false on any error (a short write included).
bool WriteAt(int fd, const void* buffer, size_t size, uint64_t offset);
// Size of an open file; false when it cannot be read.
bool FileSize(int fd, uint64_t* size);

// How an open of a day file or its index ended. `refused` tells that something stands at
// the name that must not or cannot be written (a symbolic link, a folder, a FIFO, a file
// locked by another program or one this process may not open): the caller goes on in another
// file. Otherwise the open failed for the folder as a whole (it is missing, read only or
// full). `why` says what happened, for the log.
struct OpenResult {
    std::shared_ptr<void> turn;  // OpenLocked: this process's turn at the path, while held
    UniqueFd fd;
    bool refused = false;
    std::string why;
};

// Opens `path` (open(2) flags; close-on-exec, O_NOFOLLOW and O_NONBLOCK added, mode 0644
// when created) as a regular file: a symbolic link or anything but a regular file at the
// name is refused, and nothing at the name can make the open wait (a FIFO).
OpenResult OpenRegular(const std::string& path, int flags);

// OpenRegular, then the exclusive advisory lock on the file. Threads of this process take
// their turns at a path (each holds it only for its own bounded work); the lock of another
// program is awaited for at most `lockWaitMs` (0: tried once) and is then a refusal, never an
// endless wait. Keep the result while the lock is needed. When the file was deleted or replaced while the lock was awaited, the file
// now at the path is opened instead, so the lock always guards the file that the path names.
OpenResult OpenLocked(const std::string& path, int flags, int lockWaitMs);

// Opens `path` read only for a reader: nothing at the name can make the open wait, and only
// a regular file is taken, never a symbolic link planted in its place. `size` (when given)
// gets the file's size as the open found it.
UniqueFd OpenForReading(const std::string& path, uint64_t* size = nullptr);

// The reason OpenLocked gives for a lock that another program keeps.
inline constexpr char kLockedByAnotherProgram[] = "is locked by another program";

// How long an appender waits for the lock that a purge, an index repair or another reader
// holds for a moment.
inline constexpr int kAppendLockWaitMs = 300;

// The system's text for an error number.
std::string ErrorText(int error);

}  // namespace dayfile
