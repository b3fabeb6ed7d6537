#pragma once
// The server's own resources (its skin pictures).
#include "platform/resources/resource_module.h"

// The module of the server's compiled resource table; also what plat::ProgramResources()
// should return in the server (set it at start with plat::SetProgramResources).
const plat::ResourceModule& KovaServerResources();
