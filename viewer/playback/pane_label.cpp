/*
 * Splits a recording path into its pane label and the camera number a "CH<n>" label gives.
 */
#include "viewer/playback/pane_label.h"

namespace {
constexpr int kMostChannelDigits = 9;
}

PaneLabel LabelFromPath(std::string_view path) {
    PaneLabel out;
    const size_t open = path.rfind('(');
    const size_t close = path.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return out;
    out.label.assign(path.substr(open + 1, close - open - 1));
    if (out.label.compare(0, 2, "CH") != 0) return out;
    int number = 0;
    // Only the digit run right after "CH" counts: "CH3a" gives 3, "CHa" gives 0; nine digits stay
    // below INT_MAX.
    for (size_t i = 2; i < out.label.size() && i < 2 + kMostChannelDigits; ++i) {
        const char c = out.label[i];
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
    }
    if (number != 0) out.channel = number;
    return out;
}
