#pragma once
// What a recording's file name tells about its pane: the label between the last "(" and the
// last ")" ("20040906(CH3).QDR" gives "CH3") and, for a label "CH<n>", the camera number.
#include <string>
#include <string_view>

// The camera number of every label that names no camera.
inline constexpr int kNoCameraChannel = 17;

struct PaneLabel {
    std::string label;
    int channel = kNoCameraChannel;
};

// A ")" before the last "(" (or none after it) gives an empty label. The number after "CH"
// is read as far as it is decimal, at most nine digits, so no name can overflow it; 0 or no
// number gives kNoCameraChannel.
PaneLabel LabelFromPath(std::string_view path);
