// The camera setup sheet and its rule page: region and rule texts, numbering, deleting a
// region with its rules, adding and editing rules in the rule dialog, and OK as the only
// commit.
#include "server/setup/camera_setup_sheet.h"
#include "server/setup/rule_edit_dlg.h"
#include "sheet_fixture.h"

namespace {

using namespace sheet_test;
using Strings = std::vector<std::string>;

// Fixture for the rule page tests. Run opens a camera setup sheet on camera 0 and hands the
// scripted act the sheet's rule page and the sheet. Each act must close the sheet itself, with OK
// or Cancel.
class RulePage : public SheetTest {
protected:
    // Regions 1, 3 and 12 and the rules OR(1, 3) and AND(12) in camera 0's alarm detector.
    void ShapeAlarmMotion() {
        CMotionRuleSet& set = Camera(0).GetAlarmMotion();
        // Each region gets its id after AddRegion returns, so the ids 1, 3 and 12 are chosen here
        // and the rules can name them. The gaps between them let the tests see the page pick the
        // lowest free number.
        for (int id : {1, 3, 12}) set.AddRegion(2, 30, {{id, id}})->id = id;
        // Rules name regions by id, so they must be added after the regions they refer to.
        set.AddRule(MotionRule::kOr, {1, 3});
        set.AddRule(MotionRule::kAnd, {12});
    }

