// The schedule rule dialog: the pattern each period page gives, range checks that keep the
// dialog open, Cancel without a pattern, and pages keeping their values.
#include <QtTest/QTest>
#include <QtWidgets/QWidget>
#include <QtWidgets/QLineEdit>

#include <functional>

#include "platform/base/systime.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
#include "server/setup/schedule_rule_dlg.h"
#include "ui_support.h"

namespace {

using Act = std::function<void(CScheduleRuleDlg&)>;

// Runs the dialog, lets `act` fill it and presses OK; the pattern it returned.
std::unique_ptr<SchedulePattern> RunRule(const Act& act, int expected = plat::IDOK) {
    // The English library fixes the month and weekday names checked in the combo tests.
    kova_test::UseEnglishLibrary();
    plat::ModalScript script;
    CScheduleRuleDlg dlg;
    // The scripted step runs act inside the modal dialog. OK is pressed only if act has not
    // already ended the dialog, so acts that press OK or Cancel themselves still work.
    script.Dialog(IDD_SCHEDULE_RULE, [&](plat::Dialog& d) {
        auto& rule = static_cast<CScheduleRuleDlg&>(d);
        act(rule);
        if (!rule.IsEnded()) rule.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), expected);
    // TakeResult hands over the pattern; it is null when the dialog ended with Cancel.
    return dlg.TakeResult();
}

// One case: an act that fills the dialog, the pattern type it should give and the fields of that
// type.
struct PatternCase {
    const char* name;
    Act act;
    int type;
    std::vector<int> fields;  // the type's own ints, in the pattern's order
};

// Picks only the ints that each type fills, so cases compare just those. Any type other than
// daily, weekly or monthly falls to the yearly fields.
std::vector<int> TypeFields(const SchedulePattern& p) {
    switch (p.type) {
        case SchedulePattern::kDaily: return {p.everyNDays};
        case SchedulePattern::kWeekly: return std::vector<int>(p.weekdays, p.weekdays + 7);
        case SchedulePattern::kMonthly: return {p.dayOrWeekday, p.everyNMonths, p.weekOfMonth};
        default: return {p.dayOrWeekday, p.month, p.weekOfMonth};
    }
}

TEST(ScheduleRuleDialog, PatternOfEachPage) {
    // Accepting at once gives the default pattern with interval 1. The weekday button stores 0 in
    // that field, and a typed 5 stores 5.
    const std::vector<PatternCase> cases = {
        {"opened and accepted", [](CScheduleRuleDlg&) {}, 3, {1}},
        {"every weekday", [](CScheduleRuleDlg& d) { d.Page(3)->ClickDlgButton(IDC_DAILY_WEEKDAYS); }, 3, {0}},
        {"every 5 days",
         [](CScheduleRuleDlg& d) { d.Page(3)->SetDlgItemText(IDC_DAY_OF_MONTH, "5"); }, 3, {5}},
        {"Monday and Friday",
         [](CScheduleRuleDlg& d) {
             d.ClickDlgButton(1069);
             d.Page(4)->ClickDlgButton(1087);
             d.Page(4)->ClickDlgButton(1091);
         },
         4, {0, 1, 0, 0, 0, 1, 0}},
        {"day 31 every 2 months",
         [](CScheduleRuleDlg& d) {
             d.ClickDlgButton(1070);
             d.Page(5)->SetDlgItemText(IDC_DAY_OF_MONTH, "31");
             // The day-number form stores -1 as weekOfMonth, and the typed 2 goes to everyNMonths.
             d.Page(5)->SetDlgItemText(IDC_MONTHLY_DAY_INTERVAL, "2");
         },
         5, {31, 2, -1}},
        {"third Tuesday every month",
         [](CScheduleRuleDlg& d) {
             d.ClickDlgButton(1070);
             CPeriodPage* p = d.Page(5);
             p->ClickDlgButton(IDC_MONTHLY_WEEKDAY_FORM);
             // Choosing the weekday form disables the day-number field.
             EXPECT_FALSE(p->IsDlgItemEnabled(IDC_DAY_OF_MONTH));
             // Combo indexes are stored as they are: week 2 and weekday 2 give {2, 1, 2}, with the
             // untouched month interval at its default of 1.
             p->ChooseItem(IDC_MONTHLY_WEEK, 2);
             p->ChooseItem(IDC_PERIOD_WEEKDAY, 2);
         },
         5, {2, 1, 2}},
        {"March 15",
         [](CScheduleRuleDlg& d) {
             d.ClickDlgButton(IDC_RULE_YEARLY);
             // Month index 2 is stored as month 2, March, since months count from 0.
             d.Page(6)->ChooseItem(IDC_YEARLY_DAY_MONTH, 2);
             d.Page(6)->SetDlgItemText(IDC_DAY_OF_MONTH, "15");
         },
         6, {15, 2, -1}},
        {"first Sunday of March",
         [](CScheduleRuleDlg& d) {
             d.ClickDlgButton(IDC_RULE_YEARLY);
             CPeriodPage* p = d.Page(6);
             p->ClickDlgButton(IDC_YEARLY_WEEKDAY_FORM);
             p->ChooseItem(IDC_YEARLY_WEEK, 0);
             p->ChooseItem(IDC_PERIOD_WEEKDAY, 0);
             // The first week is index 0 and Sunday is weekday 0, so the fields read {0, 2, 0}.
             p->ChooseItem(IDC_YEARLY_WEEKDAY_MONTH, 2);
         },
         6, {0, 2, 0}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = RunRule(c.act);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type, c.type);
        EXPECT_EQ(p->allDay, 1);
        // All-day patterns still store a window. Both ends hold the time the pickers opened with,
        // a positive time value.
        EXPECT_EQ(p->windowStart, p->windowEnd) << "both pickers hold the opening time";
        EXPECT_GT(p->windowStart, 0);
        EXPECT_EQ(TypeFields(*p), c.fields);
    }
}

TEST(ScheduleRuleDialog, TimeRangeAndCombosFromTheLibrary) {
    auto p = RunRule([](CScheduleRuleDlg& d) {
        // The pickers stay disabled while all day is chosen. Choosing the time range enables them
        // and makes allDay 0.
        EXPECT_FALSE(d.IsDlgItemEnabled(IDC_START_TIME)) << "all day disables the pickers";
        d.ClickDlgButton(IDC_RULE_TIME_RANGE);
        EXPECT_TRUE(d.IsDlgItemEnabled(IDC_END_TIME));
        d.ClickDlgButton(IDC_RULE_YEARLY);
        // The yearly page's combos come from the library: twelve months from January, four weeks,
        // and seven weekdays from Sunday.
        EXPECT_EQ(d.Page(6)->GetItemCount(IDC_YEARLY_DAY_MONTH), 12);
        EXPECT_EQ(d.Page(6)->GetItemText(IDC_YEARLY_DAY_MONTH, 0), "January");
        EXPECT_EQ(d.Page(6)->GetItemCount(IDC_YEARLY_WEEK), 4);
        EXPECT_EQ(d.Page(6)->GetItemCount(IDC_PERIOD_WEEKDAY), 7);
        EXPECT_EQ(d.Page(6)->GetItemText(IDC_PERIOD_WEEKDAY, 0), "Sunday");
        // Only the chosen page is visible, and it sits at the top-left corner of the frame
        // control.
        EXPECT_TRUE(d.Page(6)->IsWindowVisible());
        EXPECT_FALSE(d.Page(3)->IsWindowVisible());
        plat::Rect frame = d.GetDlgItemRect(IDC_RULE_PAGE_FRAME);
        plat::Rect page = d.Page(6)->GetWindowRect();
        EXPECT_EQ(page.left, frame.left);
        EXPECT_EQ(page.top, frame.top);
    });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->allDay, 0);
    EXPECT_EQ(p->type, 6);
}

