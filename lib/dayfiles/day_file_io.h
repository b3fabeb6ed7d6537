#pragma once
// File primitives of the day files: opening a data file under its advisory lock. Every
// appender and every purge takes the lock on the data file, so an append never interleaves
// with another append or with the deletion of the same day file. The descriptor and its
// reads and writes are the platform's.
#include <memory>
#include <string>

#include "platform/base/file_handle.h"

namespace dayfile {

using plat::ErrorText;
using plat::FileAccess;
using plat::FileSize;
using plat::OpenForReading;
using plat::ReadAt;
using plat::ReadWithMore;
using plat::UniqueFd;
using plat::WriteAt;

// How an open of a day file or its index ended (see plat::RegularFileOpen): `refused` also
// covers a file locked by another program.
struct OpenResult : plat::RegularFileOpen {
    std::shared_ptr<void> turn;  // OpenLocked: this process's turn at the path, while held
};

// Opens `path` as a regular file (plat::OpenRegularFile): a symbolic link or anything but a
// regular file at the name is refused, and nothing at the name can make the open wait.
OpenResult OpenRegular(const std::string& path, FileAccess access);

// OpenRegular, then the exclusive advisory lock on the file. Threads of this process take
// their turns at a path (each holds it only for its own bounded work); the lock of another
// program is awaited for at most `lockWaitMs` (0: tried once) and is then a refusal, never an
// endless wait. Keep the result while the lock is needed. When the file was deleted or replaced while the lock was awaited, the file
// now at the path is opened instead, so the lock always guards the file that the path names.
OpenResult OpenLocked(const std::string& path, FileAccess access, int lockWaitMs);

// The reason OpenLocked gives for a lock that another program keeps.
inline constexpr char kLockedByAnotherProgram[] = "is locked by another program";

// How long an appender waits for the lock that a purge, an index repair or another reader
// holds for a moment.
inline constexpr int kAppendLockWaitMs = 300;

}  // namespace dayfile
