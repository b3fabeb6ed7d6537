#pragma once
// The viewer's dialogs and texts (fixtures/viewer_resources.rc) as the current resource
// module, for one test.
#include "platform/resources/resource_module.h"

extern const plat::ResourceTable kova_viewer_test_resources;

class ScopedViewerResources {
public:
    ScopedViewerResources() : previous_(plat::ResourceHandle()) { plat::SetResourceHandle(&module_); }
    ~ScopedViewerResources() { plat::SetResourceHandle(previous_); }
    ScopedViewerResources(const ScopedViewerResources&) = delete;
    ScopedViewerResources& operator=(const ScopedViewerResources&) = delete;

private:
    plat::ResourceModule module_{&kova_viewer_test_resources};
    const plat::ResourceModule* previous_;
};