TEST(ScheduleRuleDialog, DigitsTypedIntoThePickersSetTheTimes) {
    // As the user does: "From" with the mouse, then a click on a field of a picker's text
    // (the edit inside the picker takes the click) and digits typed; typing on runs into
    // the next field.
    auto clickField = [](CScheduleRuleDlg& d, int id, const char* before) {
        // The click must land on the line edit inside the picker. x is 3 pixels of margin plus the
        // width of the text before the wanted field; for example, "00:0" puts the pointer inside
        // the minutes.
        auto* edit = d.GetDlgItem(id)->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        const int x = 3 + edit->fontMetrics().horizontalAdvance(QString::fromLatin1(before));
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
    };
    auto p = RunRule([&](CScheduleRuleDlg& d) {
        QWidget* from = d.GetDlgItem(IDC_RULE_TIME_RANGE);
        ASSERT_NE(from, nullptr);
        // x 6 clicks near the left edge of the From control, as a mouse user would.
        QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(6, from->height() / 2));
        ASSERT_TRUE(d.IsDlgItemEnabled(IDC_START_TIME));
        clickField(d, IDC_START_TIME, "0");  // the hours
        // Typing "0730" fills the hours with 07 and runs on into the minutes with 30.
        QTest::keyClicks(d.GetDlgItem(IDC_START_TIME), "0730");
        clickField(d, IDC_END_TIME, "00:0");  // the minutes first
        // The end minutes get 05 first; a click back on the hours then takes 19, giving 19:05.
        QTest::keyClicks(d.GetDlgItem(IDC_END_TIME), "05");
        clickField(d, IDC_END_TIME, "0");
        QTest::keyClicks(d.GetDlgItem(IDC_END_TIME), "19");
        const plat::SYSTEMTIME start = plat::GetDateTime(d, IDC_START_TIME), end = plat::GetDateTime(d, IDC_END_TIME);
        EXPECT_EQ(start.wHour, 7);
        EXPECT_EQ(start.wMinute, 30);
        EXPECT_EQ(end.wHour, 19);
        EXPECT_EQ(end.wMinute, 5);
    });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->allDay, 0);
    // The window is stored as times that FormatLocalTime reads back in local time.
    EXPECT_EQ(plat::FormatLocalTime("%H:%M", p->windowStart), "07:30");
    EXPECT_EQ(plat::FormatLocalTime("%H:%M", p->windowEnd), "19:05");
}

