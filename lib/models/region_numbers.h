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

// Clears the set's region flags and adds one region of all 400 cells (columns outer, rows
// inner) with duration 0 and sensitivity 20, numbered 0, and an OR rule holding only it: what
// a camera recording on motion gets when its set has no rule or no region.
void AddWholePictureRegion(CMotionRuleSet& set);
// True when the set has no rule or no region, so that it could never fire.
bool LacksRuleOrRegion(const CMotionRuleSet& set);
