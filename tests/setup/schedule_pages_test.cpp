// The recording and alarm schedule pages: entry rows and rule texts, adding and refusing
// entries, day boxes, removing rows, and commits on camera change and OK (never on Cancel).
#include <QtGui/QHelpEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QToolTip>
#include <QtTest/QTest>
#include <QtWidgets/QTreeWidget>

#include <functional>

#include "platform/ui/modal_script.h"
#include "platform/ui/property_sheet.h"
#include "schedule_fixture.h"
#include "server/channels/camera.h"
#include "server/setup/schedule_pages.h"
#include "server/setup/schedule_rows.h"
#include "ui_support.h"

namespace {

using namespace schedule_test;
using PageAct = std::function<void(CCameraSchedulePage&, plat::PropertySheet&)>;

// The caption names the sheet and also keys its scripted step, so Run and the script use the same
// string.
constexpr char kCaption[] = "Recording and Alarm Setup";

class SchedulePages : public ::testing::Test {
protected:
    // The English library makes the row, rule and weekday texts compared below come out in
    // English.
    SchedulePages() { kova_test::UseEnglishLibrary(); }

    // Returns the camera's live record schedule. The pages edit a copy of it until they commit.
    CScheduleTable& Record(int camera) { return bank.GetCamera(camera)->GetRecordSchedule(); }

    // Run puts the page alone in a sheet, with the bank as its channel set. Act must press a
    // closing button, and the result is the button that closed the sheet.
    int Run(CCameraSchedulePage& page, const PageAct& act) {
        page.SetChannelSet(&bank);
        plat::PropertySheet sheet(kCaption);
        sheet.AddPage(&page);
        script.Sheet(kCaption, [&](plat::PropertySheet& s) { act(page, s); });
        return sheet.DoModal();
    }

    // Reads one entry row, cell by cell, across all kEntryColumns columns.
    std::vector<std::string> Row(plat::Dialog& page, int row) {
        std::vector<std::string> cells;
        for (int c = 0; c < kEntryColumns; ++c) cells.push_back(page.GetCellText(IDC_ENTRY_LIST, row, c));
        return cells;
    }

