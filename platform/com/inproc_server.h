#pragma once
// Loading a registered component library into the process, as a host does before it creates
// a control: only from an absolute path to a regular file that root or this user owns and
// nobody else may write, since its code then runs with the user's rights. The library is
// unloaded only when it says it may be (DllCanUnloadNow).
#include <memory>
#include <string>

#include "platform/com/com_types.h"

namespace plat::com {

// Why `path` may not be loaded; empty when it may. Symbolic links are followed to the file
// itself, which must pass the checks.
std::string InprocServerFileProblem(const std::string& path);

class InprocServer {
public:
    // Null with `*why` set when the file is refused, cannot be loaded or lacks an export.
    static std::unique_ptr<InprocServer> Load(const std::string& path, std::string* why);
    // Unloads when the module allows it; a module that is still in use stays loaded.
    ~InprocServer();
    InprocServer(const InprocServer&) = delete;
    InprocServer& operator=(const InprocServer&) = delete;

    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object) const;
    HRESULT CanUnloadNow() const;
    HRESULT RegisterServer() const;
    HRESULT UnregisterServer() const;
    // Asks DllCanUnloadNow and unloads when it answers S_OK; true when unloaded.
    bool Unload();
    bool IsLoaded() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }

private:
    InprocServer() = default;

    void* handle_ = nullptr;
    std::string path_;
    DllGetClassObjectFn getClassObject_ = nullptr;
    DllCanUnloadNowFn canUnloadNow_ = nullptr;
    DllRegisterServerFn registerServer_ = nullptr;
    DllUnregisterServerFn unregisterServer_ = nullptr;
};

}  // namespace plat::com
