#pragma once
// File writing as the programs need it: whole files replaced atomically, log lines appended
// with one write, and folder listings by extension. Every descriptor is close-on-exec.
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Replaces `path` with `bytes`: a temporary file in the same folder is written, synced and
// renamed over the old one, so a reader sees the old content or the new, never a part.
// On any failure the old file is left as it was, the temporary file is removed and false
// is returned. A file replaced keeps its permission bits.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// True when `path` is a file that may not be opened for writing: the system refuses this
// process write access, or the file grants write permission to nobody. The second holds for
// root as well, whom the system would let write anything: a file made read-only stays so.
bool IsReadOnlyFile(const std::string& path);

enum class FileWrite { kWritten, kFailed, kReadOnly };
// WriteFileAtomically, except that a read-only file (IsReadOnlyFile) is left as it is.
FileWrite ReplaceFileUnlessReadOnly(const std::string& path, std::string_view bytes);

// Removes the temporary files that WriteFileAtomically leaves beside `path` when its process
// is killed during a write, and returns how many went. Those of this process stay (one of its
// writes may be under way), so it is only for a file no other running process writes.
int RemoveLeftoverTemporaries(const std::string& path);

// Writes all of `bytes` to `fd`, going on after short writes and EINTR; false on an error.
bool WriteAll(int fd, std::string_view bytes);

// Appends `bytes` (one line, its end included) to `path`, creating the file when missing.
// The file is opened with O_APPEND and the bytes go out in one write, so lines of several
// threads or processes never interleave. False when the file cannot be opened or the write
// was short. With `ownerOnly` the file is created readable by its owner alone, and one made
// readable by others before is narrowed to that.
bool AppendToFile(const std::string& path, std::string_view bytes, bool ownerOnly = false);

// Names of the regular files in `folder` whose extension is `extension` ("so" or ".so"),
// compared without regard to ASCII case, sorted the same way. Empty when the folder
// cannot be read.
std::vector<std::string> ListFilesByExtension(const std::string& folder, std::string_view extension);

// ASCII case-insensitive order, ties broken by byte order so the order is total.
bool LessNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace plat
