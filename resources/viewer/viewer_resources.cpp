/*
 * Returns the viewer's compiled resource table wrapped in one module, built on the first call and
 * kept for the process.
 */
#include "resources/viewer/viewer_resources.h"

extern const plat::ResourceTable kova_viewer_resource_table;

const plat::ResourceModule& KovaViewerResources() {
    static const plat::ResourceModule module(&kova_viewer_resource_table);
    return module;
}
