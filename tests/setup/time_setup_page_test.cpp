// The camera time page: the camera's alarm schedule edited as a copy, committed only by OK.
#include <QtTest/QTest>
#include <QtWidgets/QWidget>
#include <functional>

#include "platform/ui/modal_script.h"
#include "platform/ui/property_sheet.h"
#include "schedule_fixture.h"
#include "server/channels/camera.h"
#include "server/setup/time_setup_page.h"
#include "ui_support.h"

namespace {

using namespace schedule_test;

// Each test gets a fresh camera 0 and a page that has not yet been shown. The page edits a copy of
// that camera's alarm schedule, so the camera's own schedule shows only what OK commits.
class TimePage : public ::testing::Test {
protected:
    TimePage() { kova_test::UseEnglishLibrary(); }

    // Points the page at the camera and puts it alone in a sheet titled "CH1". It queues `act` to
    // run on that sheet, then shows the sheet and returns what DoModal gives back. The script
    // entry is queued before DoModal because the sheet runs `act` while it is modal, and each act
    // ends the sheet by pressing a button.
    int Run(const std::function<void(CTimeSetupPage&, plat::PropertySheet&)>& act) {
        page.SetCamera(&camera);
        plat::PropertySheet sheet("CH1");
        sheet.AddPage(&page);
        script.Sheet("CH1", [&](plat::PropertySheet& s) { act(page, s); });
        return sheet.DoModal();
    }

