#pragma once
// Modems list what they support as numbers and ranges, "(0-2,8)" or "7200,8000,11025":
// every number or range found in a text, whatever separates them.
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// Each number as (n, n), each "a-b" as (a, b).
std::vector<std::pair<long, long>> ParseNumberRanges(std::string_view text);

// True when one of the ranges holds `value`.
bool RangesHold(std::string_view text, long value);

}  // namespace plat
