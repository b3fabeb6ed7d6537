// The module's four entry points, the only symbols it exports.
#include "platform/com/com_types.h"
#include "webcontrol/control/okarin_app.h"

using plat::com::HRESULT;

#define OKARIN_EXPORT extern "C" __attribute__((visibility("default")))

OKARIN_EXPORT HRESULT DllRegisterServer() { return okarin::TheApp().DllRegisterServer(); }

OKARIN_EXPORT HRESULT DllUnregisterServer() { return okarin::TheApp().DllUnregisterServer(); }

OKARIN_EXPORT HRESULT DllGetClassObject(plat::com::REFCLSID clsid, plat::com::REFIID riid, void** object) {
    return okarin::TheApp().DllGetClassObject(clsid, riid, object);
}

OKARIN_EXPORT HRESULT DllCanUnloadNow() { return okarin::TheApp().DllCanUnloadNow(); }
