#include "platform/base/folders.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

namespace plat {

std::string ProgramFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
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
