/*
 * Free functions over a CMotionRuleSet's public lists: picking a free number, removing a region
 * together with its rules, and filling a set with one whole-picture region.
 */
#include "lib/models/region_numbers.h"

#include <algorithm>

namespace {
constexpr int kNumberedRegions = 30;
}

int LowestFreeRegionNumber(const std::vector<int>& used, int whenFull) {
    for (int n = 0; n < kNumberedRegions; ++n)
        if (std::find(used.begin(), used.end(), n) == used.end()) return n;
    return whenFull;
}

int DeleteRegionAndRules(CMotionRuleSet& set, const MotionRegion* region) {
    const auto& regions = set.Regions();
    // Checking membership first keeps a stray pointer from altering the rules.
    if (std::none_of(regions.begin(), regions.end(), [&](const auto& r) { return r.get() == region; })) return -1;
    auto& rules = set.Rules();
    size_t before = rules.size();
    // Whole rules are dropped before the region is freed, so no remaining rule points at it.
    std::erase_if(rules, [&](const auto& rule) {
        return std::find(rule->regions.begin(), rule->regions.end(), region) != rule->regions.end();
    });
    set.RemoveRegion(region);
    return static_cast<int>(before - rules.size());
}

void AddWholePictureRegion(CMotionRuleSet& set) {
    set.ClearRegionFlags();
    std::vector<MotionCell> cells;
    cells.reserve(CMotionRuleSet::kCells);
    for (int column = 0; column < CMotionRuleSet::kGridSize; ++column)
        for (int row = 0; row < CMotionRuleSet::kGridSize; ++row) cells.push_back({column, row});
    MotionRegion* region = set.AddRegion(0, 20, cells);
    if (!region) return;
    // AddRegion has already advanced the set's next id; only this region's own number is
    // overwritten.
    region->id = 0;
    auto rule = std::make_unique<MotionRule>();
    rule->type = MotionRule::kOr;
    rule->regions.push_back(region);
    set.Rules().push_back(std::move(rule));
}

bool LacksRuleOrRegion(const CMotionRuleSet& set) { return set.Rules().empty() || set.Regions().empty(); }
