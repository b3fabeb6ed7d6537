/*
 * Reads the configuration file with a size bound, and renames a refused file to a free timestamped
 * name. Failures come back as text for the log.
 */
#include "server/config_file/config_file_io.h"

#include <cerrno>
#include <cstring>

#include "platform/base/file_handle.h"
#include "platform/base/systime.h"

ConfigFileRead ReadConfigFile(const std::string& path, size_t maxBytes) {
    ConfigFileRead r;
    const plat::UniqueFd file = plat::OpenFile(path, plat::FileAccess::kRead);
    if (!file) {
        // Only a missing path counts as absent; any other open failure is an error.
        if (errno == ENOENT)
            r.missing = true;
        else
            r.error = std::string("it cannot be read (") + std::strerror(errno) + ")";
        return r;
    }
    // One byte more than allowed tells a file that is too large, whatever it is linked to.
    r.bytes.resize(maxBytes + 1);
    size_t got = 0;
    // The loop is needed because one read may return fewer bytes than asked; a return of zero
    // means end of file.
    while (got < r.bytes.size()) {
        const long n = plat::ReadSome(file.get(), r.bytes.data() + got, r.bytes.size() - got);
        if (n < 0) {
            r.error = std::string("it cannot be read (") + std::strerror(errno) + ")";
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    // Example: with maxBytes 1000, a 1001-byte file fills the buffer and is refused.
    if (r.error.empty() && got > maxBytes) r.error = "it is larger than 1 MB";
    // On any error, no bytes are returned.
    if (!r.error.empty()) got = 0;
    r.bytes.resize(got);
    return r;
}

std::optional<std::string> KeepRefusedFile(const std::string& path, int64_t now, std::string& error) {
    const std::string base = path + ".refused-" + plat::FormatLocalTime("%Y%m%d-%H%M%S", now);
    // Tries at most 99 names: the bare timestamp first, then the suffixes -2 to -99. A taken name
    // is skipped, but the first rename that fails ends the search.
    for (int n = 1; n < 100; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        if (plat::KindOfPath(aside) != plat::PathKind::kMissing) continue;
        if (plat::RenameFile(path, aside)) return aside;
        error = std::strerror(errno);
        return std::nullopt;
    }
    error = "too many refused files of the same second";
    return std::nullopt;
}