    int Run(const std::function<void(CRuleSetupPage&, plat::PropertySheet&)>& act) {
        CCameraSetupSheet sheet(Camera(0).GetName());
        // m_pCamera must be set before DoModal; without it the sheet does not open, as the last
        // test shows.
        sheet.m_pCamera = &Camera(0);
        // The script is keyed by the sheet's caption, the camera name, and runs act once the sheet
        // is modal. DoModal then returns the button that closed the sheet.
        script.Sheet(Camera(0).GetName(), [&](plat::PropertySheet& s) { act(sheet.m_rulePage, s); });
        return sheet.DoModal();
    }
};

// Worked cases: ids print in hex, so 12 shows as C. The labelled form puts NO. before each id. A
// list of ids ends with a space, but a rule with no regions ends right after the colon.
TEST(RuleText, NumbersInHexWithTheirSeparators) {
    MotionRegion r1, r3, r12;
    r1.id = 1;
    r3.id = 3;
    r12.id = 12;
    struct Case {
        int type;
        std::vector<MotionRegion*> regions;
        bool labelled;
        const char* text;
    };
    const std::vector<Case> cases = {
        {MotionRule::kOr, {&r1, &r3}, false, "Type:OR    Used ID:1,3 "},
        {MotionRule::kOr, {&r1, &r3}, true, "Type:OR    Used ID:NO.1,NO.3 "},
        {MotionRule::kAnd, {&r12}, false, "Type:AND    Used ID:C "},
        {MotionRule::kAnd, {}, false, "Type:AND    Used ID:"},
    };
    for (const Case& c : cases) {
        MotionRule rule;
        rule.type = c.type;
        rule.regions = c.regions;
        EXPECT_EQ(CRuleSetupPage::RuleText(rule, c.labelled), c.text);
    }
}

TEST_F(RulePage, ListsRegionsAndRulesAndCommitsOnlyOnOk) {
    ShapeAlarmMotion();
    // Cancel sends nothing to the camera, so the second Run below still starts from the three
    // original regions.
    EXPECT_EQ(Run([&](CRuleSetupPage& p, plat::PropertySheet& s) {
                  EXPECT_EQ(Items(p, IDC_REGION_LIST), (Strings{"NO.1", "NO.3", "NO.12"}));
                  EXPECT_EQ(Items(p, IDC_RULE_LIST), (Strings{"Type:OR    Used ID:1,3 ", "Type:AND    Used ID:C "}));
                  // Before anything is drawn, the page shows sensitivity 80 and duration 0 for the
                  // next region.
                  EXPECT_EQ(p.GetDlgItemText(IDC_SENSITIVITY_VALUE), "80");
                  EXPECT_EQ(p.GetDlgItemText(IDC_DURATION_EDIT), "0");
                  // The drawn region gets NO.0, because 0 is the lowest id not held by 1, 3 or 12.
                  DrawRegion(p, IDC_RULE_ADD_REGION, 0, 0, 1, 1);
                  EXPECT_EQ(Items(p, IDC_REGION_LIST).back(), "NO.0") << "the lowest free number";
                  EXPECT_EQ(p.EditedMotion()->Rules().size(), 2u) << "the rule page makes no rule for a region";
                  s.PressButton(plat::IDCANCEL);
              }),
              plat::IDCANCEL);
    EXPECT_EQ(Ids(Camera(0).GetAlarmMotion()), (std::vector<int>{1, 3, 12})) << "Cancel leaves the camera alone";

    // The slider and duration are set before drawing, so the new region takes them. OK then copies
    // the edited set to the camera.
    EXPECT_EQ(Run([&](CRuleSetupPage& p, plat::PropertySheet& s) {
                  p.SetPos(IDC_SENSITIVITY_SLIDER, 70);
                  p.TypeDlgItemText(IDC_DURATION_EDIT, "5");
                  DrawRegion(p, IDC_RULE_ADD_REGION, 4, 4, 4, 5);
                  s.PressButton(plat::IDOK);
              }),
              plat::IDOK);
    const CMotionRuleSet& live = Camera(0).GetAlarmMotion();
    ASSERT_EQ(Ids(live), (std::vector<int>{1, 3, 12, 0}));
    // The slider's 70 is stored as 30. The region info test reads the same pair the other way
    // round: a stored 30 shows as 70.
    EXPECT_EQ(live.Regions()[3]->sensitivity, 30);
    EXPECT_EQ(live.Regions()[3]->duration, 5);
    // The rectangle from (4, 4) to (4, 5) covers two cells.
    EXPECT_EQ(live.Regions()[3]->cells.size(), 2u);
    ASSERT_EQ(live.Rules().size(), 2u);
    // Comparing pointers checks that the committed rule points at the camera's own region object,
    // not at a region of the page's edited copy.
    EXPECT_EQ(live.Rules()[0]->regions[1], live.Regions()[1].get()) << "rules hold the committed regions";
}

TEST_F(RulePage, DeletingARegionTakesEveryRuleHoldingIt) {
    ShapeAlarmMotion();
    // The extra rule AND(3, 12) shares region 3 with OR(1, 3). Deleting NO.3 must remove both
    // rules and keep AND(12).
    Camera(0).GetAlarmMotion().AddRule(MotionRule::kAnd, {3, 12});
    Run([&](CRuleSetupPage& p, plat::PropertySheet& s) {
        // Delete with no region chosen must change nothing.
        p.ClickDlgButton(IDC_RULE_DELETE_REGION);
        EXPECT_EQ(p.GetItemCount(IDC_REGION_LIST), 3) << "nothing without a selection";
        p.ChooseItem(IDC_REGION_LIST, 1);  // NO.3
        p.ClickDlgButton(IDC_RULE_DELETE_REGION);
        EXPECT_EQ(Items(p, IDC_REGION_LIST), (Strings{"NO.1", "NO.12"}));
        EXPECT_EQ(Items(p, IDC_RULE_LIST), (Strings{"Type:AND    Used ID:C "}));
        ASSERT_EQ(p.EditedMotion()->Rules().size(), 1u);
        // Three one-cell regions take the free ids in ascending order: 0, 2, then 3, which the
        // deletion freed.
        DrawRegion(p, IDC_RULE_ADD_REGION, 0, 0, 0, 0);
        DrawRegion(p, IDC_RULE_ADD_REGION, 1, 0, 1, 0);
        DrawRegion(p, IDC_RULE_ADD_REGION, 2, 0, 2, 0);
        EXPECT_EQ(Items(p, IDC_REGION_LIST), (Strings{"NO.1", "NO.12", "NO.0", "NO.2", "NO.3"})) << "3 is free again";
        s.PressButton(plat::IDOK);
    });
    // Only AND(12) reaches the camera, so the deleted rules do not return on commit.
    EXPECT_EQ(Camera(0).GetAlarmMotion().Rules().size(), 1u);
}

TEST_F(RulePage, AddsAndEditsRulesInTheRuleDialog) {
    ShapeAlarmMotion();
    Run([&](CRuleSetupPage& p, plat::PropertySheet& s) {
        // This dialog is accepted with nothing in the used list. Its OK ends the dialog as Cancel,
        // so the page keeps its two rules.
        script.Dialog(IDD_RULE_EDIT, [](plat::Dialog& d) {
            EXPECT_EQ(Items(d, IDC_RULE_AVAILABLE), (Strings{"NO.1", "NO.3", "NO.12"}));
            EXPECT_EQ(d.GetCurSel(IDC_RULE_TYPE), 0);
            d.ClickDlgButton(plat::IDOK);
            EXPECT_EQ(d.Result(), plat::IDCANCEL) << "OK without a region acts as Cancel";
        });
        p.ClickDlgButton(IDC_RULE_ADD);
        EXPECT_EQ(p.GetItemCount(IDC_RULE_LIST), 2);

        // Regions move to the used list in the order they are picked, 12 then 1, and leave the
        // available list. Type index 1 makes the rule OR.
        script.Dialog(IDD_RULE_EDIT, [](plat::Dialog& d) {
            d.ChooseItem(IDC_RULE_AVAILABLE, 2);  // NO.12
            d.ClickDlgButton(IDC_RULE_USE);
            d.ChooseItem(IDC_RULE_AVAILABLE, 0);  // NO.1
            d.ClickDlgButton(IDC_RULE_USE);
            EXPECT_EQ(Items(d, IDC_RULE_USED), (Strings{"NO.12", "NO.1"}));
            EXPECT_EQ(Items(d, IDC_RULE_AVAILABLE), (Strings{"NO.3"}));
            d.ChooseItem(IDC_RULE_TYPE, 1);
            d.ClickDlgButton(plat::IDOK);
        });
        p.ClickDlgButton(IDC_RULE_ADD);
        ASSERT_EQ(p.GetItemCount(IDC_RULE_LIST), 3);
        // A rule made in the dialog shows its ids in the labelled form, so 12 appears as NO.C.
        EXPECT_EQ(p.GetItemText(IDC_RULE_LIST, 2), "Type:OR    Used ID:NO.C,NO.1 ");

        // Editing the OR rule without touching the type keeps it OR.
        p.ChooseItem(IDC_RULE_LIST, 0);
        script.Dialog(IDD_RULE_EDIT, [](plat::Dialog& d) {
            EXPECT_EQ(d.GetCurSel(IDC_RULE_TYPE), 1);
            EXPECT_EQ(Items(d, IDC_RULE_USED), (Strings{"NO.1", "NO.3"}));
            d.ChooseItem(IDC_RULE_USED, 0);
            d.ClickDlgButton(IDC_RULE_UNUSE);
            d.ClickDlgButton(plat::IDOK);
        });
        // The edited rule leaves its place and is appended last, and the selection follows it to
        // index 2. Its remaining region 3 shows unlabelled. The untouched AND rule moves up to
        // index 0.
        p.ClickDlgButton(IDC_RULE_EDIT);
        EXPECT_EQ(Items(p, IDC_RULE_LIST), (Strings{"Type:AND    Used ID:C ", "Type:OR    Used ID:NO.C,NO.1 ",
                                                     "Type:OR    Used ID:3 "}));
        EXPECT_EQ(p.GetCurSel(IDC_RULE_LIST), 2);

        // Deleting index 0 removes AND(12), so the camera gets the two OR rules in list order.
        p.ChooseItem(IDC_RULE_LIST, 0);
        p.ClickDlgButton(IDC_RULE_DELETE);
        EXPECT_EQ(p.GetItemCount(IDC_RULE_LIST), 2);
        s.PressButton(plat::IDOK);
    });
    const auto& rules = Camera(0).GetAlarmMotion().Rules();
    ASSERT_EQ(rules.size(), 2u);
    // rules[0] is the edited rule, still OR but now over region 3 alone; rules[1] is the new rule
    // over regions 12 and 1.
    EXPECT_EQ(rules[0]->type, MotionRule::kOr);
    EXPECT_EQ(rules[0]->regions.size(), 1u);
    EXPECT_EQ(rules[0]->regions[0]->id, 3);
    EXPECT_EQ(rules[1]->regions.size(), 2u);
}

TEST_F(RulePage, RegionInformationAndRangeCheck) {
    ShapeAlarmMotion();
    Run([&](CRuleSetupPage& p, plat::PropertySheet& s) {
        script.Dialog(IDD_REGION_INFO, [](plat::Dialog& d) {
            // The info dialog for NO.12 shows its id in decimal, with duration 2 and sensitivity
            // 70 from AddRegion(2, 30, ...).
            EXPECT_EQ(d.GetDlgItemText(IDC_REGION_NUMBER), "12");
            EXPECT_EQ(d.GetDlgItemText(IDC_REGION_SENSITIVITY), "70");
            EXPECT_EQ(d.GetDlgItemText(IDC_REGION_DURATION), "2");
            d.EndDialog(plat::IDOK);
        });
        p.DoubleClickItem(IDC_REGION_LIST, 2);
        // No pending steps means the double click did open the scripted dialog.
        EXPECT_EQ(script.pending(), 0u);

        // 101 fails the page's own check, which raises the message box scripted next, so nothing
        // is drawn.
        p.SetDlgItemText(IDC_DURATION_EDIT, "101");
        script.MessageBox(0, plat::IDOK);
        DrawRegion(p, IDC_RULE_ADD_REGION, 0, 0, 0, 0);
        EXPECT_EQ(p.EditedMotion()->Regions().size(), 3u) << "a duration out of range adds nothing";
        // 100 passes the page's check with no message box, but the motion set refuses it, so the
        // region count stays at 3.
        p.SetDlgItemText(IDC_DURATION_EDIT, "100");
        DrawRegion(p, IDC_RULE_ADD_REGION, 0, 0, 0, 0);
        EXPECT_EQ(p.EditedMotion()->Regions().size(), 3u) << "the motion set itself keeps 0..99";
        s.PressButton(plat::IDCANCEL);
    });
}

// With no camera set, DoModal returns -1 and the sheet does not open.
TEST_F(RulePage, SheetWithoutCameraDoesNotOpen) {
    CCameraSetupSheet sheet("none");
    EXPECT_EQ(sheet.DoModal(), -1);
}

}  // namespace
