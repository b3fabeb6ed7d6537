// The camera select dialog as the user works it: the labels of the panes on show, the list
// position chosen with the keyboard, mapped back to its entry.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>

#include "dialog_shots.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "viewer/dialogs/camera_select_dlg.h"
#include "viewer_resources.h"

using namespace kovaviewer;

namespace {

PaneEntryView Open(int channel, const std::string& label, bool shown = true) { return {true, shown, channel, label}; }

std::vector<std::string> Items(plat::Dialog& d) {
    std::vector<std::string> items;
    for (int i = 0; i < d.GetItemCount(IDC_CAMERA_LIST); ++i) items.push_back(d.GetItemText(IDC_CAMERA_LIST, i));
    return items;
}

void ClickOk(plat::Dialog& d) { QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton); }

TEST(CameraSelectDialog, ChosenPositionMapsToTheEntryBehindIt) {
    ScopedViewerResources resources;
    // Entry 1 is hidden by the layout and entry 3 has no file.
    const std::vector<PaneEntryView> entries = {Open(1, "CH1"), Open(2, "CH2", false), Open(17, "Gate"),
                                                PaneEntryView{}, Open(5, "CH5")};
    plat::ModalScript script;
    script.Dialog(IDD_CAMERA_SELECT, [](plat::Dialog& d) {
        EXPECT_EQ(Items(d), (std::vector<std::string>{"CH1", "Gate", "CH5"}));
        EXPECT_EQ(d.GetCurSel(IDC_CAMERA_LIST), 0);
        SaveDialogShot(d, "camera_select");
        QTest::keyClick(d.GetDlgItem(IDC_CAMERA_LIST), Qt::Key_Down);
        QTest::keyClick(d.GetDlgItem(IDC_CAMERA_LIST), Qt::Key_Down);
        ClickOk(d);
    });
    EXPECT_EQ(ChooseCameraEntry(nullptr, entries), 4);
    EXPECT_EQ(script.pending(), 0u);
}

TEST(CameraSelectDialog, OneCameraEmptyListAndCancel) {
    ScopedViewerResources resources;
    plat::ModalScript script;
    // One camera: still asked, and OK gives it.
    script.Dialog(IDD_CAMERA_SELECT, [](plat::Dialog& d) { ClickOk(d); });
    const std::vector<PaneEntryView> one = {Open(3, "CH3")};
    EXPECT_EQ(ChooseCameraEntry(nullptr, one), 0);
    // Nothing on show with a file: an empty list, OK chooses nothing.
    script.Dialog(IDD_CAMERA_SELECT, [](plat::Dialog& d) {
        EXPECT_TRUE(Items(d).empty());
        ClickOk(d);
    });
    const std::vector<PaneEntryView> none = {PaneEntryView{}, Open(4, "CH4", false)};
    EXPECT_EQ(ChooseCameraEntry(nullptr, none), -1);
    // Cancel.
    script.Dialog(IDD_CAMERA_SELECT, [](plat::Dialog& d) {
        QTest::mouseClick(d.GetDlgItem(plat::IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(ChooseCameraEntry(nullptr, one), -1);
    EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