    CCamera camera{0};
    CTimeSetupPage page;
    plat::ModalScript script;
};

TEST_F(TimePage, AddsOffPeriodsAndKeepsTheWeek) {
    Run([&](CTimeSetupPage& p, plat::PropertySheet& s) {
        p.ClickDlgButton(IDC_TIME_ADD_ENTRY);
        EXPECT_TRUE(p.EditedSchedule()->Entries().empty()) << "all four pickers hold the same moment";
        // Only the end picker moves, so start and end now differ and the next add is taken.
        plat::SetDateTime(p, IDC_END_DATE, Moment(2030, 1, 1, 0, 0, 0));
        p.ClickDlgButton(IDC_TIME_ADD_ENTRY);
        ASSERT_EQ(p.EditedSchedule()->Entries().size(), 1u);
        EXPECT_EQ(p.EditedSchedule()->Entries()[0]->value, 0) << "new entries start off here";
        EXPECT_EQ(p.GetCellText(IDC_ENTRY_LIST, 0, 3), "Off");
        // Toggles the value for the next entry, so the entry added below is on rather than off.
        p.ClickDlgButton(IDC_ENTRY_VALUE);
        p.ClickDlgButton(IDC_MODE_DAY);
        p.SetDlgItemText(IDC_DAY_OF_MONTH, "10");
        p.ClickDlgButton(IDC_TIME_ADD_ENTRY);
        EXPECT_EQ(p.EditedSchedule()->Entries().size(), 2u);
        EXPECT_EQ(plat::GetCheckState(p, IDC_DAY_SUNDAY), plat::BST_CHECKED) << "an on entry leaves the week here";
        // Sunday hour 0 still reads on after the on entry was added.
        EXPECT_EQ(p.Hour(0, 0), 1);
        // Day 0 of the month is refused: the queued message box is answered OK and the list stays
        // at two entries.
        p.SetDlgItemText(IDC_DAY_OF_MONTH, "0");
        script.MessageBox(0, plat::IDOK);
        p.ClickDlgButton(IDC_TIME_ADD_ENTRY);
        EXPECT_EQ(p.EditedSchedule()->Entries().size(), 2u);
        // Cancel drops the edited copy, including both entries added above.
        s.PressButton(plat::IDCANCEL);
    });
    EXPECT_TRUE(camera.GetAlarmSchedule().Entries().empty()) << "Cancel leaves the live schedule";
}

TEST_F(TimePage, DayBoxesAreSetByThePageOnly) {
    // Turns off only hour 4 of day 2, so Tuesday starts partly on.
    camera.GetAlarmSchedule().SetHour(2, 4, 0);
    Run([&](CTimeSetupPage& p, plat::PropertySheet& s) {
        const int tuesday = IDC_DAY_SUNDAY + 2;
        EXPECT_EQ(plat::GetCheckState(p, tuesday), plat::BST_CHECKED) << "a two-state box shows a partly-on day checked";
        // A click on a partly-on day turns the whole day off, so hour 10 reads 0 as well. The
        // second click turns the whole day on, so hour 4 reads 1 again.
        p.ClickDlgButton(tuesday);
        EXPECT_EQ(plat::GetCheckState(p, tuesday), plat::BST_UNCHECKED);
        EXPECT_EQ(p.Hour(2, 10), 0);
        p.ClickDlgButton(tuesday);
        EXPECT_EQ(plat::GetCheckState(p, tuesday), plat::BST_CHECKED);
        EXPECT_EQ(p.Hour(2, 4), 1);
        // A double click is one click: the events a double click brings, in their order.
        QWidget* box = p.GetDlgItem(tuesday);
        // Five pixels in and halfway down, so every event lands on the box itself.
        QPoint at(5, box->height() / 2);
        QTest::mousePress(box, Qt::LeftButton, {}, at);
        QTest::mouseRelease(box, Qt::LeftButton, {}, at);
        QTest::mousePress(box, Qt::LeftButton, {}, at);
        QTest::mouseDClick(box, Qt::LeftButton, {}, at);
        QTest::mouseRelease(box, Qt::LeftButton, {}, at);
        // The events of a double click together toggle the box once, so Tuesday goes from checked
        // to unchecked.
        EXPECT_EQ(plat::GetCheckState(p, tuesday), plat::BST_UNCHECKED);
        EXPECT_EQ(p.Hour(2, 0), 0);
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(camera.GetAlarmSchedule().GetHour(2, 0), 0) << "OK commits";
    // Day 3 was never touched and still reads on.
    EXPECT_EQ(camera.GetAlarmSchedule().GetHour(3, 0), 1);
}

TEST_F(TimePage, OkCommitsTheEntries) {
    // The live schedule holds one on period, from 10:00 to 12:00 on 6 September 2004.
    camera.GetAlarmSchedule().AddEntry(Dated(plat::MakeLocalTime(2004, 9, 6, 10, 0, 0),
                                             plat::MakeLocalTime(2004, 9, 6, 12, 0, 0), 1));
    EXPECT_EQ(Run([&](CTimeSetupPage& p, plat::PropertySheet& s) {
                  EXPECT_EQ(p.GetItemCount(IDC_ENTRY_LIST), 1);
                  SetPeriod(p, Moment(2004, 9, 6, 11, 0, 0), Moment(2004, 9, 6, 13, 0, 0));
                  // The refusal box must be queued before the add that raises it, because the add
                  // opens it while the sheet is modal.
                  script.MessageBox(IDS_ENTRY_REFUSED, plat::IDOK);
                  p.ClickDlgButton(IDC_TIME_ADD_ENTRY);
                  EXPECT_EQ(p.EditedSchedule()->Entries().size(), 1u) << "a start inside a listed period";
                  // The same hours on the next day start outside every listed period, so this add
                  // is taken.
                  SetPeriod(p, Moment(2004, 9, 7, 11, 0, 0), Moment(2004, 9, 7, 13, 0, 0));
                  p.ClickDlgButton(IDC_TIME_ADD_ENTRY);
                  s.PressButton(plat::IDOK);
              }),
              plat::IDOK);
    ASSERT_EQ(camera.GetAlarmSchedule().Entries().size(), 2u);
    // The accepted entry follows the one that was already there.
    EXPECT_EQ(camera.GetAlarmSchedule().Entries()[1]->start, plat::MakeLocalTime(2004, 9, 7, 11, 0, 0));
    // Every queued box was used, so the refusal really was shown.
    EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
