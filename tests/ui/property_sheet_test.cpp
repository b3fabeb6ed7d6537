// Property sheets: leaving a page checks it, OK and Apply apply the pages made so far,
// Cancel tells them, Apply follows the pages' changes.
#include "platform/ui/ddx.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/property_sheet.h"
#include "test_dialogs.h"

namespace {

// GeneralPage keeps its fields in plain members so the tests can read them after DoModal. The
// applied and cancelled fields count the calls to OnOK and OnCancel, so a test can tell whether a
// page was committed or told of the cancel.
class GeneralPage : public plat::PropertyPage {
public:
    GeneralPage() : PropertyPage(910) {}
    // The test expects control 1100 to read "3" when the page first shows, which is this starting
    // interval written into the page.
    int interval = 3, beep = 0, applied = 0, cancelled = 0;
    void DoDataExchange(plat::DataExchange& dx) override {
        plat::DDX_Text(dx, 1100, interval);
        // The range check runs on the value just read from control 1100, so "50" fails it while
        // "5" or "7" pass.
        plat::DDV_MinMaxInt(dx, interval, 1, 10);
        plat::DDX_Check(dx, 1101, beep);
    }
    void OnOK() override { ++applied; }
    void OnCancel() override { ++cancelled; }
};

class AdvancedPage : public plat::PropertyPage {
public:
    AdvancedPage() : PropertyPage(911) {}
    std::string note = "none";
    int applied = 0;
    void DoDataExchange(plat::DataExchange& dx) override { plat::DDX_Text(dx, 1110, note); }
    void OnOK() override { ++applied; }
};

// The first page edits interval to 7 and toggles beep from 0 to 1. Switching pages checks page 0
// and makes page 1, and OK then applies both pages once each. After DoModal the page windows are
// gone.
TEST(PropertySheet, PagesAreCheckedThenApplied) {
    ScopedTestDialogs dialogs;
    plat::ModalScript script;
    GeneralPage general;
    AdvancedPage advanced;
    plat::PropertySheet sheet("Setup");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    script.Sheet("Setup", [](plat::PropertySheet& s) {
        auto* g = static_cast<GeneralPage*>(s.GetPage(0));
        EXPECT_EQ(s.GetActiveIndex(), 0);
        EXPECT_EQ(g->GetDlgItemText(1100), "3");
        EXPECT_FALSE(s.GetPage(1)->IsWindow()) << "pages are made when first shown";
        g->SetDlgItemText(1100, "7");
        g->ClickDlgButton(1101);
        // The switch succeeds only because 7 lies within 1..10.
        ASSERT_TRUE(s.SetActivePage(1));
        s.GetPage(1)->SetDlgItemText(1110, "front door");
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), plat::IDOK);
    EXPECT_EQ(general.interval, 7);
    EXPECT_EQ(general.beep, 1);
    EXPECT_EQ(advanced.note, "front door");
    EXPECT_EQ(general.applied, 1);
    EXPECT_EQ(advanced.applied, 1);
    EXPECT_FALSE(general.IsWindow());
}

// A value of 50 on page 0 blocks both the page switch and OK, so only Cancel ends the sheet.
TEST(PropertySheet, InvalidPageCannotBeLeftAndCancelTellsThePages) {
    ScopedTestDialogs dialogs;
    plat::ModalScript script;
    GeneralPage general;
    AdvancedPage advanced;
    plat::PropertySheet sheet("Setup");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    script.Sheet("Setup", [](plat::PropertySheet& s) {
        s.GetPage(0)->SetDlgItemText(1100, "50");
        EXPECT_FALSE(s.SetActivePage(1));
        EXPECT_EQ(s.GetActiveIndex(), 0);
        s.PressButton(plat::IDOK);
        EXPECT_FALSE(s.IsEnded());
        s.PressButton(plat::IDCANCEL);
    });
    // Each refused check answers one message box, and there are two refusals here: the switch and
    // the first OK.
    script.MessageBox(0, plat::IDOK).MessageBox(0, plat::IDOK);
    EXPECT_EQ(sheet.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(general.cancelled, 1);
    EXPECT_EQ(general.applied, 0);
    // General was shown and then cancelled, so OnCancel ran once and OnOK never ran.
    EXPECT_EQ(advanced.applied, 0) << "a page never shown is not applied";
}

// A page left valid can become invalid before OK (the program changed it); OK then commits no
// page at all and shows the one to correct.
TEST(PropertySheet, OkChecksEveryPageBeforeCommittingAny) {
    ScopedTestDialogs dialogs;
    plat::ModalScript script;
    GeneralPage general;
    AdvancedPage advanced;
    plat::PropertySheet sheet("Setup");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    script.Sheet("Setup", [](plat::PropertySheet& s) {
        ASSERT_TRUE(s.SetActivePage(1));
        // Page 0 was left holding 3, which was valid, and is changed here while page 1 is active.
        // OK must therefore check it again, refuse, and bring page 0 back.
        s.GetPage(0)->SetDlgItemText(1100, "50");
        s.PressButton(plat::IDOK);
        EXPECT_FALSE(s.IsEnded());
        EXPECT_EQ(s.GetActiveIndex(), 0);
        s.GetPage(0)->SetDlgItemText(1100, "5");
        s.PressButton(plat::IDOK);
    });
    script.MessageBox(0, plat::IDOK);
    EXPECT_EQ(sheet.DoModal(), plat::IDOK);
    EXPECT_EQ(general.applied, 1);
    // A count of 1 rather than 2 shows the refused OK did not call OnOK on the already valid page
    // 1.
    EXPECT_EQ(advanced.applied, 1) << "the refused OK committed nothing";
    EXPECT_EQ(general.interval, 5);
}

TEST(PropertySheet, ApplyFollowsChanges) {
    ScopedTestDialogs dialogs;
    plat::ModalScript script;
    GeneralPage general;
    plat::PropertySheet sheet("Setup");
    sheet.AddPage(&general);
    // Apply commits the pages without ending the sheet. The Cancel that follows does not undo the
    // commit, so applied stays 1.
    script.Sheet("Setup", [](plat::PropertySheet& s) {
        EXPECT_FALSE(s.IsApplyEnabled());
        s.GetPage(0)->SetDlgItemText(1100, "9");
        // Apply becomes enabled only after SetModified is called here, as the assertion on the
        // next line checks.
        s.GetPage(0)->SetModified();
        EXPECT_TRUE(s.IsApplyEnabled());
        s.PressButton(plat::PropertySheet::kApplyButton);
        EXPECT_FALSE(s.IsEnded());
        EXPECT_FALSE(s.IsApplyEnabled());
        EXPECT_EQ(static_cast<GeneralPage*>(s.GetPage(0))->interval, 9);
        s.PressButton(plat::IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(general.applied, 1);
}

}  // namespace