    // Members are built in declaration order, so channels exists before bank. The page then lists
    // two cameras.
    ChannelCount channels{2};
    CChannelBank bank{nullptr};
    plat::ModalScript script;
};

TEST_F(SchedulePages, RowsAndRuleTexts) {
    // Four kinds of entry follow: a dated period that is off, a weekly rule, a monthly rule with a
    // time window, and a day-of-month entry.
    Record(0).AddEntry(Dated(plat::MakeLocalTime(2004, 9, 6, 10, 0, 0), plat::MakeLocalTime(2004, 9, 6, 12, 0, 0), 0));
    auto weekly = std::make_unique<SchedulePattern>();
    weekly->type = SchedulePattern::kWeekly;
    // Weekday index 0 is Sunday, so flags 1 and 3 read as Monday and Wednesday in the row.
    weekly->weekdays[1] = weekly->weekdays[3] = 1;
    Record(0).AddEntry(Rule(std::move(weekly), 1));
    auto monthly = std::make_unique<SchedulePattern>();
    monthly->type = SchedulePattern::kMonthly;
    monthly->allDay = 0;
    monthly->windowStart = plat::MakeLocalTime(2004, 1, 1, 8, 30, 0);
    monthly->windowEnd = plat::MakeLocalTime(2004, 1, 1, 17, 0, 0);
    monthly->dayOrWeekday = 2;
    monthly->everyNMonths = 1;
    // weekOfMonth and dayOrWeekday count from 0, so week 2 and weekday 2 show as "week 3,
    // Tuesday".
    monthly->weekOfMonth = 2;
    Record(0).AddEntry(Rule(std::move(monthly), 0));
    // A day-of-month entry uses only the day of its start: 31 January 1999 shows as "Day 31", and
    // its end cell stays empty.
    auto day = Dated(plat::MakeLocalTime(1999, 1, 31, 1, 1, 1), 0, 1);
    day->kind = ScheduleEntry::kDayOfMonth;
    Record(0).AddEntry(std::move(day));

    CRecSchedulePage page;
    Run(page, [&](CCameraSchedulePage& p, plat::PropertySheet& s) {
        ASSERT_EQ(p.GetItemCount(IDC_ENTRY_LIST), 4);
        using Cells = std::vector<std::string>;
        // Dated rows print the time first, then the date as month/day/year. The pickers checked
        // below use year/month/day instead.
        EXPECT_EQ(Row(p, 0), (Cells{"Period", "10:00:00, 09/06/2004", "12:00:00, 09/06/2004", "Off", ""}));
        EXPECT_EQ(Row(p, 1), (Cells{"Rule, weekly", "All day", "All day", "On", "Monday, Wednesday"}));
        EXPECT_EQ(Row(p, 2), (Cells{"Rule, monthly", "08:30:00", "17:00:00", "Off", "Every 1 month(s), week 3, Tuesday"}));
        EXPECT_EQ(Row(p, 3), (Cells{"Day of month", "Day 31", "", "On", ""}));
        EXPECT_EQ(p.GetItemCount(IDC_CAMERA_LIST), 2);
        EXPECT_EQ(p.GetItemText(IDC_CAMERA_LIST, 1), "CH2");
        EXPECT_EQ(plat::GetDateTimeFormat(p, IDC_START_DATE), "yyyy/MM/dd");
        EXPECT_EQ(plat::GetDateTimeFormat(p, IDC_END_TIME), "HH:mm:ss");
        s.PressButton(plat::IDCANCEL);
    });

    struct TextCase {
        SchedulePattern pattern;
        const char* text;
    };
    auto make = [](int type, auto fill) {
        SchedulePattern p;
        p.type = type;
        fill(p);
        return p;
    };
    // Rules read off the expected texts: everyNDays 0 means every weekday, and weekOfMonth -1
    // selects the day-number form. Months count from 0, so 2 is March and 11 is December. A
    // pattern with no fields set gives an empty text.
    const std::vector<TextCase> texts = {
        {make(3, [](SchedulePattern& p) { p.everyNDays = 3; }), "Every 3 day(s)"},
        {make(3, [](SchedulePattern& p) { p.everyNDays = 0; }), "Every weekday"},
        {make(4, [](SchedulePattern&) {}), ""},
        {make(5, [](SchedulePattern& p) { p.dayOrWeekday = 31, p.everyNMonths = 2, p.weekOfMonth = -1; }),
         "Every 2 month(s) on day 31"},
        {make(6, [](SchedulePattern& p) { p.dayOrWeekday = 15, p.month = 2, p.weekOfMonth = -1; }), "Every March 15"},
        {make(6, [](SchedulePattern& p) { p.dayOrWeekday = 0, p.month = 11, p.weekOfMonth = 0; }),
         "Every December, week 1, Sunday"},
    };
    for (const TextCase& t : texts) EXPECT_EQ(SchedulePatternText(t.pattern), t.text);
}

TEST_F(SchedulePages, EveryColumnShowsWithoutScrolling) {
    CAlrmSchedulePage page;
    Run(page, [&](CCameraSchedulePage& p, plat::PropertySheet& s) {
        auto* list = qobject_cast<QTreeWidget*>(p.GetDlgItem(IDC_ENTRY_LIST));
        ASSERT_NE(list, nullptr);
        QHeaderView* header = list->header();
        ASSERT_EQ(header->count(), kEntryColumns);
        const int last = kEntryColumns - 1;
        // The last column must end inside the viewport, so every column fits without horizontal
        // scrolling, and the Rule column must still be wider than the first.
        EXPECT_LE(header->sectionPosition(last) + header->sectionSize(last), list->viewport()->width())
            << "the Rule column runs past the list";
        EXPECT_GT(header->sectionSize(last), header->sectionSize(0)) << "the Rule column keeps the largest share";
        s.PressButton(plat::IDCANCEL);
    });
}

TEST_F(SchedulePages, AddsEntriesAndRefusesOverlapsAndDuplicates) {
    // This entry, 10:00 to 12:00 on 6 September 2004, is what the new periods are checked against.
    Record(0).AddEntry(Dated(plat::MakeLocalTime(2004, 9, 6, 10, 0, 0), plat::MakeLocalTime(2004, 9, 6, 12, 0, 0), 0));
    CRecSchedulePage page;
    Run(page, [&](CCameraSchedulePage& p, plat::PropertySheet& s) {
        const CScheduleTable& edited = *p.EditedSchedule();
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_ENTRY_VALUE), 1) << "new entries start on";
        // The value box starts checked; this click makes the next entries off.
        p.ClickDlgButton(IDC_ENTRY_VALUE);
        SetPeriod(p, Moment(2004, 9, 6, 9, 0, 0), Moment(2004, 9, 6, 10, 0, 0));
        // A refusal box is scripted before each click that should be refused. The list of shown
        // boxes at the end confirms which boxes appeared.
        script.MessageBox(IDS_ENTRY_REFUSED, plat::IDOK);
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        // 9:00 to 10:00 ends exactly at the existing start, and that still counts as an overlap.
        EXPECT_EQ(edited.Entries().size(), 1u) << "an end on an existing start is inside it";
        // 5 to 7 September encloses 10:00 to 12:00, but neither of its ends lies inside that
        // entry, so it is accepted.
        SetPeriod(p, Moment(2004, 9, 5, 0, 0, 0), Moment(2004, 9, 7, 0, 0, 0));
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        EXPECT_EQ(edited.Entries().size(), 2u) << "enclosing without an end inside is accepted";
        EXPECT_EQ(plat::GetCheckState(p, IDC_DAY_SUNDAY), plat::BST_CHECKED) << "an off entry leaves the week";
        // An end before the start is dropped with no message box. None is scripted here, and the
        // box list at the end has no entry for it.
        SetPeriod(p, Moment(2005, 1, 2, 0, 0, 0), Moment(2005, 1, 1, 0, 0, 0));
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        EXPECT_EQ(edited.Entries().size(), 2u) << "a reversed period adds nothing, silently";

        // Day mode disables the date pickers and enables the day-of-month field.
        p.ClickDlgButton(IDC_MODE_DAY);
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_START_DATE));
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_DAY_OF_MONTH));
        // This second click sets the value back to on.
        p.ClickDlgButton(IDC_ENTRY_VALUE);
        p.SetDlgItemText(IDC_DAY_OF_MONTH, "15");
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        EXPECT_EQ(edited.Entries().size(), 3u);
        // Adding an on entry clears every hour of the week, so all seven day boxes end unchecked.
        for (int d = 0; d < 7; ++d) EXPECT_EQ(plat::GetCheckState(p, IDC_DAY_SUNDAY + d), plat::BST_UNCHECKED);
        EXPECT_EQ(p.Hour(1, 8), 0) << "an on entry switches the whole week off";
        script.MessageBox(IDS_ENTRY_REFUSED, plat::IDOK);
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        EXPECT_EQ(edited.Entries().size(), 3u) << "a second entry for the 15th";
        p.SetDlgItemText(IDC_DAY_OF_MONTH, "31");
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        ASSERT_EQ(edited.Entries().size(), 4u);
        EXPECT_EQ(p.GetCellText(IDC_ENTRY_LIST, 3, 1), "Day 31");
        // 32 is out of range and raises a box with id 0, not the refusal box.
        p.SetDlgItemText(IDC_DAY_OF_MONTH, "32");
        script.MessageBox(0, plat::IDOK);
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        EXPECT_EQ(edited.Entries().size(), 4u);
        s.PressButton(plat::IDCANCEL);
    });
    // Order of the shown boxes: the overlap, the second 15th, then the out-of-range 32.
    std::vector<uint32_t> boxes;
    for (const auto& r : script.shown())
        if (r.kind == plat::ModalKind::MessageBox) boxes.push_back(r.id);
    EXPECT_EQ(boxes, (std::vector<uint32_t>{IDS_ENTRY_REFUSED, IDS_ENTRY_REFUSED, 0}));
    // Cancel drops the edited copy. The live schedule keeps its one entry, and Monday's hour 8
    // stays on.
    EXPECT_EQ(Record(0).Entries().size(), 1u) << "Cancel leaves the live schedule";
    EXPECT_EQ(Record(0).GetHour(1, 8), 1);
}

