/*
 * Returns the browser control viewer's compiled resource table wrapped in one module, built on the
 * first call and kept from then on.
 */
#include "resources/okarin_viewer/okarin_viewer_resources.h"

extern const plat::ResourceTable okarin_viewer_resource_table;

const plat::ResourceModule& OkarinViewerResources() {
    static const plat::ResourceModule module(&okarin_viewer_resource_table);
    return module;
}
