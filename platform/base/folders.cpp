/*
 * Finds the folders the programs read and write, and makes private folders. ProgramFolder reads
 * the link /proc/self/exe, and ModuleFolder asks the loader which file holds an address, falling
 * back to ProgramFolder; both end in ParentFolder. MakePrivateFolders creates missing ancestors by
 * recursion before the folder itself.
 */
#include "platform/base/folders.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plat {

std::string ParentFolder(const std::string& path) {
    // Examples: "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool MakePrivateFolders(const std::string& path) {
    struct stat st{};
    // An existing path keeps its mode; a file of that name gives false.
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::string parent = ParentFolder(path);
    // Recursion stops at "." and "/", which are taken to exist: for "rel/x", "rel" is made first.
    if (parent != path && parent != "." && parent != "/" && !MakePrivateFolders(parent))
        return false;
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    // Another thread or process may have made it meanwhile.
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeOwnPrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    // lstat leaves a link as a link, so S_ISDIR refuses it; 077 masks the group and other
    // permission bits.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string ProgramFile() {
    char buf[PATH_MAX];
    // readlink adds no terminating NUL, so the length n bounds the string.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // A path the buffer cannot hold whole would be cut: none rather than a wrong one.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() {
    const std::string self = ProgramFile();
    return self.empty() ? "." : ParentFolder(self);
}

std::string ModuleFolder(const void* address) {
    Dl_info info{};
    // The main program's own name may be relative (argv[0]); /proc/self/exe is not.
    if (dladdr(address, &info) == 0 || !info.dli_fname || info.dli_fname[0] != '/') return ProgramFolder();
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved)) return ProgramFolder();
    return ParentFolder(resolved);
}

std::string DataFolder() {
    const char* dir = std::getenv("KOVA_DATA_DIR");
    if (dir && *dir) return dir;
    return ProgramFolder();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace plat