TEST_F(SchedulePages, RefusesMomentsBeforeTheSchedulesTimes) {
    // TimeZone restores TZ when it goes out of scope at the end of the test.
    TimeZone tokyo("JST-9");
    CRecSchedulePage page;
    Run(page, [&](CCameraSchedulePage& p, plat::PropertySheet& s) {
        // Midnight of 1 January 1970 here is nine hours before the first moment a schedule holds.
        SetPeriod(p, Moment(1970, 1, 1, 0, 0, 0), Moment(1970, 1, 1, 12, 0, 0));
        // In JST-9, local midnight on 1 January 1970 is -32400 seconds from the epoch, so the page
        // refuses the period with the refusal box.
        script.MessageBox(IDS_ENTRY_REFUSED, plat::IDOK);
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        EXPECT_TRUE(p.EditedSchedule()->Entries().empty());
        s.PressButton(plat::IDCANCEL);
    });
    // No pending steps means the refusal box was shown.
    EXPECT_EQ(script.pending(), 0u);
}

// A left click of the mouse on the middle of a control of `page`.
void ClickWithMouse(plat::Dialog& page, int id) {
    QWidget* w = page.GetDlgItem(id);
    ASSERT_NE(w, nullptr) << id;
    // QTest sends mouse press and release events to the widget's centre, so the control reacts as
    // it would to a user's click.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

TEST_F(SchedulePages, DayBoxesSwitchWholeDaysOnAndOff) {
    // Monday is partly on, Tuesday off, the other days on. Every click is a mouse click on
    // the box; each row is the next click and the state it leaves.
    struct Click {
        int weekday;
        int box;   // the box's state afterwards
        int hours; // that weekday's hours: 1 all on, 0 all off
    };
    const Click clicks[] = {
        {0, plat::BST_UNCHECKED, 0},  // a ticked day is switched off
        {0, plat::BST_CHECKED, 1},    // and on again
        {0, plat::BST_UNCHECKED, 0},
        {1, plat::BST_UNCHECKED, 0},  // a partly-on day is switched off
        {2, plat::BST_CHECKED, 1},    // an off day is switched on
    };
    using PageMaker = std::function<std::unique_ptr<CCameraSchedulePage>()>;
    using ScheduleOf = std::function<CScheduleTable&(CCamera&)>;
    const std::pair<PageMaker, ScheduleOf> pages[] = {
        {[] { return std::make_unique<CRecSchedulePage>(); }, [](CCamera& c) -> CScheduleTable& { return c.GetRecordSchedule(); }},
        {[] { return std::make_unique<CAlrmSchedulePage>(); }, [](CCamera& c) -> CScheduleTable& { return c.GetAlarmSchedule(); }},
    };
    for (const auto& [make, scheduleOf] : pages) {
        // Each page has its own schedule. The hours are set before the page opens so that the page
        // reads them.
        CScheduleTable& live = scheduleOf(*bank.GetCamera(0));
        for (int d = 0; d < 7; ++d)
            for (int h = 0; h < 24; ++h) live.SetHour(d, h, d == 2 ? 0 : 1);
        live.SetHour(1, 8, 0);
        std::unique_ptr<CCameraSchedulePage> page = make();
        // The template id tells which of the two pages failed.
        SCOPED_TRACE(page->TemplateId());
        Run(*page, [&](CCameraSchedulePage& p, plat::PropertySheet& s) {
            EXPECT_EQ(plat::GetCheckState(p, IDC_DAY_SUNDAY + 1), plat::BST_INDETERMINATE);
            for (const Click& c : clicks) {
                SCOPED_TRACE(c.weekday);
                // Each click acts on the whole day: a partly-on Monday goes straight to off, not
                // to on.
                ClickWithMouse(p, IDC_DAY_SUNDAY + c.weekday);
                EXPECT_EQ(plat::GetCheckState(p, IDC_DAY_SUNDAY + c.weekday), c.box);
                for (int h = 0; h < 24; ++h) EXPECT_EQ(p.Hour(c.weekday, h), c.hours) << h;
            }
            s.PressButton(plat::IDOK);
        });
        // After OK, the live schedule holds each clicked day's last state. Wednesday was never
        // clicked and stays on.
        for (int h = 0; h < 24; ++h) {
            EXPECT_EQ(live.GetHour(0, h), 0) << "OK commits Sunday off, hour " << h;
            EXPECT_EQ(live.GetHour(1, h), 0) << "Monday, hour " << h;
            EXPECT_EQ(live.GetHour(2, h), 1) << "Tuesday, hour " << h;
            EXPECT_EQ(live.GetHour(3, h), 1) << "Wednesday untouched, hour " << h;
        }
    }
}

TEST_F(SchedulePages, CutValuesShowWholeWhereThePointerRests) {
    // The long time stamps and the five weekday names are chosen to be wider than their columns.
    Record(0).AddEntry(Dated(plat::MakeLocalTime(2026, 12, 16, 13, 49, 55), plat::MakeLocalTime(2026, 12, 17, 8, 0, 0), 1));
    auto weekly = std::make_unique<SchedulePattern>();
    weekly->type = SchedulePattern::kWeekly;
    for (int d = 1; d <= 5; ++d) weekly->weekdays[d] = 1;
    Record(0).AddEntry(Rule(std::move(weekly), 0));
    CRecSchedulePage page;
    Run(page, [&](CCameraSchedulePage& p, plat::PropertySheet& s) {
        auto* list = qobject_cast<QTreeWidget*>(p.GetDlgItem(IDC_ENTRY_LIST));
        ASSERT_NE(list, nullptr);
        // The cells checked: the start and end of the dated row, and the Rule column of the weekly
        // row.
        const std::pair<int, int> cells[] = {{0, 1}, {0, 2}, {1, 4}};
        int cut = 0;
        for (auto [row, column] : cells) {
            SCOPED_TRACE(std::to_string(row) + "/" + std::to_string(column));
            const std::string full = p.GetCellText(IDC_ENTRY_LIST, row, column);
            ASSERT_FALSE(full.empty());
            // cut counts the texts wider than their column, measured with the list's font.
            if (plat::ListTextWidth(p, IDC_ENTRY_LIST, full) > list->header()->sectionSize(column)) ++cut;
            // Hiding first makes sure the text read below comes from this hover, not the previous
            // one.
            QToolTip::hideText();
            const QPoint at = list->visualRect(list->model()->index(row, column)).center();
            // The viewport gets a ToolTip help event at the cell's centre, as when the pointer
            // rests there. The tip must show the full cell text.
            QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &hover);
            EXPECT_EQ(QToolTip::text().toStdString(), full);
        }
        // With no cut cell, the tooltip checks prove nothing about cut values, so the test fails.
        EXPECT_GT(cut, 0) << "the columns are wide enough; this test then shows nothing";
        QToolTip::hideText();
        s.PressButton(plat::IDCANCEL);
    });
}

