#pragma once
// The control. It draws nothing: setting RemoteIPAddr runs the viewer for that server
// modally and returns when the user closes it; AboutBox shows the About dialog. It names one
// property page.
#include <atomic>
#include <string>

#include "platform/com/property_page.h"

namespace okarin {

class COkarinApp;

class COkarinCtrl final : public plat::com::IDispatch, public plat::com::ISpecifyPropertyPages {
public:
    explicit COkarinCtrl(COkarinApp& app);

    // IUnknown
    plat::com::HRESULT QueryInterface(plat::com::REFIID riid, void** object) override;
    plat::com::ULONG AddRef() override;
    plat::com::ULONG Release() override;
    // IDispatch
    plat::com::HRESULT GetTypeInfoCount(uint32_t* count) override;
    plat::com::HRESULT GetTypeInfo(uint32_t index, plat::com::LCID lcid, void** typeInfo) override;
    plat::com::HRESULT GetIDsOfNames(plat::com::REFIID riid, plat::com::OLECHAR** names, uint32_t count,
                                     plat::com::LCID lcid, plat::com::DISPID* ids) override;
    plat::com::HRESULT Invoke(plat::com::DISPID id, plat::com::REFIID riid, plat::com::LCID lcid, uint16_t flags,
                              plat::com::DISPPARAMS* params, plat::com::VARIANT* result,
                              plat::com::EXCEPINFO* exception, uint32_t* argError) override;
    // ISpecifyPropertyPages
    plat::com::HRESULT GetPages(plat::com::CAUUID* pages) override;

    // The members, as the dispatch calls them.
    plat::com::BSTR GetRemoteIPAddr() const;
    void SetRemoteIPAddr(const std::string& address);
    void AboutBox();
    bool IsModified() const { return modified_; }

private:
    ~COkarinCtrl();

    COkarinApp& app_;
    std::atomic<plat::com::ULONG> refs_{1};
    // Always empty: the address goes to the viewer and the control keeps none of it.
    std::string address_;
    bool modified_ = false;
};

}  // namespace okarin
