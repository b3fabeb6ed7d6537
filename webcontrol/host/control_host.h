#pragma once
// Creating a registered control as a browser does, and driving it through its dispatch
// interface: the class is looked up in the user's registration store, its library is loaded
// only from a trusted file (see inproc_server.h), and on close the control is released and
// the library unloaded when it allows.
#include <memory>
#include <string>

#include "platform/com/com_types.h"
#include "platform/com/inproc_server.h"

namespace plat {
class RegistrationStore;
}

namespace okarin {

// The library registered for `clsid` (its InprocServer32 path); empty when none.
std::string RegisteredLibrary(const plat::RegistrationStore& store, const plat::com::GUID& clsid);

class ControlHost {
public:
    explicit ControlHost(const plat::RegistrationStore& store);
    ~ControlHost();
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    // Loads the class's library and creates one control through its class factory.
    bool Create(const plat::com::GUID& clsid, std::string* problem);
    // Sets a string property by name; returns when the control's call returns (for
    // RemoteIPAddr: when the viewer closes).
    plat::com::HRESULT PutString(const char* property, const std::string& value);
    plat::com::HRESULT GetString(const char* property, std::string* value);
    // Calls a member that takes no arguments, by name.
    plat::com::HRESULT CallMethod(const char* method);
    // Shows the control's first property page as a modal window.
    plat::com::HRESULT ShowPropertyPage();
    // Releases the control and unloads the library when it says it may; true when unloaded.
    bool Close();

    const plat::com::InprocServer* library() const { return library_.get(); }

private:
    plat::com::HRESULT IdOf(const char* name, plat::com::DISPID* id);

    const plat::RegistrationStore& store_;
    std::unique_ptr<plat::com::InprocServer> library_;
    plat::com::IDispatch* control_ = nullptr;
};

}  // namespace okarin
