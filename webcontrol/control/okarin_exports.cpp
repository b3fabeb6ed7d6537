// The module's four entry points, the only symbols it exports. No exception crosses them:
// the caller is plain component code.
#include "platform/com/com_types.h"
#include "webcontrol/control/okarin_app.h"

using plat::com::HRESULT;

#define OKARIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

template <class Work>
HRESULT Guarded(Work work) {
    try {
        return work();
    } catch (...) {
        return plat::com::E_UNEXPECTED;
    }
}

}  // namespace

OKARIN_EXPORT HRESULT DllRegisterServer() {
    return Guarded([] { return okarin::TheApp().DllRegisterServer(); });
}

OKARIN_EXPORT HRESULT DllUnregisterServer() {
    return Guarded([] { return okarin::TheApp().DllUnregisterServer(); });
}

OKARIN_EXPORT HRESULT DllGetClassObject(plat::com::REFCLSID clsid, plat::com::REFIID riid, void** object) {
    return Guarded([&] { return okarin::TheApp().DllGetClassObject(clsid, riid, object); });
}

OKARIN_EXPORT HRESULT DllCanUnloadNow() {
    return Guarded([] { return okarin::TheApp().DllCanUnloadNow(); });
}
