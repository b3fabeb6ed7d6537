/*
 * Declares the property page object, whose life follows its own reference count and which holds
 * one application lock while it exists.
 */
#pragma once
// The control's property page: a page with no fields (template 200, caption string 200).
#include <atomic>

#include "platform/com/property_page.h"

namespace okarin {

class COkarinApp;

class COkarinPropPage final : public plat::com::IPropertyPage {
public:
    explicit COkarinPropPage(COkarinApp& app);

    plat::com::HRESULT QueryInterface(plat::com::REFIID riid, void** object) override;
    plat::com::ULONG AddRef() override;
    plat::com::ULONG Release() override;

    plat::com::HRESULT SetPageSite(void* site) override;
    plat::com::HRESULT Activate(void* parent, const void* rect, plat::com::BOOL modal) override;
    plat::com::HRESULT Deactivate() override;
    plat::com::HRESULT GetPageInfo(plat::com::PROPPAGEINFO* info) override;
    plat::com::HRESULT SetObjects(plat::com::ULONG count, plat::com::IUnknown** objects) override;
    plat::com::HRESULT Show(uint32_t command) override;
    plat::com::HRESULT Move(const void* rect) override;
    plat::com::HRESULT IsPageDirty() override;
    plat::com::HRESULT Apply() override;
    plat::com::HRESULT Help(const plat::com::OLECHAR* helpFolder) override;
    plat::com::HRESULT TranslateAccelerator(void* message) override;

private:
    // This is private, so only Release dropping the count to zero destroys the object.
    ~COkarinPropPage();
    void ReleaseObjects();

    COkarinApp& app_;
    // It starts at 1, so the creator owns the first reference.
    std::atomic<plat::com::ULONG> refs_{1};
    // This is the first object passed to SetObjects, with a reference held on it; it is null when
    // there is none.
    plat::com::IUnknown* object_ = nullptr;
};

}  // namespace okarin
