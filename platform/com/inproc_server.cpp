/*
 * Vets a component library file, loads it with dlopen and keeps pointers to its four exports. Each
 * later call goes through those pointers only while the handle is open. Unloading waits until the
 * module's DllCanUnloadNow reports S_OK, so the destructor may leave a busy module loaded.
 */
#include "platform/com/inproc_server.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace plat::com {

std::string InprocServerFileProblem(const std::string& path) {
    // A relative path is refused before any lookup; every later check runs on the resolved file.
    if (path.empty() || path.front() != '/') return "the library path is not absolute";
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return "the library file cannot be found";
    struct stat st {};
    if (::stat(resolved, &st) != 0) return "the library file cannot be found";
    if (!S_ISREG(st.st_mode)) return "the library is not a regular file";
    // The owner must be root or the effective user, and group or world write permission is
    // refused.
    if (st.st_uid != 0 && st.st_uid != geteuid()) return "the library file belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "the library file may be written by other users";
    return {};
}

std::unique_ptr<InprocServer> InprocServer::Load(const std::string& path, std::string* why) {
    std::string problem = InprocServerFileProblem(path);
    if (!problem.empty()) {
        if (why) *why = problem;
        return nullptr;
    }
    // The resolved path is what dlopen receives and what path() reports.
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) {
        if (why) *why = "the library file cannot be found";
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_LOCAL keeps
    // the library's symbols out of other objects' lookups.
    void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (why) *why = std::string("the library cannot be loaded: ") + dlerror();
        return nullptr;
    }
    std::unique_ptr<InprocServer> server(new InprocServer);
    server->handle_ = handle;
    server->path_ = resolved;
    server->getClassObject_ = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    server->canUnloadNow_ = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    server->registerServer_ = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllRegisterServer"));
    server->unregisterServer_ = reinterpret_cast<DllUnregisterServerFn>(dlsym(handle, "DllUnregisterServer"));
    if (!server->getClassObject_ || !server->canUnloadNow_ || !server->registerServer_ ||
        !server->unregisterServer_) {
        if (why) *why = "the library is not a component library (an entry point is missing)";
        // Not one of ours: nothing of it was called, so it may go at once.
        dlclose(handle);
        // Cleared before returning so the destructor's Unload returns at once instead of calling
        // the null canUnloadNow_.
        server->handle_ = nullptr;
        return nullptr;
    }
    return server;
}

InprocServer::~InprocServer() { Unload(); }

HRESULT InprocServer::GetClassObject(REFCLSID clsid, REFIID riid, void** object) const {
    if (!object) return E_POINTER;
    *object = nullptr;
    // *object was cleared first, so it stays null when the module is no longer loaded.
    return handle_ ? getClassObject_(clsid, riid, object) : E_UNEXPECTED;
}

HRESULT InprocServer::CanUnloadNow() const { return handle_ ? canUnloadNow_() : S_OK; }
HRESULT InprocServer::RegisterServer() const { return handle_ ? registerServer_() : E_UNEXPECTED; }
HRESULT InprocServer::UnregisterServer() const { return handle_ ? unregisterServer_() : E_UNEXPECTED; }

bool InprocServer::Unload() {
    if (!handle_) return true;
    // Only S_OK unloads. S_FALSE or an error keeps the module loaded, and after the destructor it
    // stays loaded with no handle kept.
    if (canUnloadNow_() != S_OK) return false;
    dlclose(handle_);
    handle_ = nullptr;
    return true;
}

}  // namespace plat::com