TEST_F(SchedulePages, RemovesExactlyTheSelectedRows) {
    // Three day-of-month entries for days 1, 2 and 3, in that row order.
    for (int day : {1, 2, 3}) {
        auto e = Dated(plat::MakeLocalTime(1999, 1, day, 1, 1, 1), 0, 1);
        e->kind = ScheduleEntry::kDayOfMonth;
        Record(0).AddEntry(std::move(e));
    }
    CRecSchedulePage page;
    Run(page, [&](CCameraSchedulePage& p, plat::PropertySheet& s) {
        p.ClickDlgButton(IDC_REC_REMOVE_ENTRY);
        EXPECT_EQ(p.GetItemCount(IDC_ENTRY_LIST), 3) << "nothing without a selection";
        // Rows 0 and 2 are selected with a gap between them, so removal must delete exactly those
        // rows.
        plat::SetRowSelected(p, IDC_ENTRY_LIST, 0, true);
        plat::SetRowSelected(p, IDC_ENTRY_LIST, 2, true);
        p.ClickDlgButton(IDC_REC_REMOVE_ENTRY);
        ASSERT_EQ(p.GetItemCount(IDC_ENTRY_LIST), 1);
        // Only Day 2 is left, both in the list and in the edited schedule.
        EXPECT_EQ(p.GetCellText(IDC_ENTRY_LIST, 0, 1), "Day 2");
        ASSERT_EQ(p.EditedSchedule()->Entries().size(), 1u);
        EXPECT_TRUE(p.EditedSchedule()->HasDayOfMonthEntry(2));
        s.PressButton(plat::IDOK);
    });
    ASSERT_EQ(Record(0).Entries().size(), 1u);
    EXPECT_TRUE(Record(0).HasDayOfMonthEntry(2));
}

