#pragma once
// The class factory of one of the module's classes. It and every object it makes hold the
// module's lock count while they live, so the module is not unloaded under them.
#include <atomic>

#include "platform/com/com_types.h"
#include "webcontrol/control/okarin_app.h"

namespace okarin {

template <class T>
class ClassFactory final : public plat::com::IClassFactory {
public:
    explicit ClassFactory(COkarinApp& app) : app_(app) { app_.Locks().Lock(); }

    plat::com::HRESULT QueryInterface(plat::com::REFIID riid, void** object) override {
        using namespace plat::com;
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    plat::com::ULONG AddRef() override { return ++refs_; }
    plat::com::ULONG Release() override {
        const plat::com::ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    plat::com::HRESULT CreateInstance(plat::com::IUnknown* outer, plat::com::REFIID riid, void** object) override {
        using namespace plat::com;
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        T* made = new T(app_);
        const HRESULT hr = made->QueryInterface(riid, object);
        made->Release();
        return hr;
    }
    plat::com::HRESULT LockServer(plat::com::BOOL lock) override {
        if (lock) app_.Locks().Lock();
        else app_.Locks().Unlock();
        return plat::com::S_OK;
    }

private:
    ~ClassFactory() { app_.Locks().Unlock(); }

    COkarinApp& app_;
    std::atomic<plat::com::ULONG> refs_{1};
};

}  // namespace okarin
