/*
 * Lays four period pages over one frame and shows the page whose radio is checked, mapping radio
 * ids to pattern types through kTypeOffset. The all-day radios enable or disable the two time
 * pickers. OnOK checks the dialog and the shown page, builds a SchedulePattern from the common
 * fields, lets that page add its own, stores it in result_ and closes. OnInitDialog clears
 * result_, so any other way out leaves no pattern.
 */
#include "server/setup/schedule_rule_dlg.h"

#include "platform/base/systime.h"
#include "platform/ui/common_controls.h"
#include "resources/ids/kova_server.h"

namespace {
// The pattern type is the period radio's id less this.
constexpr int kTypeOffset = IDC_RULE_DAILY - SchedulePattern::kDaily;
}

CScheduleRuleDlg::CScheduleRuleDlg(plat::Wnd* parent) : Dialog(IDD_SCHEDULE_RULE, parent) {}

CScheduleRuleDlg::~CScheduleRuleDlg() {
    // The pages are children of this dialog's window and end before it.
    for (CPeriodPage* p : pages_) p->DestroyWindow();
}

// Gives nullptr for any type outside the four pages; pages_ runs daily, weekly, monthly, yearly,
// so kDaily + 2 gives monthly_.
CPeriodPage* CScheduleRuleDlg::Page(int patternType) {
    int i = patternType - SchedulePattern::kDaily;
    return i >= 0 && i < 4 ? pages_[i] : nullptr;
}

// Each page is created at the frame's top-left corner and hidden; ShowPage then reveals only the
// daily one.
bool CScheduleRuleDlg::OnInitDialog() {
    plat::Rect frame = GetDlgItemRect(IDC_RULE_PAGE_FRAME);
    for (CPeriodPage* p : pages_) {
        p->CreateChild(this, {frame.left, frame.top});
        p->ShowWindow(plat::SW_HIDE);
    }
    result_.reset();
    ShowPage(IDC_RULE_DAILY);
    SetAllDay(true);
    // Both pickers open on one moment: each taking the clock itself could straddle a second.
    const plat::SYSTEMTIME now = plat::GetLocalTime();
    for (int id : {IDC_START_TIME, IDC_END_TIME}) {
        plat::SetDateTimeFormat(*this, id, "HH:mm:ss");
        plat::SetDateTime(*this, id, now);
    }
    return true;
}

void CScheduleRuleDlg::ShowPage(int radioId) {
    // The period radios must be consecutive ids in pages_ order: IDC_RULE_DAILY gives kDaily, the
    // next radio kDaily + 1, and so on.
    patternType_ = radioId - kTypeOffset;
    plat::Rect frame = GetDlgItemRect(IDC_RULE_PAGE_FRAME);
    for (CPeriodPage* p : pages_) {
        if (p == Page(patternType_)) {
            plat::Rect r = p->GetWindowRect();
            // The shown page keeps its own size but is put back at the frame's corner.
            p->MoveWindow({frame.left, frame.top, frame.left + r.Width(), frame.top + r.Height()});
            p->ShowWindow(plat::SW_SHOW);
        } else {
            p->ShowWindow(plat::SW_HIDE);
        }
    }
    CheckRadioButton(IDC_RULE_DAILY, IDC_RULE_YEARLY, radioId);
}

void CScheduleRuleDlg::SetAllDay(bool allDay) {
    allDay_ = allDay ? 1 : 0;
    CheckRadioButton(IDC_RULE_ALL_DAY, IDC_RULE_TIME_RANGE, allDay ? IDC_RULE_ALL_DAY : IDC_RULE_TIME_RANGE);
    EnableDlgItems({IDC_START_TIME, IDC_END_TIME}, !allDay);
}

bool CScheduleRuleDlg::OnCommand(int id) {
    if (id >= IDC_RULE_DAILY && id <= IDC_RULE_YEARLY) {
        ShowPage(id);
    } else if (id == IDC_RULE_ALL_DAY || id == IDC_RULE_TIME_RANGE) {
        SetAllDay(id == IDC_RULE_ALL_DAY);
    } else {
        return Dialog::OnCommand(id);
    }
    return true;
}

// A failed exchange or a missing page returns without closing the dialog, and result_ stays empty.
void CScheduleRuleDlg::OnOK() {
    CPeriodPage* page = Page(patternType_);
    if (!UpdateData(true) || !page || !page->UpdateData(true)) return;
    auto pattern = std::make_unique<SchedulePattern>();
    pattern->type = patternType_;
    pattern->allDay = allDay_;
    // Both times are read even for an all-day rule; the pickers hold the values set at start when
    // disabled.
    auto moment = [this](int id) { return plat::SystemTimeToTime(plat::GetDateTime(*this, id)); };
    pattern->windowStart = moment(IDC_START_TIME);
    pattern->windowEnd = moment(IDC_END_TIME);
    page->FillPattern(*pattern);
    result_ = std::move(pattern);
    EndDialog(plat::IDOK);
}
