#pragma once
// The small component layer the browser control is built on: result codes, class and
// interface identifiers, and the three interfaces a host needs to create a control and set
// its properties. Interfaces are classes of pure virtual functions with no virtual
// destructor, so under the Itanium C++ ABI their vtables hold exactly the functions below in
// declaration order, as a component's interface table does. Objects are freed by Release.
//
// Text crosses interfaces as BSTRs (bstr.h): UTF-8 with a length prefix, allocated and freed
// only by this library, so a string made in one shared object may be freed in another.
#include <cstdint>

namespace plat::com {

using HRESULT = int32_t;
using ULONG = uint32_t;
using DISPID = int32_t;
using LCID = uint32_t;
using BOOL = int32_t;
using OLECHAR = char;
using BSTR = OLECHAR*;

constexpr HRESULT ToHresult(uint32_t bits) { return static_cast<HRESULT>(bits); }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = ToHresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = ToHresult(0x80004002);
constexpr HRESULT E_POINTER = ToHresult(0x80004003);
constexpr HRESULT E_FAIL = ToHresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = ToHresult(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = ToHresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = ToHresult(0x80070057);
constexpr HRESULT E_ACCESSDENIED = ToHresult(0x80070005);
constexpr HRESULT CLASS_E_NOAGGREGATION = ToHresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = ToHresult(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = ToHresult(0x80040154);
constexpr HRESULT SELFREG_E_TYPELIB = ToHresult(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = ToHresult(0x80040201);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = ToHresult(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = ToHresult(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = ToHresult(0x80020006);
constexpr HRESULT DISP_E_BADPARAMCOUNT = ToHresult(0x8002000E);

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

bool operator==(const GUID& a, const GUID& b);

// The standard interface identifiers.
extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IDispatch;
extern const IID IID_NULL;

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// VARIANT: the subset the control's members use.
enum VARTYPE : uint16_t { VT_EMPTY = 0, VT_I4 = 3, VT_BSTR = 8 };

struct VARIANT {
    uint16_t vt = VT_EMPTY;
    uint16_t wReserved1 = 0, wReserved2 = 0, wReserved3 = 0;
    union {
        int32_t lVal;
        BSTR bstrVal;
        uint8_t pad[16];
    };
    VARIANT() : pad{} {}
};

constexpr uint16_t DISPATCH_METHOD = 1;
constexpr uint16_t DISPATCH_PROPERTYGET = 2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_ABOUTBOX = -552;
constexpr DISPID DISPID_UNKNOWN = -1;

// Arguments in reverse order, as the caller pushes them.
struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    uint32_t cArgs = 0;
    uint32_t cNamedArgs = 0;
};

struct EXCEPINFO {
    uint16_t wCode = 0;
    uint16_t wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    uint32_t dwHelpContext = 0;
    void* pvReserved = nullptr;
    void* pfnDeferredFillIn = nullptr;
    HRESULT scode = 0;
};

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    // The layer has no type-information objects; implementations answer E_NOTIMPL.
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, void** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, uint16_t flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                           uint32_t* argError) = 0;

protected:
    ~IDispatch() = default;
};

// The four exports of an in-process server, by these names.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

}  // namespace plat::com
