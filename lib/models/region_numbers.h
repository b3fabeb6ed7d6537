#pragma once
// Numbering and deleting the regions of a motion set as the setup screens do. Region numbers
// are not unique in a set (two screens number regions by different means, and old files may
// hold duplicates), so deleting goes by the region object, never by its number.
#include <vector>

#include "lib/models/motion_rule_set.h"

// The lowest number 0-29 not in `used`; `whenFull` when all thirty are taken.
int LowestFreeRegionNumber(const std::vector<int>& used, int whenFull);

// Removes `region` and every rule that holds it from `set`; the number of rules removed, or
// -1 when the region is not in the set (nothing changes then).
int DeleteRegionAndRules(CMotionRuleSet& set, const MotionRegion* region);
