/*
 * Returns the monitoring client's compiled resource table wrapped in one module, built on the
 * first call and kept for the process.
 */
#include "resources/monitor/zelt_remote_resources.h"

extern const plat::ResourceTable zelt_remote_resource_table;

const plat::ResourceModule& ZeltRemoteResources() {
    static const plat::ResourceModule module(&zelt_remote_resource_table);
    return module;
}
