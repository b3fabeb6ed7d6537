#pragma once
// Which pane a camera command acts on: the camera buttons look for a camera number among the
// open files, and the commands for one camera offer the panes on show by label and map the
// position chosen back to its entry.
#include <span>
#include <string>
#include <vector>

// What these choices need to know of a playback entry.
struct PaneEntryView {
    bool hasReader = false;
    bool shown = false;
    int channel = 17;  // camera number from a "CH" label; 17 for other labels
    std::string label;
};

// Camera number 1-16 of a camera button (213-222 for 1-10, 224-229 for 11-16); 0 for any other
// command.
int CameraButtonNumber(int command);

// The entry a camera button brings to the first pane: the first entry that has no file or
// holds camera `camera`; -1 when all of them hold other cameras.
int FindCameraButtonEntry(std::span<const PaneEntryView> entries, int camera);

// Entries offered by the camera select dialog, in entry order: those with a file on show.
std::vector<int> SelectableEntries(std::span<const PaneEntryView> entries);
// Their labels, in the same order.
std::vector<std::string> SelectableLabels(std::span<const PaneEntryView> entries);

// The entry at position `position` of the offered list; -1 for no selection or a position the
// list does not have, and for an entry that has lost its file meanwhile.
int EntryForPosition(std::span<const PaneEntryView> entries, int position);
