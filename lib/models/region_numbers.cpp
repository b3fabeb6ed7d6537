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
    if (std::none_of(regions.begin(), regions.end(), [&](const auto& r) { return r.get() == region; })) return -1;
    auto& rules = set.Rules();
    size_t before = rules.size();
    std::erase_if(rules, [&](const auto& rule) {
        return std::find(rule->regions.begin(), rule->regions.end(), region) != rule->regions.end();
    });
    set.RemoveRegion(region);
    return static_cast<int>(before - rules.size());
}
