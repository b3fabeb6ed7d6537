/*
 * Maps camera button commands to camera numbers and entries, and filters the playback entries
 * offered by label. EntryForPosition runs the same filter again, so a position from the label list
 * maps back to the same entry.
 */
#include "viewer/commands/camera_choice.h"

int CameraButtonNumber(int command) {
    // For example, 213 gives 1, 222 gives 10, 224 gives 11 and 229 gives 16, while 223 falls
    // through to 0.
    if (command >= 213 && command <= 222) return command - 212;
    if (command >= 224 && command <= 229) return command - 213;
    return 0;
}

int FindCameraButtonEntry(std::span<const PaneEntryView> entries, int camera) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].hasReader || entries[i].channel == camera) return static_cast<int>(i);
    return -1;
}

std::vector<int> SelectableEntries(std::span<const PaneEntryView> entries) {
    std::vector<int> offered;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].hasReader && entries[i].shown) offered.push_back(static_cast<int>(i));
    return offered;
}

std::vector<std::string> SelectableLabels(std::span<const PaneEntryView> entries) {
    std::vector<std::string> labels;
    for (int i : SelectableEntries(entries)) labels.push_back(entries[static_cast<size_t>(i)].label);
    return labels;
}

int EntryForPosition(std::span<const PaneEntryView> entries, int position) {
    // The same filter that built the list, so a hidden entry before the chosen one does not
    // shift the answer.
    const std::vector<int> offered = SelectableEntries(entries);
    // With three entries offered, positions 0 to 2 are valid; -1 or 3 gives -1.
    if (position < 0 || position >= static_cast<int>(offered.size())) return -1;
    const int entry = offered[static_cast<size_t>(position)];
    return entries[static_cast<size_t>(entry)].hasReader ? entry : -1;
}
