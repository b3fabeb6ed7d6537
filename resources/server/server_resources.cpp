/*
 * Returns the server's compiled resource table wrapped in one module, built on the first call and
 * kept for the process.
 */
#include "resources/server/server_resources.h"

extern const plat::ResourceTable kova_server_resource_table;

const plat::ResourceModule& KovaServerResources() {
    static const plat::ResourceModule module(&kova_server_resource_table);
    return module;
}