TEST(ScheduleRuleDialog, RangeFailureKeepsItOpenAndPagesKeepTheirValues) {
    kova_test::UseEnglishLibrary();
    plat::ModalScript script;
    CScheduleRuleDlg dlg;
    script.Dialog(IDD_SCHEDULE_RULE, [&](plat::Dialog& d) {
        auto& rule = static_cast<CScheduleRuleDlg&>(d);
        // Day 20 and interval 13 are typed on the page holding the monthly interval. The dialog
        // then switches to the daily page, whose N is set to 0.
        rule.ClickDlgButton(1070);
        rule.Page(5)->SetDlgItemText(IDC_DAY_OF_MONTH, "20");
        rule.Page(5)->SetDlgItemText(IDC_MONTHLY_DAY_INTERVAL, "13");
        rule.ClickDlgButton(IDC_RULE_DAILY);
        rule.Page(3)->SetDlgItemText(IDC_DAY_OF_MONTH, "0");
        // OK fails on the shown page's N of 0, shows a message box and leaves the dialog open.
        rule.ClickDlgButton(plat::IDOK);
        EXPECT_FALSE(rule.IsEnded()) << "N 0 is out of range";
        rule.ClickDlgButton(1070);
        // Switching back shows the values typed there earlier.
        EXPECT_EQ(rule.Page(5)->GetDlgItemText(IDC_DAY_OF_MONTH), "20") << "each page keeps its own values";
        rule.ClickDlgButton(plat::IDOK);
        EXPECT_FALSE(rule.IsEnded()) << "interval 13 is out of range";
        // 12 is accepted where 13 was refused, so 12 is the highest interval allowed.
        rule.Page(5)->SetDlgItemText(IDC_MONTHLY_DAY_INTERVAL, "12");
        rule.ClickDlgButton(plat::IDOK);
        EXPECT_TRUE(rule.IsEnded());
    });
    // Two message boxes are scripted, one for each failed OK. Zero pending at the end shows that
    // both appeared.
    script.MessageBox(0, plat::IDOK).MessageBox(0, plat::IDOK);
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    ASSERT_NE(dlg.Result(), nullptr);
    // The result holds the monthly values; the daily page's refused 0 plays no part.
    EXPECT_EQ(TypeFields(*dlg.Result()), (std::vector<int>{20, 12, -1}));
    EXPECT_EQ(script.pending(), 0u);
}

TEST(ScheduleRuleDialog, CancelGivesNoPattern) {
    auto p = RunRule([](CScheduleRuleDlg& d) {
        d.ClickDlgButton(1069);
        // Cancel after switching pages still gives no pattern.
        d.ClickDlgButton(plat::IDCANCEL);
    }, plat::IDCANCEL);
    EXPECT_EQ(p, nullptr);
}

}  // namespace
