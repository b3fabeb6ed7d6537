#pragma once
// The interfaces by which a host finds a control's property pages and shows one. Window,
// rectangle, site and message arguments are opaque pointers: a page makes its own window.
#include "platform/com/com_types.h"

namespace plat::com {

extern const IID IID_ISpecifyPropertyPages;
extern const IID IID_IPropertyPage;

// A counted array of class identifiers; pElems is allocated with CoTaskMemAlloc.
struct CAUUID {
    uint32_t cElems = 0;
    GUID* pElems = nullptr;
};

struct PROPPAGEINFO {
    uint32_t cb = sizeof(PROPPAGEINFO);
    OLECHAR* pszTitle = nullptr;  // CoTaskMemAlloc'd, freed by the caller
    int32_t width = 0, height = 0;
    OLECHAR* pszDocString = nullptr;
    OLECHAR* pszHelpFile = nullptr;
    uint32_t dwHelpContext = 0;
};

class ISpecifyPropertyPages : public IUnknown {
public:
    virtual HRESULT GetPages(CAUUID* pages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

class IPropertyPage : public IUnknown {
public:
    virtual HRESULT SetPageSite(void* site) = 0;
    // With no parent and `modal` set, the page runs as a modal window of its own and
    // Activate returns when the user closes it.
    virtual HRESULT Activate(void* parent, const void* rect, BOOL modal) = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
    virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
    virtual HRESULT Show(uint32_t command) = 0;
    virtual HRESULT Move(const void* rect) = 0;
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT Apply() = 0;
    virtual HRESULT Help(const OLECHAR* helpFolder) = 0;
    virtual HRESULT TranslateAccelerator(void* message) = 0;

protected:
    ~IPropertyPage() = default;
};

}  // namespace plat::com
