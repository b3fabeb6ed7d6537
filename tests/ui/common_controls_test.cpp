// The common controls of templates: pickers, up-down arrows, check box states, list views with
// several selected rows, tabs, check lists, IP addresses, drag lists, and the colour chooser
// and folder browser through the modal hook.
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QWidget>

#include "platform/ui/common_controls.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "test_dialogs.h"
#include "ui_support.h"

namespace {

// Records each selection-change notification together with the selection visible at that moment,
// and counts commands from control 1205, so tests can tell changes the user made from changes the
// program made.
class ControlsDlg : public plat::Dialog {
public:
    // Template 920 is also the id that the script in RunControls answers, so the two must match
    // for the script's callback to run.
    ControlsDlg() : Dialog(920) {}
    // Ids of the controls whose selection changed, one entry per notification, in the order they
    // arrived.
    std::vector<int> changes;
    // What the dialog found selected when it heard of each change.
    std::vector<std::vector<int>> selections;
    // The selection is read inside the notification itself, so a test can check that the clicked
    // row was already selected when the dialog heard of it.
    void OnSelChange(int id) override {
        changes.push_back(id);
        // For 1206 every selected row is read; for any other id the single GetCurSel index is
        // wrapped in a one-element vector, so both kinds compare against the same vector of
        // vectors.
        selections.push_back(id == 1206 ? plat::GetSelectedRows(*this, id) : std::vector<int>{GetCurSel(id)});
    }
    bool OnCommand(int id) override {
        // The count is taken before handing on to the base, so the base's handling of the command
        // still runs.
        if (id == 1205) ++manualClicks;
        return Dialog::OnCommand(id);
    }
    // Stays at 0 while 1205 is disabled; GroupEnabling relies on that.
    int manualClicks = 0;
};

// Runs the dialog with `act` and cancels it.
void RunControls(const std::function<void(ControlsDlg&)>& act) {
    // Declared first, so it is destroyed last: it outlives both the script and the dialog.
    ScopedTestDialogs dialogs;
    plat::ModalScript script;
    ControlsDlg dlg;
    // The script is set up before DoModal, so the modal finds its answer waiting; the callback
    // runs inside the modal with the live dialog.
    script.Dialog(920, [&](plat::Dialog& d) {
        // The dialog answered here is `dlg`, a ControlsDlg, so the downcast holds.
        act(static_cast<ControlsDlg&>(d));
        // Ending the dialog lets DoModal return; a callback that leaves the dialog open is
        // reported as "still open after its answer" (see modal_test).
        d.EndDialog(plat::IDCANCEL);
    });
    dlg.DoModal();
}

TEST(CommonControls, PickersAndSpin) {
    RunControls([](ControlsDlg& d) {
        EXPECT_EQ(plat::GetDateTimeFormat(d, 1200), "yyyy/MM/dd");
        EXPECT_EQ(plat::GetDateTimeFormat(d, 1201), "HH:mm:ss");
        // Zero-initialised, so wDayOfWeek starts at 0; the check below shows GetDateTime filling
        // in the weekday itself, 1 for this date.
        plat::SYSTEMTIME st{};
        st.wYear = 2004, st.wMonth = 9, st.wDay = 6, st.wHour = 10, st.wMinute = 30, st.wSecond = 15;
        plat::SetDateTime(d, 1201, st);
        plat::SYSTEMTIME back = plat::GetDateTime(d, 1201);
        // All six fields are compared at once, so a failure shows every field; the time-only
        // picker 1201 still round-trips the date part.
        EXPECT_EQ(std::vector<int>({back.wYear, back.wMonth, back.wDay, back.wHour, back.wMinute, back.wSecond}),
                  std::vector<int>({2004, 9, 6, 10, 30, 15})) << "a time picker keeps its date";
        EXPECT_EQ(back.wDayOfWeek, 1);
        // 1960 is below the lowest year the picker takes; the expectation shows it clamped to
        // 1970, not refused.
        st.wYear = 1960;
        plat::SetDateTime(d, 1200, st);
        EXPECT_EQ(plat::GetDateTime(d, 1200).wYear, 1970) << "held to the years the system's times cover";

        // With range 1..31 and the buddy at 30, one step up gives 31; five more would reach 36 but
        // stay at 31.
        plat::SetSpinRange(d, 1203, 1, 31);
        d.SetDlgItemText(1202, "30");
        plat::StepSpin(d, 1203, 1);
        EXPECT_EQ(d.GetDlgItemText(1202), "31");
        plat::StepSpin(d, 1203, 5);
        EXPECT_EQ(d.GetDlgItemText(1202), "31") << "the range holds";
        // Empty buddy text: a step of -1 lands on the low bound 1, not on -1 or 0.
        d.SetDlgItemText(1202, "");
        plat::StepSpin(d, 1203, -1);
        EXPECT_EQ(d.GetDlgItemText(1202), "1") << "an empty buddy starts at the low end";
    });
}

TEST(CommonControls, CheckBoxStates) {
    RunControls([](ControlsDlg& d) {
        // The three-state box steps cleared, checked, indeterminate, cleared.
        std::vector<int> seen;
        // Three clicks from the starting cleared state cover the whole cycle; the third returns to
        // cleared.
        for (int i = 0; i < 3; ++i) {
            d.ClickDlgButton(1204);
            seen.push_back(plat::GetCheckState(d, 1204));
        }
        EXPECT_EQ(seen, (std::vector<int>{plat::BST_CHECKED, plat::BST_INDETERMINATE, plat::BST_UNCHECKED}));
        // The manual box reports the click and keeps its state; indeterminate shows checked.
        d.ClickDlgButton(1205);
        EXPECT_EQ(d.manualClicks, 1);
        EXPECT_EQ(plat::GetCheckState(d, 1205), plat::BST_UNCHECKED);
        plat::SetCheckState(d, 1205, plat::BST_INDETERMINATE);
        EXPECT_EQ(plat::GetCheckState(d, 1205), plat::BST_CHECKED);
    });
}

TEST(CommonControls, ListViewRowsAndSelection) {
    RunControls([](ControlsDlg& d) {
        // The column width comes from measuring "xxxx" with ListTextWidth on the list itself.
        d.InsertColumn(1206, 0, "Kind", plat::ListTextWidth(d, 1206, "xxxx"));
        plat::SetColumnCentred(d, 1206, 0);
        // SetRowData stores pointers into `values`, which lives until the lambda ends; GetRowData
        // must hand back the same address.
        int values[3] = {10, 20, 30};
        for (int i = 0; i < 3; ++i) {
            d.InsertRow(1206, i, std::to_string(values[i]));
            plat::SetRowData(d, 1206, i, &values[i]);
        }
        // Rows 0 and 2 are selected and 1 is left clear: the list view keeps several selected
        // rows, returned in ascending order.
        plat::SetRowSelected(d, 1206, 0, true);
        plat::SetRowSelected(d, 1206, 2, true);
        EXPECT_EQ(plat::GetSelectedRows(d, 1206), (std::vector<int>{0, 2}));
        EXPECT_EQ(plat::GetRowData(d, 1206, 2), &values[2]);
        // Only rows 0..2 exist, so row 5 gives nullptr rather than failing.
        EXPECT_EQ(plat::GetRowData(d, 1206, 5), nullptr);
        // A string twice as long measures wider, so the width follows the text.
        EXPECT_GT(plat::ListTextWidth(d, 1206, "xxxxxxxx"), plat::ListTextWidth(d, 1206, "xxxx"));
    });
}

TEST(CommonControls, ListsReportTheRowTheMouseSelected) {
    // A click on a row of a list box, a list view or a check list: when the dialog hears of
    // it, the clicked row is the selection. The program's own selections stay unheard.
    for (const int id : {1211, 1206, 1208}) {
        SCOPED_TRACE(id);
        RunControls([id](ControlsDlg& d) {
            // Each id fills itself through its own call; for any one id the other two conditions
            // are false.
            for (const char* t : {"CH1", "CH2", "CH3", "CH4"}) {
                if (id == 1211) d.AddItemString(id, t);
                if (id == 1208) plat::AddCheckItem(d, id, t, false);
                // Inserting at GetItemCount appends each row at the end.
                if (id == 1206) d.InsertRow(id, d.GetItemCount(id), t);
            }
            // The list view is selected through SetRowSelected, the other two through SetCurSel;
            // neither may notify.
            if (id == 1206) {
                d.InsertColumn(id, 0, "Name", 80);
                plat::SetRowSelected(d, id, 0, true);
            } else {
                d.SetCurSel(id, 0);
            }
            EXPECT_TRUE(d.changes.empty()) << "the program's selection is not the user's";
            // All three kinds are QAbstractItemViews, as the assert checks; clicks go to the
            // viewport, which is the widget that receives the mouse.
            auto* view = qobject_cast<QAbstractItemView*>(d.GetDlgItem(id));
            ASSERT_NE(view, nullptr);
            // Clicking row 2 and then row 1 gives two notifications, each of which must see
            // exactly the row just clicked.
            for (const int row : {2, 1}) {
                const QRect r = view->visualRect(view->model()->index(row, 0));
                // A row outside the viewport would not be hit; the assert turns that into a
                // failure instead of a wrong count.
                ASSERT_TRUE(view->viewport()->rect().contains(r.center()));
                // Right of a check list's box, so the click selects and checks nothing.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.width() / 2, r.center().y()));
            }
            // Exactly two notifications, both from this id; the earlier program selection added
            // none.
            EXPECT_EQ(d.changes, (std::vector<int>{id, id}));
            EXPECT_EQ(d.selections, (std::vector<std::vector<int>>{{2}, {1}}));
            // The last click, on row 1, leaves row 1 current.
            EXPECT_EQ(d.GetCurSel(id), 1);
            if (id == 1208) {
                EXPECT_FALSE(plat::IsItemChecked(d, id, 1)) << "a click on the text checks nothing";
            }
        });
    }
}

// Rows the program selects or clears look so at once, in a list box and a list view alike,
// although the dialog hears nothing of it.
TEST(CommonControls, ProgramSelectionIsDrawn) {
    for (const int id : {1211, 1206}) {
        SCOPED_TRACE(id);
        RunControls([id](ControlsDlg& d) {
            if (id == 1206) d.InsertColumn(id, 0, "Name", 80);
            for (const char* t : {"CH1", "CH2", "CH3"}) {
                if (id == 1211) d.AddItemString(id, t);
                if (id == 1206) d.InsertRow(id, d.GetItemCount(id), t);
            }
            // Selecting and then clearing row 2 are each made inside the helper, with {2} as the
            // rows that must show the change.
            EXPECT_TRUE(kova_test::ListPaintsRowsAfter(d, id, {2}, [&] { plat::SetRowSelected(d, id, 2, true); }));
            EXPECT_EQ(plat::GetSelectedRows(d, id), std::vector<int>{2});
            EXPECT_TRUE(kova_test::ListPaintsRowsAfter(d, id, {2}, [&] { plat::SetRowSelected(d, id, 2, false); }));
            EXPECT_TRUE(plat::GetSelectedRows(d, id).empty());
            // Neither the selection nor the clearing notified the dialog.
            EXPECT_TRUE(d.changes.empty());
        });
    }
}

TEST(CommonControls, TabsCheckListsAndDragLists) {
    RunControls([](ControlsDlg& d) {
        for (const char* t : {"Pager", "Voice", "Notice"}) plat::InsertTab(d, 1207, 9, t);
        // A tab change made by the program: tab 2 becomes current, yet no notification follows.
        plat::SetCurTab(d, 1207, 2);
        EXPECT_EQ(plat::GetCurTab(d, 1207), 2);
        EXPECT_TRUE(d.changes.empty()) << "the program's changes are not the user's";
        // The point (8, 6) lies on the first tab: the click makes tab 0 current and notifies
        // exactly once.
        QTest::mouseClick(d.GetDlgItem(1207), Qt::LeftButton, {}, QPoint(8, 6));
        EXPECT_EQ(plat::GetCurTab(d, 1207), 0);
        EXPECT_EQ(d.changes, std::vector<int>{1207});

        plat::AddCheckItem(d, 1208, "CH1", true);
        plat::AddCheckItem(d, 1208, "CH2", false);
        EXPECT_TRUE(plat::IsItemChecked(d, 1208, 0));
        EXPECT_FALSE(plat::IsItemChecked(d, 1208, 1));
        plat::SetItemChecked(d, 1208, 1, true);
        EXPECT_TRUE(plat::IsItemChecked(d, 1208, 1));
        // Index 7 is past the two items and reads as unchecked rather than failing.
        EXPECT_FALSE(plat::IsItemChecked(d, 1208, 7));

        for (const char* t : {"A", "B", "C", "D"}) d.AddItemString(1210, t);
        // Cleared so that only the two drags below are counted.
        d.changes.clear();
        // Trace: ABCD, moving 0 to 2 gives BCAD; moving 3 (D) to 0 then gives DBCA. Each move
        // notifies once.
        plat::DragListItem(d, 1210, 0, 2);
        plat::DragListItem(d, 1210, 3, 0);
        std::string order;
        for (int i = 0; i < 4; ++i) order += d.GetItemText(1210, i);
        EXPECT_EQ(order, "DBCA");
        EXPECT_EQ(d.changes, (std::vector<int>{1210, 1210}));
    });
}

TEST(CommonControls, DragListReordersUnderTheMouse) {
    // The user's drag: press on an entry, move past the drag distance, let go over the entry
    // whose place it takes; below the last entry is the last place.
    struct Case {
        int from;
        // For a target of -1, the drop point is one row height below the centre of the last entry,
        // D.
        int to;  // -1: below the last entry
        // When false, the press and release happen at the same point with no move between them,
        // which is a click.
        bool move;
        const char* order;
    };
    // A is dropped in C's place (BCAD), D in A's place (DABC), and B below D goes last (ACDB).
    const Case cases[] = {
        {0, 2, true, "BCAD"},
        {3, 0, true, "DABC"},
        {1, -1, true, "ACDB"},
        {2, 2, false, "ABCD"},  // a click is no drag
        {1, 1, true, "ABCD"},   // let go where it started
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // Each case gets a fresh dialog, so the order always starts as ABCD.
        RunControls([&c](ControlsDlg& d) {
            for (const char* t : {"A", "B", "C", "D"}) d.AddItemString(1210, t);
            auto* list = qobject_cast<QListWidget*>(d.GetDlgItem(1210));
            ASSERT_NE(list, nullptr);
            QWidget* port = list->viewport();
            // A row's centre in viewport coordinates, which is where the mouse events are sent.
            auto centre = [list](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
            const QPoint from = centre(c.from);
            const QPoint to = c.to >= 0 ? centre(c.to) : centre(3) + QPoint(0, list->visualRect(list->model()->index(3, 0)).height());
            ASSERT_LT(to.y(), port->height()) << "the list has room below its last entry";
            // Cleared so that only notifications from the drag are counted.
            d.changes.clear();
            QTest::mousePress(port, Qt::LeftButton, {}, from);
            if (c.move) {
                // Through a point between, as a hand moves, so the drag starts before it arrives.
                QTest::mouseMove(port, (from + to) / 2 + QPoint(0, c.from == c.to ? QApplication::startDragDistance() + 1 : 0));
                QTest::mouseMove(port, to);
            }
            // Released at the target, or at the press point for a click.
            QTest::mouseRelease(port, Qt::LeftButton, {}, c.move ? to : from);
            std::string order;
            for (int i = 0; i < 4; ++i) order += d.GetItemText(1210, i);
            EXPECT_EQ(order, c.order);
            // A case counts as a move only if the order changed, so the {1, 1} drag must notify
            // nothing.
            const bool moved = std::string(c.order) != "ABCD";
            EXPECT_EQ(d.changes, moved ? std::vector<int>{1210} : std::vector<int>{}) << "the dialog hears each move once";
            if (moved) {
                // "ABCD"[c.from] is the letter that was dragged; after the drop, the current row
                // must hold it.
                EXPECT_EQ(d.GetItemText(1210, list->currentRow()), std::string(1, "ABCD"[c.from]))
                    << "the dragged entry stays selected";
            }
        });
    }
}

TEST(CommonControls, GroupEnabling) {
    RunControls([](ControlsDlg& d) {
        // A group follows its switch together; an id the template lacks is passed over.
        const int group[] = {1204, 1205, 1202, 1203, 4711};
        d.EnableDlgItems(group, false);
        for (int id : {1204, 1205, 1202, 1203}) EXPECT_FALSE(d.IsDlgItemEnabled(id)) << id;
        EXPECT_TRUE(d.IsDlgItemEnabled(1208)) << "controls outside the group keep their state";
        // A disabled member takes no input from the user.
        QTest::mouseClick(d.GetDlgItem(1205), Qt::LeftButton);
        EXPECT_EQ(d.manualClicks, 0);
        // The initializer-list form re-enables the same four controls.
        d.EnableDlgItems({1204, 1205, 1202, 1203}, true);
        for (int id : {1204, 1205, 1202, 1203}) EXPECT_TRUE(d.IsDlgItemEnabled(id)) << id;
        QTest::mouseClick(d.GetDlgItem(1205), Qt::LeftButton);
        EXPECT_EQ(d.manualClicks, 1);
    });
}

TEST(CommonControls, IpAddresses) {
    RunControls([](ControlsDlg& d) {
        // A 32-bit value goes in and must come back unchanged.
        plat::SetIpAddress(d, 1209, 0xC0A80A05);
        uint32_t a = 0;
        ASSERT_TRUE(plat::GetIpAddress(d, 1209, a));
        EXPECT_EQ(a, 0xC0A80A05u);
        struct Case {
            const char* typed;
            bool valid;
            uint32_t address;
        };
        const std::vector<Case> cases = {
            {"10.0.0.1", true, 0x0A000001}, {"255.255.255.255", true, 0xFFFFFFFF},
            {"256.1.1.1", false, 0},         {"10..0.1", false, 0},
            {"", false, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            d.SetDlgItemText(1209, c.typed);
            uint32_t got = 0;
            EXPECT_EQ(plat::GetIpAddress(d, 1209, got), c.valid);
            // The address is checked only for valid text.
            if (c.valid) {
                EXPECT_EQ(got, c.address);
            }
        }
    });
}

TEST(CommonDialogs, ColourAndFolderThroughTheHook) {
    plat::ModalScript script;
    // The answers are taken in order by the four calls below: a colour, a cancel, a folder, and an
    // empty folder, which reads as a refusal.
    script.Colour(plat::Rgb(10, 20, 30)).Colour(std::nullopt).Folder("/srv/video").Folder("");
    plat::COLORREF colour = plat::Rgb(1, 2, 3);
    // Returns true and writes the scripted colour into `colour`.
    EXPECT_TRUE(plat::ChooseColour(nullptr, colour));
    EXPECT_EQ(colour, plat::Rgb(10, 20, 30));
    EXPECT_FALSE(plat::ChooseColour(nullptr, colour));
    EXPECT_EQ(colour, plat::Rgb(10, 20, 30)) << "a cancelled choice changes nothing";
    std::string folder = "/home";
    EXPECT_TRUE(plat::BrowseForFolder(nullptr, "Recording folder", folder));
    EXPECT_EQ(folder, "/srv/video");
    // The empty answer returns false and leaves `folder` as it was.
    EXPECT_FALSE(plat::BrowseForFolder(nullptr, "Recording folder", folder));
    EXPECT_EQ(folder, "/srv/video");
    // All four queued answers were used.
    EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
