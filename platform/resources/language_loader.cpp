/*
 * Picks and loads one application's language resource library from a folder of .so files.
 * LoadLanguageResourceDll walks the candidates in a case-insensitive name order, opens each one
 * that passes the ownership check and exports both entry points, and asks it through its receive
 * function which language it holds. The first one in the system language is adopted; failing that,
 * the last one in that order that called itself the default is opened again and adopted. Adopted
 * tables stay in a process-wide list, and g_lock serializes loading and the two test hooks.
 */
#include "platform/resources/language_loader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/resources/language_id.h"

namespace plat {
namespace {

std::mutex g_lock;
std::function<bool(const std::string&, const struct stat&)> g_trustCheck;
std::function<uint16_t()> g_language;

// Modules of loaded libraries; libraries are never unloaded, so neither are these.
std::deque<ResourceModule>& LoadedModules() {
    // A deque keeps the pointers handed out valid while more modules are appended.
    static std::deque<ResourceModule> modules;
    return modules;
}

bool HasLibraryExtension(const std::string& name) {
    // Needs more than three characters, so a file named only ".so" is skipped; ".SO" also counts.
    return name.size() > 3 && strcasecmp(name.c_str() + name.size() - 3, ".so") == 0;
}

std::vector<std::string> Candidates(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (HasLibraryExtension(name)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        // Ties are broken by bytes, so "A.so" comes before "a.so" and the order is fixed; it
        // decides which default library is remembered.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

struct Opened {
    void* handle = nullptr;
    ReceiveSupportLanguageFn receive = nullptr;
    LanguageResourcesFn resources = nullptr;
};

// Loads a library that passes the ownership check and has both exports.
Opened Open(const std::string& path) {
    struct stat st {};
    // stat follows links, so the checks apply to the file a link points to, and only regular files
    // pass.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    bool trusted = g_trustCheck ? g_trustCheck(path, st) : IsTrustedLibraryFile(st);
    if (!trusted) return {};
    Opened o;
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here
    // rather than at a later call.
    o.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!o.handle) return {};
    o.receive = reinterpret_cast<ReceiveSupportLanguageFn>(dlsym(o.handle, kReceiveSupportLanguageName));
    o.resources = reinterpret_cast<LanguageResourcesFn>(dlsym(o.handle, kLanguageResourcesName));
    if (!o.receive || !o.resources) return {};
    return o;
}

const ResourceModule* Adopt(const Opened& o, int applicationId, const std::string& path) {
    const ResourceTable* table = o.resources(applicationId);
    // A null table or a table of another version is not adopted.
    if (!table || table->version != kResourceTableVersion) return nullptr;
    auto& modules = LoadedModules();
    // A table already adopted, as when the same library is loaded again, gives its existing
    // module, so repeated calls do not grow the list.
    for (const auto& m : modules)
        if (m.table() == table) return &m;
    modules.emplace_back(table, path);
    return &modules.back();
}

}  // namespace

bool IsTrustedLibraryFile(const struct stat& st) {
    // The file must be owned by root or the effective user and not writable by others; a user's
    // file with mode 0666 is refused.
    return (st.st_uid == 0 || st.st_uid == geteuid()) && (st.st_mode & S_IWOTH) == 0;
}

const ResourceModule* LoadLanguageResourceDll(int applicationId, const std::string& folder) {
    std::lock_guard<std::mutex> guard(g_lock);
    const uint16_t system = g_language ? g_language() : SystemDefaultLangId();
    std::string remembered;
    for (const auto& name : Candidates(folder)) {
        std::string path = folder + "/" + name;
        Opened o = Open(path);
        if (!o.handle || !o.receive) continue;
        int language = 0, isDefault = 0;
        if (!o.receive(applicationId, &language, &isDefault)) continue;
        // Only the low 16 bits of the reported language are compared. When a matching library
        // yields no usable table, the scan goes on.
        if (static_cast<uint16_t>(language) == system) {
            const ResourceModule* m = Adopt(o, applicationId, path);
            if (m) {
                SetResourceHandle(m);
                return m;
            }
        } else if (isDefault) {
            // Overwritten by each later default, so the last one in name order wins.
            remembered = path;
        }
    }
    if (remembered.empty()) return nullptr;
    // Opened again, so it passes the file checks a second time.
    Opened o = Open(remembered);
    if (!o.handle) return nullptr;
    const ResourceModule* m = Adopt(o, applicationId, remembered);
    if (m) SetResourceHandle(m);
    return m;
}

void SetLibraryTrustCheckForTest(std::function<bool(const std::string&, const struct stat&)> check) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_trustCheck = std::move(check);
}

void SetSystemLanguageForTest(std::function<uint16_t()> language) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_language = std::move(language);
}

}  // namespace plat
