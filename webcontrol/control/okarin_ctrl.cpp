/*
 * Implements the control's COM face by hand: QueryInterface gives out its IDispatch or
 * ISpecifyPropertyPages view, GetIDsOfNames maps the two member names to DISPIDs, and Invoke
 * routes those DISPIDs to the property accessors and AboutBox. Each object holds one application
 * lock from its constructor to its destructor, which only Release reaches.
 */
#include "webcontrol/control/okarin_ctrl.h"

#include <strings.h>

#include "platform/com/bstr.h"
#include "platform/ui/dialog.h"
#include "resources/ids/okarin.h"
#include "webcontrol/control/okarin_app.h"
#include "webcontrol/control/okarin_ids.h"
#include "webcontrol/viewer/viewer_entry.h"

namespace okarin {

using namespace plat::com;

// The reference count starts at 1, so the creator owns the first reference and must Release it
// once.
COkarinCtrl::COkarinCtrl(COkarinApp& app) : app_(app) { app_.Locks().Lock(); }

COkarinCtrl::~COkarinCtrl() { app_.Locks().Unlock(); }

HRESULT COkarinCtrl::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kIidDOkarin) {
        *object = static_cast<IDispatch*>(this);
    } else if (riid == IID_ISpecifyPropertyPages) {
        *object = static_cast<ISpecifyPropertyPages*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Every successful lookup adds a reference that the caller must release.
    AddRef();
    return S_OK;
}

ULONG COkarinCtrl::AddRef() { return ++refs_; }

ULONG COkarinCtrl::Release() {
    const ULONG left = --refs_;
    // The destructor is private, so this is the only way an object is destroyed, and it must be
    // the last use of this.
    if (left == 0) delete this;
    return left;
}

HRESULT COkarinCtrl::GetTypeInfoCount(uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT COkarinCtrl::GetTypeInfo(uint32_t, LCID, void** typeInfo) {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT COkarinCtrl::GetIDsOfNames(REFIID, OLECHAR** names, uint32_t count, LCID, DISPID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Every slot is reset first. With count 2 and names {"aboutbox", x}, ids[0] gets
    // DISPID_ABOUTBOX, ids[1] stays unknown and the call reports an unknown name.
    for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    // Members are named without regard to case, as scripts name them. Neither member takes
    // named arguments, so a second name is unknown.
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    if (strcasecmp(names[0], "RemoteIPAddr") == 0) ids[0] = kDispidRemoteIPAddr;
    else if (strcasecmp(names[0], "AboutBox") == 0) ids[0] = DISPID_ABOUTBOX;
    else return DISP_E_UNKNOWNNAME;
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT COkarinCtrl::Invoke(DISPID id, REFIID, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO*, uint32_t* argError) {
    const uint32_t args = params ? params->cArgs : 0;
    if (args > 0 && (!params || !params->rgvarg)) return E_INVALIDARG;
    if (id == kDispidRemoteIPAddr) {
        // The put bit is tested before the get bit, so flags carrying both take the put path. A
        // put needs exactly one argument, passed as the single named DISPID_PROPERTYPUT argument,
        // as the host's PutString sends it.
        if (flags & DISPATCH_PROPERTYPUT) {
            const bool named = params && params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
                               params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
            if (args != 1 || !named) return DISP_E_BADPARAMCOUNT;
            if (params->rgvarg[0].vt != VT_BSTR) {
                if (argError) *argError = 0;
                return DISP_E_TYPEMISMATCH;
            }
            SetRemoteIPAddr(BstrToString(params->rgvarg[0].bstrVal));
            return S_OK;
        }
        if (flags & DISPATCH_PROPERTYGET) {
            if (args != 0) return DISP_E_BADPARAMCOUNT;
            if (!result) return E_POINTER;
            result->vt = VT_BSTR;
            // The string is newly allocated and belongs to the caller, who frees it with the
            // VARIANT.
            result->bstrVal = GetRemoteIPAddr();
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
    // AboutBox answers only a method call; a property get or put on it falls through to
    // member-not-found.
    if (id == DISPID_ABOUTBOX && (flags & DISPATCH_METHOD)) {
        if (args != 0) return DISP_E_BADPARAMCOUNT;
        AboutBox();
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT COkarinCtrl::GetPages(CAUUID* pages) {
    if (!pages) return E_POINTER;
    // The array comes from the task allocator, so the caller frees it with CoTaskMemFree.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->cElems = 1;
    pages->pElems[0] = kClsidOkarinPropPage;
    return S_OK;
}

BSTR COkarinCtrl::GetRemoteIPAddr() const { return SysAllocString(address_); }

void COkarinCtrl::SetRemoteIPAddr(const std::string& address) {
    // The flag is set before the viewer runs, and the viewer's result is not looked at.
    modified_ = true;
    // The viewer runs modally on this thread; the call returns when the user closes it.
    RunViewer(address);
}

void COkarinCtrl::AboutBox() {
    plat::Dialog about(IDD_ABOUTBOX_OKARIN);
    about.DoModal();
}

}  // namespace okarin
