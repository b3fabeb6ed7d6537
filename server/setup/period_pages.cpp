/*
 * Implements the schedule period pages. CTwoFormPage keeps the chosen form in form_, checks the
 * matching radio and enables only that form's controls. The daily, monthly and yearly pages use
 * FirstForm both to decide what to validate and to decide which fields FillPattern writes, so
 * values in the disabled form are exchanged but neither checked nor used. The weekly page has a
 * single form of seven day boxes.
 */
#include "server/setup/period_pages.h"

#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/setup/setup_helpers.h"

CTwoFormPage::CTwoFormPage(uint32_t templateId, Forms forms) : CPeriodPage(templateId), forms_(std::move(forms)) {}

bool CTwoFormPage::OnInitDialog() {
    // The combos are filled before UpdateData, so the index exchange finds their lines.
    FillCombos();
    UpdateData(false);
    ShowForm();
    return true;
}

void CTwoFormPage::ShowForm() {
    CheckRadioButton(forms_.firstRadio, forms_.secondRadio, form_ == 0 ? forms_.firstRadio : forms_.secondRadio);
    EnableDlgItems(forms_.firstControls, form_ == 0);
    EnableDlgItems(forms_.secondControls, form_ == 1);
}

bool CTwoFormPage::OnCommand(int id) {
    if (id != forms_.firstRadio && id != forms_.secondRadio) return CPeriodPage::OnCommand(id);
    form_ = id == forms_.firstRadio ? 0 : 1;
    ShowForm();
    return true;
}

// The second daily form has no controls of its own; the first form reuses the day-of-month edit as
// its day count.
CDailyPage::CDailyPage() : CTwoFormPage(IDD_DAILY_PAGE, {IDC_DAILY_EVERY_N, IDC_DAILY_WEEKDAYS, {IDC_DAY_OF_MONTH}, {}}) {}

void CDailyPage::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Text(dx, IDC_DAY_OF_MONTH, everyN_);
    if (FirstForm()) plat::DDV_MinMaxInt(dx, everyN_, 1, 31);
}

// everyNDays 0 marks the second form; every 3 days gives 3, while the second form gives 0 whatever
// the edit holds.
void CDailyPage::FillPattern(SchedulePattern& p) const { p.everyNDays = FirstForm() ? everyN_ : 0; }

CWeeklyPage::CWeeklyPage() : CPeriodPage(IDD_WEEKLY_PAGE) {}

void CWeeklyPage::DoDataExchange(plat::DataExchange& dx) {
    // This relies on the seven day box IDs running in sequence from IDC_DAY_SUNDAY, with index 0
    // for Sunday.
    for (int d = 0; d < 7; ++d) plat::DDX_Check(dx, IDC_DAY_SUNDAY + d, days_[d]);
}

void CWeeklyPage::FillPattern(SchedulePattern& p) const {
    // Any nonzero check value is stored as 1.
    for (int d = 0; d < 7; ++d) p.weekdays[d] = days_[d] ? 1 : 0;
}

CMonthlyPage::CMonthlyPage()
    : CTwoFormPage(IDD_MONTHLY_PAGE, {IDC_MONTHLY_DAY_FORM,
                                      IDC_MONTHLY_WEEKDAY_FORM,
                                      {IDC_MONTHLY_DAY_INTERVAL, IDC_DAY_OF_MONTH},
                                      {IDC_MONTHLY_WEEKDAY_INTERVAL, IDC_MONTHLY_WEEK, IDC_PERIOD_WEEKDAY}}) {}

void CMonthlyPage::FillCombos() {
    FillComboLines(*this, IDC_MONTHLY_WEEK, IDS_MONTHLY_WEEKS);
    FillComboLines(*this, IDC_PERIOD_WEEKDAY, IDS_MONTHLY_WEEKDAYS);
}

void CMonthlyPage::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Text(dx, IDC_DAY_OF_MONTH, day_);
    if (FirstForm()) plat::DDV_MinMaxInt(dx, day_, 1, 31);
    plat::DDX_Text(dx, IDC_MONTHLY_DAY_INTERVAL, dayInterval_);
    // Both intervals count months, from 1 to 12; only the one in the chosen form is checked.
    if (FirstForm()) plat::DDV_MinMaxInt(dx, dayInterval_, 1, 12);
    plat::DDX_Text(dx, IDC_MONTHLY_WEEKDAY_INTERVAL, weekdayInterval_);
    if (!FirstForm()) plat::DDV_MinMaxInt(dx, weekdayInterval_, 1, 12);
    // The week and weekday combo indexes are exchanged in either form, with no range check.
    plat::DDX_CBIndex(dx, IDC_MONTHLY_WEEK, week_);
    plat::DDX_CBIndex(dx, IDC_PERIOD_WEEKDAY, weekday_);
}

void CMonthlyPage::FillPattern(SchedulePattern& p) const {
    // Example: second form with week 2, weekday 3 and interval 4 gives dayOrWeekday 3,
    // everyNMonths 4 and weekOfMonth 2; weekOfMonth -1 marks the day form.
    p.dayOrWeekday = FirstForm() ? day_ : weekday_;
    p.everyNMonths = FirstForm() ? dayInterval_ : weekdayInterval_;
    p.weekOfMonth = FirstForm() ? -1 : week_;
}

CYearlyPage::CYearlyPage()
    : CTwoFormPage(IDD_YEARLY_PAGE, {IDC_YEARLY_DAY_FORM,
                                     IDC_YEARLY_WEEKDAY_FORM,
                                     {IDC_YEARLY_DAY_MONTH, IDC_DAY_OF_MONTH},
                                     {IDC_YEARLY_WEEKDAY_MONTH, IDC_YEARLY_WEEK, IDC_PERIOD_WEEKDAY}}) {}

void CYearlyPage::FillCombos() {
    FillComboLines(*this, IDC_YEARLY_DAY_MONTH, IDS_YEARLY_DAY_MONTHS);
    FillComboLines(*this, IDC_YEARLY_WEEKDAY_MONTH, IDS_YEARLY_WEEKDAY_MONTHS);
    FillComboLines(*this, IDC_YEARLY_WEEK, IDS_YEARLY_WEEKS);
    FillComboLines(*this, IDC_PERIOD_WEEKDAY, IDS_YEARLY_WEEKDAYS);
}

void CYearlyPage::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_CBIndex(dx, IDC_YEARLY_DAY_MONTH, dayMonth_);
    plat::DDX_Text(dx, IDC_DAY_OF_MONTH, day_);
    // Only the day is range-checked; the other yearly values are combo indexes.
    if (FirstForm()) plat::DDV_MinMaxInt(dx, day_, 1, 31);
    plat::DDX_CBIndex(dx, IDC_YEARLY_WEEK, week_);
    plat::DDX_CBIndex(dx, IDC_PERIOD_WEEKDAY, weekday_);
    plat::DDX_CBIndex(dx, IDC_YEARLY_WEEKDAY_MONTH, weekdayMonth_);
}

void CYearlyPage::FillPattern(SchedulePattern& p) const {
    p.dayOrWeekday = FirstForm() ? day_ : weekday_;
    // month is the index from whichever month combo the chosen form uses.
    p.month = FirstForm() ? dayMonth_ : weekdayMonth_;
    p.weekOfMonth = FirstForm() ? -1 : week_;
}
