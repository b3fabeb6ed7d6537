#pragma once
// The viewer's own resources (its skin pictures).
#include "platform/resources/resource_module.h"

// The module of the viewer's compiled resource table; also what plat::ProgramResources()
// returns in the viewer (set at start with plat::SetProgramResources).
const plat::ResourceModule& KovaViewerResources();
