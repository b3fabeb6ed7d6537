#pragma once
// Open files as the media and mail code needs them: an owned descriptor, whole reads and
// writes at an offset, size, truncation, data sync and an advisory lock, plus the opens that
// refuse what must not be read or written (a symbolic link or a FIFO planted at the name).
// Code above the platform names files and access modes only; every descriptor is
// close-on-exec.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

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

enum class FileAccess {
    kRead,
    kReadWrite,
    kReadWriteCreate,  // created with mode 0644 when missing
    kReplace,          // write only, created with mode 0644 when missing, emptied when present
};

// Opens `path` as it stands (a link is followed); an empty descriptor on failure, errno set.
UniqueFd OpenFile(const std::string& path, FileAccess access);

// Reads exactly `size` bytes at `offset`; false on error or end of file.
bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset);
// Reads exactly `size` bytes at `offset` into `first` and, in the same call, up to `moreMax`
// of the bytes after them into `more`: `*moreRead` gets how many (fewer at the end of the
// file). False when the `size` bytes cannot be read.
bool ReadWithMore(int fd, void* first, size_t size, void* more, size_t moreMax, uint64_t offset, size_t* moreRead);
// Reads from the file position up to `size` bytes, going on after EINTR; how many were
// read (0 at the end of the file), or -1 on an error.
long ReadSome(int fd, void* buffer, size_t size);
// Writes exactly `size` bytes at `offset`; false on any error (a short write included).
bool WriteAt(int fd, const void* buffer, size_t size, uint64_t offset);
// Size of an open file; false when it cannot be read.
bool FileSize(int fd, uint64_t* size);
// Cuts or extends the file to `size` bytes.
bool TruncateFile(int fd, uint64_t size);
// Waits until the file's data (and what is needed to read it back) is on the disk.
bool SyncFileData(int fd);

// How an open of a regular file ended. `refused` tells that something stands at the name
// that must not or cannot be used (a symbolic link, a folder, a FIFO, a file this process
// may not open, or one locked by another program): the caller goes on in another file.
// Otherwise the open failed for the folder as a whole (it is missing, read only or full).
// `why` says what happened, for the log.
struct RegularFileOpen {
    UniqueFd fd;
    bool refused = false;
    std::string why;
};

// Opens `path` as a regular file: a symbolic link or anything but a regular file at the
// name is refused, and nothing at the name can make the open wait (a FIFO).
RegularFileOpen OpenRegularFile(const std::string& path, FileAccess access);

// Opens `path` read only for a reader: nothing at the name can make the open wait, and only
// a regular file is taken, never a symbolic link planted in its place. `size` (when given)
// gets the file's size as the open found it.
UniqueFd OpenForReading(const std::string& path, uint64_t* size = nullptr);

// Takes the exclusive advisory lock on the open file, trying again every few milliseconds
// for up to `waitMs` (0: tried once). False when another open file description holds it
// (another program, or another open of this process) or the lock cannot be taken.
bool LockFileWithin(int fd, int waitMs);

enum class FileAtPath { kSame, kOther, kError };
// Whether the open file is the one that `path` names now (not deleted or replaced since it
// was opened); kError, errno set, when the open file itself cannot be looked at.
FileAtPath OpenFileIsAtPath(int fd, const std::string& path);

// Makes a new empty file, mode 0644, with a unique name `path` + ".XXXXXX" beside `path`;
// `made` gets its name. An empty descriptor on failure, errno set.
UniqueFd CreateTemporaryBeside(const std::string& path, std::string* made);

// Moves `from` over `to` in one step (a file at `to` is replaced).
bool RenameFile(const std::string& from, const std::string& to);
// Removes the name `path` (a symbolic link itself, never what it points at).
bool RemoveFile(const std::string& path);

enum class PathKind { kMissing, kFile, kLink, kOther };
// What stands at `path` itself (a link is not followed); kMissing when nothing can be seen.
PathKind KindOfPath(const std::string& path);
// True when `path` names a regular file, or a link to one.
bool IsFileAtPath(const std::string& path);

// The system's text for an error number.
std::string ErrorText(int error);
// The system's text for the last error of this thread (errno).
std::string LastErrorText();

}  // namespace plat
