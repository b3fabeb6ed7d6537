/*
 * Implements whole-file replacement, appended log lines and folder listings on POSIX calls.
 * WriteFileAtomically creates a uniquely named temporary beside the target, writes and syncs it,
 * renames it over the target and then syncs the folder; RemoveLeftoverTemporaries deletes only
 * names of exactly that form left by other process ids. The ASCII case-insensitive helpers are
 * used both to match extensions and to sort ListFilesByExtension's results.
 */
#include "platform/base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/base/folders.h"

namespace plat {
namespace {

// Temporary files are "<file name>.tmp.<process id>.<count>".
constexpr const char kTempInfix[] = ".tmp.";

// Only ASCII letters are lowered; every other byte is kept as it is.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Makes the rename itself durable; a folder that cannot be synced is no failure of the write.
void SyncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool LessNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = Lower(a[i]), y = Lower(b[i]);
        // Bytes are compared unsigned, so bytes above 0x7F sort after all ASCII.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Only strings equal apart from case reach this line: "A" and "a" differ here, and "A" (0x41)
    // sorts first.
    return a < b;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of nothing counts as failure rather than looping forever.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    // Atomic and shared by all threads, so two writers in one process never build the same name.
    static std::atomic<unsigned> counter{0};
    struct stat old {};
    const bool hadOld = stat(path.c_str(), &old) == 0;
    // stat follows links, so a link to a regular file is accepted and the rename then replaces the
    // link itself; a folder or FIFO at the name is refused.
    if (hadOld && !S_ISREG(old.st_mode)) return false;

    // O_EXCL on a fresh name: no other writer's temporary file is ever reused, and the
    // umask applies to a new file as it would to any other file we create.
    std::string temp;
    int fd = -1;
    // Up to 100 names are tried, and only EEXIST moves on to the next; any other error stops at
    // once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + kTempInfix + std::to_string(getpid()) + "." + std::to_string(counter++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = WriteAll(fd, bytes);
    // Copies the old file's permission bits; a new file keeps 0666 less the umask.
    if (ok && hadOld) ok = fchmod(fd, old.st_mode & 07777) == 0;
    if (ok) ok = fsync(fd) == 0;
    // A failing close also fails the write, and the rename is skipped.
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // The rename has not happened on any failure path, so the old file is untouched.
        unlink(temp.c_str());
        return false;
    }
    SyncFolder(ParentFolder(path));
    return true;
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;  // nothing there: a new file is made
    // Either no write bit is set for anyone, or the system denies this process write access.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

FileWrite ReplaceFileUnlessReadOnly(const std::string& path, std::string_view bytes) {
    if (IsReadOnlyFile(path)) return FileWrite::kReadOnly;
    return WriteFileAtomically(path, bytes) ? FileWrite::kWritten : FileWrite::kFailed;
}

int RemoveLeftoverTemporaries(const std::string& path) {
    const std::string folder = ParentFolder(path);
    // Taken from the last path component; with no slash, rfind gives npos and npos + 1 wraps to 0,
    // so the whole path is used.
    const std::string prefix = path.substr(path.rfind('/') + 1) + kTempInfix;
    const std::string own = std::to_string(getpid()) + ".";
    int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 0;
    DIR* dir = fdopendir(dfd);
    if (!dir) {
        close(dfd);
        return 0;
    }
    // "<name>.tmp.<pid>.<count>" exactly: nothing else in the folder is ours to remove.
    auto isLeftover = [&](std::string_view name) {
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
        const std::string_view rest = name.substr(prefix.size());
        const size_t dot = rest.find('.');
        // The rest must be digits, one dot, digits, with neither side empty: for a prefix
        // "a.txt.tmp.", "a.txt.tmp.123.4" qualifies and "a.txt.tmp.123." does not.
        if (dot == 0 || dot == std::string_view::npos || dot + 1 == rest.size()) return false;
        for (size_t i = 0; i < rest.size(); ++i)
            if (i != dot && (rest[i] < '0' || rest[i] > '9')) return false;
        // Names that begin with this process's id are kept.
        return rest.compare(0, own.size(), own) != 0;
    };
    // Names are collected first and removed after the listing has finished.
    std::vector<std::string> leftovers;
    while (dirent* entry = readdir(dir)) {
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW means a link with a matching name is never removed.
        if (isLeftover(entry->d_name) && fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            leftovers.push_back(entry->d_name);
    }
    int removed = 0;
    for (const std::string& name : leftovers)
        if (unlinkat(dfd, name.c_str(), 0) == 0) ++removed;
    closedir(dir);
    return removed;
}

bool AppendToFile(const std::string& path, std::string_view bytes, bool ownerOnly) {
    int fd;
    do {
        // The mode counts only when the file is created.
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, ownerOnly ? 0600 : 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    // An existing file open to group or others keeps only its owner bits.
    if (ownerOnly && fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) fchmod(fd, st.st_mode & 0700);
    ssize_t n;
    do {
        // One write only: a short write is not continued and makes the result false.
        n = write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    close(fd);
    return n == static_cast<ssize_t>(bytes.size());
}

std::vector<std::string> ListFilesByExtension(const std::string& folder, std::string_view extension) {
    std::vector<std::string> names;
    // ".so" and "so" select the same files.
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return names;
    DIR* dir = fdopendir(dfd);
    if (!dir) {
        close(dfd);
        return names;
    }
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        size_t dot = name.rfind('.');
        // A name whose only dot is its first character, such as ".so", has no extension.
        if (dot == std::string_view::npos || dot == 0) continue;
        if (!EqualNoCase(name.substr(dot + 1), extension)) continue;
        struct stat st {};
        // Plain fstatat follows links, so a link to a regular file is listed.
        if (fstatat(dfd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    return names;
}

}  // namespace plat
