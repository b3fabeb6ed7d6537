/*
 * Drives a control as a browser would. Create looks the class up in the registration store, loads
 * its library and gets one IDispatch from the class factory. The property helpers resolve a name
 * with IdOf and then Invoke it. ShowPropertyPage asks the control for its pages and creates the
 * first from the same library. Close releases the control before unloading the library, and the
 * destructor calls it.
 */
#include "webcontrol/host/control_host.h"

#include <cstdio>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/property_page.h"
#include "platform/com/variant.h"
#include "platform/profile/registration_store.h"

namespace okarin {

using namespace plat::com;

std::string RegisteredLibrary(const plat::RegistrationStore& store, const GUID& clsid) {
    // For a class {X} the value is read from CLSID\{X}\InprocServer32; a missing value becomes the
    // empty string.
    return store.GetValue("CLSID\\" + GuidToString(clsid) + "\\InprocServer32").value_or(std::string());
}

ControlHost::ControlHost(const plat::RegistrationStore& store) : store_(store) {}

ControlHost::~ControlHost() { Close(); }

bool ControlHost::Create(const GUID& clsid, std::string* problem) {
    const std::string path = RegisteredLibrary(store_, clsid);
    if (path.empty()) {
        if (problem) *problem = "the control " + GuidToString(clsid) + " is not registered for this user";
        return false;
    }
    std::string why;
    library_ = InprocServer::Load(path, &why);
    if (!library_) {
        if (problem) *problem = path + ": " + why;
        return false;
    }
    IClassFactory* factory = nullptr;
    // If GetClassObject succeeds but hands back no factory, hr stays a success code and the check
    // below still fails, reporting 0x00000000.
    HRESULT hr = library_->GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr) && factory) {
        hr = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control_));
        factory->Release();
    }
    if (FAILED(hr) || !control_) {
        control_ = nullptr;
        if (problem) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(hr));
            *problem = path + ": the control could not be created (" + code + ")";
        }
        // Close unloads the library that was just loaded, so a failed Create leaves nothing
        // loaded.
        Close();
        return false;
    }
    return true;
}

HRESULT ControlHost::IdOf(const char* name, DISPID* id) {
    if (!control_) return E_UNEXPECTED;
    OLECHAR* names[1] = {const_cast<OLECHAR*>(name)};
    return control_->GetIDsOfNames(IID_NULL, names, 1, 0x0409, id);
}

HRESULT ControlHost::PutString(const char* property, const std::string& value) {
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = IdOf(property, &id);
    if (FAILED(hr)) return hr;
    VARIANT arg;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(value);
    DISPID named = DISPID_PROPERTYPUT;
    // One argument, also named DISPID_PROPERTYPUT, is the only shape the control's put accepts.
    DISPPARAMS params{&arg, &named, 1, 1};
    hr = control_->Invoke(id, IID_NULL, 0x0409, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    // This frees the BSTR allocated above once the call has returned.
    VariantClear(&arg);
    return hr;
}

HRESULT ControlHost::GetString(const char* property, std::string* value) {
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = IdOf(property, &id);
    if (FAILED(hr)) return hr;
    VARIANT result;
    DISPPARAMS none{};
    hr = control_->Invoke(id, IID_NULL, 0x0409, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    if (SUCCEEDED(hr)) {
        // A success that returns anything but a string is turned into a type mismatch.
        if (result.vt != VT_BSTR) hr = DISP_E_TYPEMISMATCH;
        else if (value) *value = BstrToString(result.bstrVal);
    }
    VariantClear(&result);
    return hr;
}

HRESULT ControlHost::CallMethod(const char* method) {
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = IdOf(method, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS none{};
    return control_->Invoke(id, IID_NULL, 0x0409, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
}

HRESULT ControlHost::ShowPropertyPage() {
    if (!control_) return E_UNEXPECTED;
    ISpecifyPropertyPages* specify = nullptr;
    HRESULT hr = control_->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
    if (FAILED(hr)) return hr;
    CAUUID pages;
    hr = specify->GetPages(&pages);
    specify->Release();
    if (FAILED(hr)) return hr;
    // An empty list still has its array freed before the call fails.
    if (pages.cElems == 0) {
        CoTaskMemFree(pages.pElems);
        return E_FAIL;
    }
    // The GUID is copied out before the array is freed.
    const GUID first = pages.pElems[0];
    CoTaskMemFree(pages.pElems);
    // The page's class must come from the same library as the control.
    IClassFactory* factory = nullptr;
    hr = library_->GetClassObject(first, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    IPropertyPage* page = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page));
    factory->Release();
    if (FAILED(hr)) return hr;
    IUnknown* objects[1] = {control_};
    hr = page->SetObjects(1, objects);
    // The page is activated modally with no parent, the only form it accepts.
    if (SUCCEEDED(hr)) hr = page->Activate(nullptr, nullptr, 1);
    // Deactivate and SetObjects(0) run whatever Activate returned, so the page drops its reference
    // to the control before it is released.
    page->Deactivate();
    page->SetObjects(0, nullptr);
    page->Release();
    return hr;
}

bool ControlHost::Close() {
    if (control_) control_->Release();
    control_ = nullptr;
    if (!library_) return true;
    // The library is dropped even when Unload declines; the result only reports whether it went.
    const bool unloaded = library_->Unload();
    library_.reset();
    return unloaded;
}

}  // namespace okarin
