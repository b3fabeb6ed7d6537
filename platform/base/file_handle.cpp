/*
 * Wraps POSIX descriptors: UniqueFd owns one and closes it on reset, reassignment or destruction,
 * and every open adds close-on-exec. OpenRegularFile and OpenForReading also pass O_NOFOLLOW and
 * O_NONBLOCK, then check with fstat that the object actually opened is a regular file. Positioned
 * reads and writes go through TransferAt, which checks before the first call that offset plus size
 * stays within off_t and loops over short transfers. ErrorText reads no errno itself, so a caller
 * must save errno before any further system call, as OpenRegularFile does.
 */
#include "platform/base/file_handle.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <limits>

namespace plat {
namespace {
// The largest off_t as an unsigned value; every offset handed to the system is checked against it.
constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

// Subtracts instead of adding, so offset + size cannot wrap: offset = kMaxOffset with size 1 gives
// false, and size 0 at kMaxOffset gives true.
bool RangeFits(size_t size, uint64_t offset) { return offset <= kMaxOffset && size <= kMaxOffset - offset; }

int OpenFlags(FileAccess access) {
    switch (access) {
        case FileAccess::kRead: return O_RDONLY;
        case FileAccess::kReadWrite: return O_RDWR;
        case FileAccess::kReadWriteCreate: return O_RDWR | O_CREAT;
        // The 0644 passed by the callers only counts for the two modes that carry O_CREAT.
        case FileAccess::kReplace: return O_WRONLY | O_CREAT | O_TRUNC;
    }
    return O_RDONLY;
}

// Moves all `size` bytes at `offset` through `io` (pread or pwrite), retrying short
// transfers and EINTR; false on an error or a transfer of nothing.
template <class Byte, class Io>
bool TransferAt(int fd, Byte* p, size_t size, uint64_t offset, Io io) {
    if (fd < 0 || !RangeFits(size, offset)) return false;
    while (size > 0) {
        ssize_t n = io(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 means end of file for pread or nothing written for pwrite; stopping here
        // keeps the loop from spinning.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}
}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Takes the other's descriptor and closes the one this object held before.
    if (this != &other) reset(other.release());
    return *this;
}

int UniqueFd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// With the default argument this closes the held descriptor and leaves the object empty.
void UniqueFd::reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

UniqueFd OpenFile(const std::string& path, FileAccess access) {
    // A failed open returns -1, which makes an empty UniqueFd with errno still from open.
    return UniqueFd(open(path.c_str(), OpenFlags(access) | O_CLOEXEC, 0644));
}

bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
    return TransferAt(fd, static_cast<uint8_t*>(buffer), size, offset, ::pread);
}

bool ReadWithMore(int fd, void* first, size_t size, void* more, size_t moreMax, uint64_t offset, size_t* moreRead) {
    *moreRead = 0;
    // Falls back to the plain read when there is no second buffer or when the extra bytes would
    // reach past the largest off_t; the subtraction runs only after RangeFits has passed, so it
    // cannot wrap.
    if (moreMax == 0 || !RangeFits(size, offset) || moreMax > kMaxOffset - offset - size)
        return ReadAt(fd, first, size, offset);
    iovec parts[2] = {{first, size}, {more, moreMax}};
    // Bytes that follow in memory as in the file take the plain read, a little cheaper.
    const bool together = static_cast<uint8_t*>(first) + size == more;
    ssize_t n;
    do {
        n = together ? pread(fd, first, size + moreMax, static_cast<off_t>(offset))
                     : preadv(fd, parts, 2, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    const size_t got = static_cast<size_t>(n);
    // Short of the bytes asked for: the rest of them is read on its own, and nothing more.
    if (got < size) return ReadAt(fd, static_cast<uint8_t*>(first) + got, size - got, offset + got);
    *moreRead = got - size;
    return true;
}

long ReadSome(int fd, void* buffer, size_t size) {
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

bool WriteAt(int fd, const void* buffer, size_t size, uint64_t offset) {
    return TransferAt(fd, static_cast<const uint8_t*>(buffer), size, offset, ::pwrite);
}

bool FileSize(int fd, uint64_t* size) {
    struct stat st {};
    // A negative size is rejected, so the cast to unsigned never wraps.
    if (fstat(fd, &st) != 0 || st.st_size < 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool TruncateFile(int fd, uint64_t size) {
    if (size > kMaxOffset) {
        // EFBIG is set so that LastErrorText describes the refusal like a system failure.
        errno = EFBIG;
        return false;
    }
    return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool SyncFileData(int fd) { return fdatasync(fd) == 0; }

std::string ErrorText(int error) {
    char buffer[128];
    // The GNU strerror_r returns the text, which may or may not be in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

std::string LastErrorText() { return ErrorText(errno); }

RegularFileOpen OpenRegularFile(const std::string& path, FileAccess access) {
    RegularFileOpen r;
    // O_NOFOLLOW makes the open fail on a link at the name, and O_NONBLOCK keeps a FIFO from
    // blocking the open.
    r.fd.reset(open(path.c_str(), OpenFlags(access) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
    if (!r.fd) {
        // Saved because the lstat calls below overwrite errno.
        const int error = errno;
        struct stat named {};
        // ELOOP is what O_NOFOLLOW gives for a link; the link is named as such.
        if (lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
            r.refused = true;
            r.why = "is a symbolic link";
        } else if (lstat(path.c_str(), &named) == 0) {
            r.refused = true;
            const char* use = access == FileAccess::kRead ? "reading" : "writing";
            r.why = S_ISREG(named.st_mode) ? std::string("cannot be opened for ") + use + " (" + ErrorText(error) + ")"
                                           : "is not a regular file";
        } else {
            // Nothing visible at the name, so the failure is reported for the folder and `refused`
            // stays false.
            r.why = ErrorText(error);
        }
        return r;
    }
    struct stat held {};
    // Checks the object actually opened, not the name, so a folder or device that opened read only
    // is closed here.
    if (fstat(r.fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) {
        r.fd.reset();
        r.refused = true;
        r.why = "is not a regular file";
    }
    return r;
}

UniqueFd OpenForReading(const std::string& path, uint64_t* size) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (fd && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) fd.reset();
    // st is read only when the descriptor survived the checks above, so the size is the one the
    // open found.
    if (fd && size) *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

bool LockFileWithin(int fd, int waitMs) {
    constexpr int kStepMs = 10;
    // `waited` counts sleeps, not real time, and an EINTR retries without counting; with waitMs 25
    // there are tries at 0, 10, 20 and 30 before false is returned.
    for (int waited = 0;; waited += kStepMs) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || waited >= waitMs) return false;
        usleep(kStepMs * 1000);
    }
}

FileAtPath OpenFileIsAtPath(int fd, const std::string& path) {
    struct stat held {}, named {};
    if (fstat(fd, &held) != 0) return FileAtPath::kError;
    // Compares device and inode; a missing name or a link at the name gives kOther.
    return lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino
               ? FileAtPath::kSame
               : FileAtPath::kOther;
}

UniqueFd CreateTemporaryBeside(const std::string& path, std::string* made) {
    std::string name = path + ".XXXXXX";
    UniqueFd fd(mkostemp(name.data(), O_CLOEXEC));
    if (!fd) return fd;
    // mkostemp creates the file with owner-only access, so it is widened to 0644; on failure the
    // file is removed and open's errno restored for the caller.
    if (fchmod(fd.get(), 0644) != 0) {
        const int error = errno;
        fd.reset();
        unlink(name.c_str());
        errno = error;
        return fd;
    }
    *made = name;
    return fd;
}

PathKind KindOfPath(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return PathKind::kMissing;
    // lstat, so a link is reported as kLink whatever it points at.
    return S_ISREG(st.st_mode) ? PathKind::kFile : S_ISLNK(st.st_mode) ? PathKind::kLink : PathKind::kOther;
}

bool IsFileAtPath(const std::string& path) {
    struct stat st {};
    // stat follows links, unlike KindOfPath.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RenameFile(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace plat
