#pragma once
// The control module's application object: its start-up (the language library, found in the
// module's own folder), its lock count, and the four entry points' work: registration,
// class objects and whether the module may be unloaded.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/com/com_types.h"
#include "platform/com/lock_count.h"

namespace plat {
class ResourceModule;
class RegistrationStore;
}  // namespace plat

namespace okarin {

inline constexpr char kLoadResourceFailedText[] = "Load Resource DLL Failed";

class COkarinApp {
public:
    struct Options {
        // The module file and the folder searched for its language library.
        std::string modulePath;
        std::string folder;
        // Replaces the type library text of the module's resources (tests: a damaged one).
        std::optional<std::string> typeLibraryText;
        // Finds the automation library's type-library unregistration function by name; null
        // when it cannot be found. Default: the component layer's export.
        std::function<void*(const char* name)> findAutomationFunction;
    };

    explicit COkarinApp(Options options);
    ~COkarinApp();
    COkarinApp(const COkarinApp&) = delete;
    COkarinApp& operator=(const COkarinApp&) = delete;

    // Runs the start-up once; later calls give its first result. Without a language library
    // it shows "Load Resource DLL Failed" (that once) and fails.
    bool EnsureInitialised();
    void ExitInstance();

    plat::com::HRESULT DllRegisterServer();
    plat::com::HRESULT DllUnregisterServer();
    plat::com::HRESULT DllGetClassObject(plat::com::REFCLSID clsid, plat::com::REFIID riid, void** object);
    plat::com::HRESULT DllCanUnloadNow();

    plat::com::LockCount& Locks() { return locks_; }
    // The language library (null before start-up or when there is none).
    const plat::ResourceModule* Language() const { return language_; }
    const Options& options() const { return options_; }

private:
    bool InitInstance();
    plat::com::HRESULT RegisterClasses(plat::RegistrationStore& store);
    // The type library text: the override, else the module's resource, else (when
    // `allowFile`) the ".tlb" file beside the module.
    std::optional<std::string> TypeLibraryText(bool allowFile) const;

    Options options_;
    plat::com::LockCount locks_;
    std::once_flag once_;
    bool initialised_ = false;
    const plat::ResourceModule* language_ = nullptr;
};

// The module's one application object, set up for the module's own file on first use.
COkarinApp& TheApp();

}  // namespace okarin
