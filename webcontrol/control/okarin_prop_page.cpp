/*
 * Implements a property page that holds at most one object and shows its dialog template as a
 * modal window of its own. SetObjects keeps a reference to the first object only, which is
 * released on the next SetObjects and in the destructor. Activate and GetPageInfo both take the
 * caption from the language library.
 */
#include "webcontrol/control/okarin_prop_page.h"

#include "platform/com/bstr.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog.h"
#include "resources/ids/okarin.h"
#include "webcontrol/control/okarin_app.h"

namespace okarin {

using namespace plat::com;

COkarinPropPage::COkarinPropPage(COkarinApp& app) : app_(app) { app_.Locks().Lock(); }

COkarinPropPage::~COkarinPropPage() {
    // The held object is let go before the application lock is returned.
    ReleaseObjects();
    app_.Locks().Unlock();
}

void COkarinPropPage::ReleaseObjects() {
    if (object_) object_->Release();
    object_ = nullptr;
}

HRESULT COkarinPropPage::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPropertyPage) {
        *object = static_cast<IPropertyPage*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG COkarinPropPage::AddRef() { return ++refs_; }

ULONG COkarinPropPage::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT COkarinPropPage::SetPageSite(void*) { return S_OK; }

HRESULT COkarinPropPage::Activate(void* parent, const void*, BOOL modal) {
    // The page has no window of a frame to live in here: it runs as its own modal window.
    if (parent || !modal) return E_NOTIMPL;
    // Without a language library the caption is empty, and the template's own title stays.
    const std::string caption = app_.Language() ? app_.Language()->String(IDS_OKARIN_PPG_CAPTION) : std::string();
    struct Page : plat::Dialog {
        Page(std::string title) : plat::Dialog(IDD_PROPPAGE_OKARIN), title_(std::move(title)) {}
        bool OnInitDialog() override {
            if (!title_.empty()) SetWindowText(title_);
            return plat::Dialog::OnInitDialog();
        }
        std::string title_;
    } shown(caption);
    // Only a negative DoModal result counts as failure; any way of closing the dialog is success.
    return shown.DoModal() < 0 ? E_FAIL : S_OK;
}

HRESULT COkarinPropPage::Deactivate() { return S_OK; }

HRESULT COkarinPropPage::GetPageInfo(PROPPAGEINFO* info) {
    if (!info) return E_POINTER;
    *info = PROPPAGEINFO();
    const std::string caption = app_.Language() ? app_.Language()->String(IDS_OKARIN_PPG_CAPTION) : std::string();
    // The copy belongs to the caller; a null copy is reported as out of memory.
    info->pszTitle = CoTaskStrDup(caption);
    return info->pszTitle ? S_OK : E_OUTOFMEMORY;
}

HRESULT COkarinPropPage::SetObjects(ULONG count, IUnknown** objects) {
    // The old object is released first, so a call with count 0, or one that fails on a null array,
    // leaves the page holding nothing.
    ReleaseObjects();
    if (count == 0) return S_OK;
    if (!objects || !objects[0]) return E_POINTER;
    object_ = objects[0];
    object_->AddRef();
    return S_OK;
}

HRESULT COkarinPropPage::Show(uint32_t) { return S_OK; }
HRESULT COkarinPropPage::Move(const void*) { return S_OK; }
// No fields: nothing is ever changed, nothing to apply.
HRESULT COkarinPropPage::IsPageDirty() { return S_FALSE; }
HRESULT COkarinPropPage::Apply() { return S_OK; }
HRESULT COkarinPropPage::Help(const OLECHAR*) { return E_NOTIMPL; }
HRESULT COkarinPropPage::TranslateAccelerator(void*) { return S_FALSE; }

}  // namespace okarin
