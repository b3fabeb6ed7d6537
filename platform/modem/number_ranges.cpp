/*
 * Pulls every number and "a-b" range out of modem capability text by scanning digit runs, with any
 * other character acting as a separator. RangesHold reparses the text on each call.
 */
#include "platform/modem/number_ranges.h"

#include <cctype>

namespace plat {
namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Reads the digits at `i` (capped, so no text can overflow the value).
long ReadNumber(std::string_view text, size_t& i) {
    long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        if (value < 100000000) value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

std::vector<std::pair<long, long>> ParseNumberRanges(std::string_view text) {
    std::vector<std::pair<long, long>> ranges;
    for (size_t i = 0; i < text.size();) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        const long low = ReadNumber(text, i);
        long high = low;
        // A dash counts only when a digit follows it directly, so "5-" gives (5,5). A leading "-3"
        // reads as 3 because the dash is skipped as a separator.
        if (i + 1 < text.size() && text[i] == '-' && IsDigit(text[i + 1])) {
            ++i;
            high = ReadNumber(text, i);
        }
        ranges.emplace_back(low, high);
    }
    return ranges;
}

bool RangesHold(std::string_view text, long value) {
    for (const auto& [low, high] : ParseNumberRanges(text))
        if (low <= value && value <= high) return true;
    return false;
}

}  // namespace plat