TEST_F(SchedulePages, CommitsOnCameraChangeAndOkButNeverOnCancel) {
    CRecSchedulePage first;
    Run(first, [&](CCameraSchedulePage& p, plat::PropertySheet& s) {
        p.ClickDlgButton(IDC_MODE_DAY);
        p.SetDlgItemText(IDC_DAY_OF_MONTH, "15");
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        // The add goes into the page's copy; the live table changes only on commit.
        EXPECT_TRUE(Record(0).Entries().empty()) << "edits go to the copy";
        // Choosing camera 1 commits camera 0, then loads camera 1's empty schedule.
        p.ChooseItem(IDC_CAMERA_LIST, 1);
        EXPECT_EQ(p.CurrentCamera(), bank.GetCamera(1));
        EXPECT_EQ(Record(0).Entries().size(), 1u) << "leaving camera 0 commits it";
        // The committed on entry cleared the week's hours, so Wednesday's hour 3 is 0 in the live
        // table.
        EXPECT_EQ(Record(0).GetHour(3, 3), 0);
        EXPECT_EQ(p.GetItemCount(IDC_ENTRY_LIST), 0);
        EXPECT_EQ(p.Mode(), 1) << "the mode stays";
        // This entry for camera 1 is never committed because the sheet is then cancelled. Camera
        // 0's earlier commit stays.
        p.SetDlgItemText(IDC_DAY_OF_MONTH, "20");
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        s.PressButton(plat::IDCANCEL);
    });
    EXPECT_TRUE(Record(1).Entries().empty());
    EXPECT_EQ(Record(1).GetHour(3, 3), 1);

    // A new page reads the live table, which now holds camera 0's committed entry.
    CRecSchedulePage second;
    Run(second, [&](CCameraSchedulePage& p, plat::PropertySheet& s) {
        EXPECT_EQ(p.GetItemCount(IDC_ENTRY_LIST), 1);
        p.ClickDlgButton(IDC_MODE_DAY);
        p.SetDlgItemText(IDC_DAY_OF_MONTH, "3");
        p.ClickDlgButton(IDC_REC_ADD_ENTRY);
        // SetModified enables Apply, and pressing Apply commits the copy at once.
        p.SetModified();
        s.PressButton(plat::PropertySheet::kApplyButton);
        EXPECT_EQ(Record(0).Entries().size(), 2u) << "Apply commits";
        s.PressButton(plat::IDOK);
    });
    // OK commits again, yet the count stays at 2, so the second commit does not add the entries
    // twice.
    EXPECT_EQ(Record(0).Entries().size(), 2u) << "OK after Apply commits the same entries again";
    EXPECT_TRUE(Record(0).HasDayOfMonthEntry(3));
}

