// A template dialog filled from members and read back through data exchange; a value out of
// range is refused and the dialog stays open.
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtTest/QTest>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "test_dialogs.h"

namespace {

// Its members are the values data exchange moves between fields and controls 1000..1007 of
// template 900; the two counters record edit and selection notifications.
class SettingsDlg : public plat::Dialog {
public:
    SettingsDlg() : Dialog(900) {}
    std::string name = "Gate";
    int rate = 5;
    int enabled = 1;
    // The radio group starts at 1003, so 2 checks its third button, 1005, as the first test
    // expects.
    int level = 2;
    int colour = 1;
    int item = 0;
    int changes = 0;
    int selections = 0;

    bool OnInitDialog() override {
        SetRange(1008, 0, 10);
        return Dialog::OnInitDialog();
    }
    // Each DDV check follows the DDX call that reads its value; on OK, a failed check keeps the
    // dialog open and focuses the field, as RangeErrorIsRefused shows.
    void DoDataExchange(plat::DataExchange& dx) override {
        plat::DDX_Text(dx, 1000, name);
        plat::DDV_MaxChars(dx, name, 31);
        plat::DDX_Text(dx, 1001, rate);
        plat::DDV_MinMaxInt(dx, rate, 1, 99);
        plat::DDX_Check(dx, 1002, enabled);
        plat::DDX_Radio(dx, 1003, level);
        plat::DDX_CBIndex(dx, 1006, colour);
        plat::DDX_LBIndex(dx, 1007, item);
    }
    // Only edits to 1000 are counted.
    void OnEditChange(int id) override {
        if (id == 1000) ++changes;
    }
    void OnSelChange(int id) override {
        // Only selection changes on the combo box 1006 are counted.
        if (id == 1006) ++selections;
    }
};

TEST(TemplateDialog, FilledAndReadBack) {
    ScopedTestDialogs dialogs;
    plat::ModalScript script;
    SettingsDlg dlg;
    script.Dialog(900, [](plat::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Settings");
        EXPECT_EQ(d.GetDlgItemText(1000), "Gate");
        EXPECT_EQ(d.GetDlgItemText(1001), "5");
        EXPECT_EQ(d.IsDlgButtonChecked(1002), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(1005), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(1003), 0);
        EXPECT_EQ(d.GetCurSel(1006), 1);
        EXPECT_EQ(d.GetItemCount(1006), 3);
        EXPECT_EQ(d.GetItemText(1007, 2), "Gamma");
        EXPECT_EQ(d.GetFocusId(), 1000) << "the first control that takes the focus";

        // The field is cleared and then typed into, so OnEditChange fires; the final count is at
        // least 2.
        d.SetDlgItemText(1000, "");
        d.TypeDlgItemText(1000, "Yard");
        d.SetDlgItemText(1001, "42");
        // Clicking 1002 clears it, so `enabled` goes from 1 to 0; clicking 1003 sets `level` to 0.
        d.ClickDlgButton(1002);
        d.ClickDlgButton(1003);
        // Filling the combo box did not count as a selection change; this user choice is the one
        // counted.
        d.ChooseItem(1006, 2);
        d.ChooseItem(1007, 1);
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(dlg.name, "Yard");
    EXPECT_EQ(dlg.rate, 42);
    EXPECT_EQ(dlg.enabled, 0);
    EXPECT_EQ(dlg.level, 0);
    EXPECT_EQ(dlg.colour, 2);
    EXPECT_EQ(dlg.item, 1);
    EXPECT_GE(dlg.changes, 2);
    EXPECT_EQ(dlg.selections, 1) << "only the user's choice is a selection change";
    EXPECT_FALSE(dlg.IsWindow()) << "a modal dialog's window ends with its run";
}

TEST(TemplateDialog, RangeErrorIsRefused) {
    ScopedTestDialogs dialogs;
    plat::ModalScript script;
    SettingsDlg dlg;
    // 150 is above 99 and "seven" is not an integer; each is refused with a message box and the
    // dialog stays open, until 99 passes.
    script.Dialog(900, [&script](plat::Dialog& d) {
        d.SetDlgItemText(1001, "150");
        d.ClickDlgButton(plat::IDOK);
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(d.GetFocusId(), 1001) << "the refused field takes the focus";
        d.SetDlgItemText(1001, "seven");
        d.ClickDlgButton(plat::IDOK);
        EXPECT_FALSE(d.IsEnded());
        d.SetDlgItemText(1001, "99");
        d.ClickDlgButton(plat::IDOK);
        EXPECT_EQ(script.pending(), 0u);
    });
    // Queued after the dialog's answer, so shown() holds the dialog first and the two boxes at 1
    // and 2.
    script.MessageBox(0, plat::IDOK).MessageBox(0, plat::IDOK);
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(dlg.rate, 99);
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[1].text, "Please enter an integer between 1 and 99.");
    EXPECT_EQ(script.shown()[2].text, "Please enter an integer.");
}

TEST(TemplateDialog, CancelKeepsMembers) {
    ScopedTestDialogs dialogs;
    plat::ModalScript script;
    SettingsDlg dlg;
    script.Dialog(900, [](plat::Dialog& d) {
        d.SetDlgItemText(1001, "77");
        d.ClickDlgButton(plat::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    // Cancel skips the exchange back, so `rate` keeps 5 although the field held 77.
    EXPECT_EQ(dlg.rate, 5);
}

// Enter presses the default button; Esc cancels (real key events on a modeless dialog).
TEST(TemplateDialog, EnterAndEscape) {
    ScopedTestDialogs dialogs;
    {
        SettingsDlg dlg;
        // Modeless, so real key events reach the widget without a modal loop.
        ASSERT_TRUE(dlg.Create());
        QTest::keyClick(dlg.GetDlgItem(1000), Qt::Key_Return);
        EXPECT_TRUE(dlg.IsEnded());
        EXPECT_EQ(dlg.Result(), plat::IDOK);
        dlg.DestroyWindow();
    }
    {
        SettingsDlg dlg;
        ASSERT_TRUE(dlg.Create());
        QTest::keyClick(dlg.GetDlgItem(1000), Qt::Key_Escape);
        EXPECT_TRUE(dlg.IsEnded());
        EXPECT_EQ(dlg.Result(), plat::IDCANCEL);
    }
}

TEST(TemplateDialog, MissingTemplate) {
    // No template 4321 exists, so DoModal returns -1 without reaching the modal hook.
    plat::Dialog dlg(4321);
    EXPECT_EQ(dlg.DoModal(), -1);
}

}  // namespace
