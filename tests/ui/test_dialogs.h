#pragma once
// The fixture dialogs of this folder as the current resource module, for one test.
#include "platform/resources/resource_module.h"

extern const plat::ResourceTable kova_test_dialogs;

class ScopedTestDialogs {
public:
    ScopedTestDialogs() : previous_(plat::ResourceHandle()) { plat::SetResourceHandle(&module_); }
    ~ScopedTestDialogs() { plat::SetResourceHandle(previous_); }

private:
    plat::ResourceModule module_{&kova_test_dialogs};
    const plat::ResourceModule* previous_;
};
