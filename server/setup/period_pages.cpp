#include "server/setup/period_pages.h"

#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/setup/setup_helpers.h"

// Only the chosen form's fields are checked: the other form's are disabled and not used.

CDailyPage::CDailyPage() : CPeriodPage(IDD_DAILY_PAGE) {}

bool CDailyPage::OnInitDialog() {
    UpdateData(false);
    ShowForm();
    return true;
}

void CDailyPage::ShowForm() {
    CheckRadioButton(IDC_DAILY_EVERY_N, IDC_DAILY_WEEKDAYS, form_ == 0 ? IDC_DAILY_EVERY_N : IDC_DAILY_WEEKDAYS);
    EnableDlgItem(IDC_DAY_OF_MONTH, form_ == 0);
}

bool CDailyPage::OnCommand(int id) {
    if (id != IDC_DAILY_EVERY_N && id != IDC_DAILY_WEEKDAYS) return CPeriodPage::OnCommand(id);
    form_ = id == IDC_DAILY_EVERY_N ? 0 : 1;
    ShowForm();
    return true;
}

void CDailyPage::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Text(dx, IDC_DAY_OF_MONTH, everyN_);
    if (form_ == 0) plat::DDV_MinMaxInt(dx, everyN_, 1, 31);
}

void CDailyPage::FillPattern(SchedulePattern& p) const { p.everyNDays = form_ == 0 ? everyN_ : 0; }

CWeeklyPage::CWeeklyPage() : CPeriodPage(IDD_WEEKLY_PAGE) {}

void CWeeklyPage::DoDataExchange(plat::DataExchange& dx) {
    for (int d = 0; d < 7; ++d) plat::DDX_Check(dx, IDC_DAY_SUNDAY + d, days_[d]);
}

void CWeeklyPage::FillPattern(SchedulePattern& p) const {
    for (int d = 0; d < 7; ++d) p.weekdays[d] = days_[d] ? 1 : 0;
}

CMonthlyPage::CMonthlyPage() : CPeriodPage(IDD_MONTHLY_PAGE) {}

bool CMonthlyPage::OnInitDialog() {
    FillComboLines(*this, IDC_MONTHLY_WEEK, IDS_MONTHLY_WEEKS);
    FillComboLines(*this, IDC_PERIOD_WEEKDAY, IDS_MONTHLY_WEEKDAYS);
    UpdateData(false);
    ShowForm();
    return true;
}

void CMonthlyPage::ShowForm() {
    CheckRadioButton(IDC_MONTHLY_DAY_FORM, IDC_MONTHLY_WEEKDAY_FORM,
                     form_ == 0 ? IDC_MONTHLY_DAY_FORM : IDC_MONTHLY_WEEKDAY_FORM);
    for (int id : {IDC_MONTHLY_DAY_INTERVAL, IDC_DAY_OF_MONTH}) EnableDlgItem(id, form_ == 0);
    for (int id : {IDC_MONTHLY_WEEKDAY_INTERVAL, IDC_MONTHLY_WEEK, IDC_PERIOD_WEEKDAY}) EnableDlgItem(id, form_ == 1);
}

bool CMonthlyPage::OnCommand(int id) {
    if (id != IDC_MONTHLY_DAY_FORM && id != IDC_MONTHLY_WEEKDAY_FORM) return CPeriodPage::OnCommand(id);
    form_ = id == IDC_MONTHLY_DAY_FORM ? 0 : 1;
    ShowForm();
    return true;
}

void CMonthlyPage::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Text(dx, IDC_DAY_OF_MONTH, day_);
    if (form_ == 0) plat::DDV_MinMaxInt(dx, day_, 1, 31);
    plat::DDX_Text(dx, IDC_MONTHLY_DAY_INTERVAL, dayInterval_);
    if (form_ == 0) plat::DDV_MinMaxInt(dx, dayInterval_, 1, 12);
    plat::DDX_Text(dx, IDC_MONTHLY_WEEKDAY_INTERVAL, weekdayInterval_);
    if (form_ == 1) plat::DDV_MinMaxInt(dx, weekdayInterval_, 1, 12);
    plat::DDX_CBIndex(dx, IDC_MONTHLY_WEEK, week_);
    plat::DDX_CBIndex(dx, IDC_PERIOD_WEEKDAY, weekday_);
}

void CMonthlyPage::FillPattern(SchedulePattern& p) const {
    if (form_ == 0) {
        p.dayOrWeekday = day_;
        p.everyNMonths = dayInterval_;
        p.weekOfMonth = -1;
    } else {
        p.dayOrWeekday = weekday_;
        p.everyNMonths = weekdayInterval_;
        p.weekOfMonth = week_;
    }
}

CYearlyPage::CYearlyPage() : CPeriodPage(IDD_YEARLY_PAGE) {}

bool CYearlyPage::OnInitDialog() {
    FillComboLines(*this, IDC_YEARLY_DAY_MONTH, IDS_YEARLY_DAY_MONTHS);
    FillComboLines(*this, IDC_YEARLY_WEEKDAY_MONTH, IDS_YEARLY_WEEKDAY_MONTHS);
    FillComboLines(*this, IDC_YEARLY_WEEK, IDS_YEARLY_WEEKS);
    FillComboLines(*this, IDC_PERIOD_WEEKDAY, IDS_YEARLY_WEEKDAYS);
    UpdateData(false);
    ShowForm();
    return true;
}

void CYearlyPage::ShowForm() {
    CheckRadioButton(IDC_MODE_PERIOD, IDC_MODE_DAY, form_ == 0 ? IDC_MODE_PERIOD : IDC_MODE_DAY);
    for (int id : {IDC_YEARLY_DAY_MONTH, IDC_DAY_OF_MONTH}) EnableDlgItem(id, form_ == 0);
    for (int id : {IDC_YEARLY_WEEKDAY_MONTH, IDC_YEARLY_WEEK, IDC_PERIOD_WEEKDAY}) EnableDlgItem(id, form_ == 1);
}

bool CYearlyPage::OnCommand(int id) {
    if (id != IDC_MODE_PERIOD && id != IDC_MODE_DAY) return CPeriodPage::OnCommand(id);
    form_ = id == IDC_MODE_PERIOD ? 0 : 1;
    ShowForm();
    return true;
}

void CYearlyPage::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_CBIndex(dx, IDC_YEARLY_DAY_MONTH, dayMonth_);
    plat::DDX_Text(dx, IDC_DAY_OF_MONTH, day_);
    if (form_ == 0) plat::DDV_MinMaxInt(dx, day_, 1, 31);
    plat::DDX_CBIndex(dx, IDC_YEARLY_WEEK, week_);
    plat::DDX_CBIndex(dx, IDC_PERIOD_WEEKDAY, weekday_);
    plat::DDX_CBIndex(dx, IDC_YEARLY_WEEKDAY_MONTH, weekdayMonth_);
}

void CYearlyPage::FillPattern(SchedulePattern& p) const {
    if (form_ == 0) {
        p.dayOrWeekday = day_;
        p.month = dayMonth_;
        p.weekOfMonth = -1;
    } else {
        p.dayOrWeekday = weekday_;
        p.month = weekdayMonth_;
        p.weekOfMonth = week_;
    }
}