TEST_F(SchedulePages, RuleEntriesWaitForAnAcceptedRuleDialog) {
    CAlrmSchedulePage page;
    Run(page, [&](CCameraSchedulePage& p, plat::PropertySheet& s) {
        // The scripted dialog is accepted, and the page holds its pattern as pending until Add
        // uses it.
        script.Dialog(IDD_SCHEDULE_RULE, [](plat::Dialog& d) {
            d.ClickDlgButton(1069);
            d.ClickDlgButton(plat::IDOK);
        });
        p.ClickDlgButton(IDC_MODE_RULE);
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_ALARM_ADD_ENTRY));
        EXPECT_TRUE(p.HasPendingRule());
        // Changing camera keeps mode 2 and the pending rule, so the add goes to camera 1.
        p.ChooseItem(IDC_CAMERA_LIST, 1);
        EXPECT_EQ(p.Mode(), 2);
        EXPECT_TRUE(p.HasPendingRule()) << "the pending rule stays across cameras";
        p.ClickDlgButton(IDC_ALARM_ADD_ENTRY);
        ASSERT_EQ(p.GetItemCount(IDC_ENTRY_LIST), 1);
        EXPECT_EQ(p.GetCellText(IDC_ENTRY_LIST, 0, 0), "Rule, weekly");
        // Add uses up the pending rule and then disables itself.
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_ALARM_ADD_ENTRY));
        // A cancelled dialog leaves no pending rule, so Add stays disabled.
        script.Dialog(IDD_SCHEDULE_RULE, plat::IDCANCEL);
        p.ClickDlgButton(IDC_MODE_RULE);
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_ALARM_ADD_ENTRY)) << "a cancelled dialog gives nothing to add";
        s.PressButton(plat::IDOK);
    });
    // Only camera 1 got the entry, and only in its alarm schedule.
    CCamera& camera = *bank.GetCamera(1);
    ASSERT_EQ(camera.GetAlarmSchedule().Entries().size(), 1u);
    EXPECT_EQ(camera.GetAlarmSchedule().Entries()[0]->kind, ScheduleEntry::kRecurring);
    EXPECT_TRUE(camera.GetRecordSchedule().Entries().empty()) << "the alarm page edits the alarm schedule";
}

}  // namespace
