#pragma once
// The monitoring client's own resources (its skin pictures).
#include "platform/resources/resource_module.h"

// The module of the client's compiled resource table (set it at start with
// plat::SetProgramResources).
const plat::ResourceModule& ZeltRemoteResources();
