#pragma once
// The browser control viewer's own resources (its skin pictures).
#include "platform/resources/resource_module.h"

const plat::ResourceModule& OkarinViewerResources();
