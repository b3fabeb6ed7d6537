// Which entry a camera command acts on: the camera buttons' search, the camera select list
// and the mapping of its position back to an entry, and going to a chosen time in every pane.
#include <gtest/gtest.h>

#include <array>

#include "viewer/commands/camera_choice.h"
#include "viewer/commands/go_to_time.h"

namespace {

PaneEntryView Open(int channel, const std::string& label, bool shown = true) { return {true, shown, channel, label}; }

TEST(CameraButtons, IdsStandForCamerasOneToSixteen) {
    struct Row {
        int command, camera;
    } rows[] = {{213, 1}, {222, 10}, {223, 0}, {224, 11}, {229, 16}, {212, 0}, {230, 0}};
    for (const Row& r : rows) EXPECT_EQ(CameraButtonNumber(r.command), r.camera) << r.command;
}

TEST(CameraButtons, FindTheCameraOrTheFirstFreeEntry) {
    // Cameras 1, 2 and 7 open in entries 0-2, the rest free.
    std::vector<PaneEntryView> entries(16);
    entries[0] = Open(1, "CH1");
    entries[1] = Open(2, "CH2");
    entries[2] = Open(7, "CH7");
    EXPECT_EQ(FindCameraButtonEntry(entries, 7), 2);
    EXPECT_EQ(FindCameraButtonEntry(entries, 1), 0);
    // No camera 3: the first free entry, whose empty pane then shows alone.
    EXPECT_EQ(FindCameraButtonEntry(entries, 3), 3);

    // Sixteen files of other cameras (labels that are no camera give 17): nothing.
    std::vector<PaneEntryView> full;
    for (int i = 0; i < 16; ++i) full.push_back(Open(i == 5 ? 12 : 17, "Gate" + std::to_string(i)));
    EXPECT_EQ(FindCameraButtonEntry(full, 3), -1);
    EXPECT_EQ(FindCameraButtonEntry(full, 12), 5);
}

TEST(CameraSelect, PositionsMapBackThroughTheSameList) {
    // Entry 1 is hidden by the layout and entry 3 has no file: the list is entries 0, 2, 4.
    std::vector<PaneEntryView> entries = {Open(1, "CH1"), Open(2, "CH2", false), Open(17, "Gate"),
                                          PaneEntryView{}, Open(5, "CH5")};
    EXPECT_EQ(SelectableLabels(entries), (std::vector<std::string>{"CH1", "Gate", "CH5"}));
    struct Row {
        int position, entry;
    } rows[] = {{0, 0}, {1, 2}, {2, 4}, {3, -1}, {-1, -1}};
    for (const Row& r : rows) EXPECT_EQ(EntryForPosition(entries, r.position), r.entry) << r.position;

    // Nothing on show with a file: an empty list, and OK without a choice does nothing.
    std::vector<PaneEntryView> none = {PaneEntryView{}, Open(3, "CH3", false)};
    EXPECT_TRUE(SelectableLabels(none).empty());
    EXPECT_EQ(EntryForPosition(none, 0), -1);
    EXPECT_EQ(EntryForPosition(none, -1), -1);
}

TEST(GoToTime, OtherPanesFindTheirOwnFrameForTheTime) {
    // Entry 1 was chosen at its frame 40; entry 0 records at another rate and finds frame 7
    // for that time, entry 3 starts later (-1); entry 2 has no file.
    std::array<int, 4> current = {0, 0, 5, 9};
    const std::array<bool, 4> hasReader = {true, true, false, true};
    std::vector<int> asked;
    MovePanesToChosenTime(current, hasReader, 1, 40, [&](int entry) {
        asked.push_back(entry);
        return entry == 0 ? 7 : -1;
    });
    EXPECT_EQ(current, (std::array<int, 4>{7, 40, 5, -1}));
    EXPECT_EQ(asked, (std::vector<int>{0, 3}));
}

}  // namespace
