/*
 * Shared logic of the schedule property pages. Edit takes a cloned CScheduleTable, copies its week
 * of hours into hours_, and shows the day boxes and entry list. Entries are added from the
 * pickers, the day-of-month box, or a rule pending from CScheduleRuleDlg, and removed by selected
 * rows. mode_ is 0 for the period radio, 1 for day of month and 2 for rule, and SetModeControls
 * enables the controls to match. The day boxes write whole days into hours_, which derived pages
 * read through Hours() when they commit.
 */
#include "server/setup/schedule_page_base.h"

#include <climits>

#include "platform/base/systime.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/message_box.h"
#include "resources/ids/kova_server.h"
#include "server/setup/schedule_rows.h"
#include "server/setup/schedule_rule_dlg.h"

namespace {
constexpr int kPickers[] = {IDC_START_DATE, IDC_START_TIME, IDC_END_DATE, IDC_END_TIME};
}

CSchedulePageBase::CSchedulePageBase(uint32_t templateId, const Traits& traits)
    : PropertyPage(templateId), traits_(traits), value_(traits.initialValue) {}

CSchedulePageBase::~CSchedulePageBase() = default;

void CSchedulePageBase::DoDataExchange(plat::DataExchange& dx) {
    // value_ is the on/off check given to new entries. dayOfMonth_ must lie in 1 to 31 for the
    // exchange to succeed.
    plat::DDX_Check(dx, IDC_ENTRY_VALUE, value_);
    plat::DDX_Text(dx, IDC_DAY_OF_MONTH, dayOfMonth_);
    plat::DDV_MinMaxInt(dx, dayOfMonth_, 1, 31);
}

void CSchedulePageBase::SetButtonIcons() {
    plat::SetButtonIcon(*this, traits_.addId, IDI_ADD);
    plat::SetButtonIcon(*this, traits_.removeId, IDI_REMOVE);
}

void CSchedulePageBase::Edit(std::unique_ptr<CScheduleTable> schedule) {
    edited_ = std::move(schedule);
    // hours_ is indexed day*24+hour, so i = 50 reads day 2, hour 2.
    for (int i = 0; i < CScheduleTable::kHours; ++i) hours_[i] = edited_->GetHour(i / 24, i % 24);
    ShowDayBoxes();
    FillEntryList(*this, IDC_ENTRY_LIST, *edited_);
}

void CSchedulePageBase::SetModeControls() {
    // The pickers are enabled in modes 0 and 2, and the day-of-month controls in modes 1 and 2.
    EnableDlgItems(kPickers, mode_ != 1);
    EnableDlgItems({IDC_DAY_OF_MONTH, IDC_DAY_OF_MONTH_SPIN}, mode_ != 0);
    static constexpr int kRadios[] = {IDC_MODE_PERIOD, IDC_MODE_DAY, IDC_MODE_RULE};
    // Only the radio whose index equals mode_ is checked.
    for (int i = 0; i < 3; ++i) CheckDlgButton(kRadios[i], i == mode_);
}

void CSchedulePageBase::ShowDayBoxes() {
    for (int d = 0; d < 7; ++d) {
        int on = 0;
        // A box is checked when all 24 hours are on, cleared when none are, and indeterminate
        // otherwise.
        for (int h = 0; h < 24; ++h) on += hours_[d * 24 + h] != 0;
        plat::SetCheckState(*this, IDC_DAY_SUNDAY + d,
                            on == 24 ? plat::BST_CHECKED : on == 0 ? plat::BST_UNCHECKED : plat::BST_INDETERMINATE);
    }
}

bool CSchedulePageBase::OnCommand(int id) {
    if (id == IDC_MODE_PERIOD || id == IDC_MODE_DAY) {
        OnModeRadio(id == IDC_MODE_PERIOD ? 0 : 1);
    } else if (id == IDC_MODE_RULE) {
        OnRuleRadio();
    } else if (id == traits_.addId) {
        OnAddEntry();
    } else if (id == traits_.removeId) {
        OnRemoveEntry();
    } else if (id >= IDC_DAY_SUNDAY && id <= IDC_DAY_SATURDAY) {
        // The box ids are used as consecutive from Sunday, which gives weekday 0 to 6.
        OnDayBox(id - IDC_DAY_SUNDAY);
    } else {
        return PropertyPage::OnCommand(id);
    }
    return true;
}

void CSchedulePageBase::OnModeRadio(int mode) {
    EnableDlgItem(traits_.addId, true);
    mode_ = mode;
    SetModeControls();
}

void CSchedulePageBase::OnRuleRadio() {
    // Choosing rule mode disables Add until the dialog returns a pattern. A cancelled or empty
    // dialog leaves Add disabled, and a new pattern replaces any pending one.
    EnableDlgItem(traits_.addId, false);
    mode_ = 2;
    SetModeControls();
    CScheduleRuleDlg dlg(this);
    if (dlg.DoModal() != plat::IDOK) return;
    std::unique_ptr<SchedulePattern> pattern = dlg.TakeResult();
    if (!pattern) return;
    EnableDlgItem(traits_.addId, true);
    pendingType_ = dlg.PatternType();
    pending_ = std::move(pattern);
}

void CSchedulePageBase::Refuse() {
    plat::MessageBoxById(this, IDS_ENTRY_REFUSED, IDS_ENTRY_REFUSED_CAPTION, plat::MB_OK | plat::MB_ICONSTOP);
}

bool CSchedulePageBase::PeriodFromPickers(int64_t& start, int64_t& end) {
    auto moment = [this](int dateId, int timeId) {
        // The date comes from the date picker and the time of day from the time picker, joined
        // into one local time.
        plat::SYSTEMTIME d = plat::GetDateTime(*this, dateId), t = plat::GetDateTime(*this, timeId);
        return plat::MakeLocalTime(d.wYear, d.wMonth, d.wDay, t.wHour, t.wMinute, t.wSecond);
    };
    start = moment(IDC_START_DATE, IDC_START_TIME);
    end = moment(IDC_END_DATE, IDC_END_TIME);
    // The schedule keeps 32-bit times from 1970: a moment outside them, or a date the
    // calendar does not have, would be stored as some other moment.
    auto valid = [](int64_t t) { return t >= 0 && t <= INT32_MAX; };
    if (valid(start) && valid(end)) return true;
    Refuse();
    return false;
}

void CSchedulePageBase::OnAddEntry() {
    if (!edited_ || !UpdateData(true)) return;
    auto entry = std::make_unique<ScheduleEntry>();
    entry->kind = mode_;
    entry->value = value_;
    if (mode_ == ScheduleEntry::kDated) {
        if (!PeriodFromPickers(entry->start, entry->end)) return;
        // A period that ends at or before its start is dropped without a message.
        if (entry->start >= entry->end) return;
        // A period is refused when either end falls inside an existing dated entry.
        if (edited_->IsInDatedEntry(entry->start) || edited_->IsInDatedEntry(entry->end)) {
            Refuse();
            return;
        }
    } else if (mode_ == ScheduleEntry::kDayOfMonth) {
        if (edited_->HasDayOfMonthEntry(dayOfMonth_)) {
            Refuse();
            return;
        }
        // The list reads only the day of the month from start, so the year, month and time here
        // are fixed; end is set to the current time.
        entry->start = plat::MakeLocalTime(1999, 1, dayOfMonth_, 1, 1, 1);
        entry->end = plat::TimeNow();
    } else {
        // Rule mode needs a pending pattern. Adding moves the pattern into the entry, so Add stays
        // disabled until another rule is chosen.
        if (!pending_) return;
        entry->start = entry->end = plat::TimeNow();
        entry->patternType = pendingType_;
        entry->pattern = std::move(pending_);
        EnableDlgItem(traits_.addId, false);
    }
    // The row is added before the table takes the entry. Its data points at the entry, which the
    // move into the table keeps at the same address. A failed insert returns before the table
    // changes.
    if (!AppendEntryRow(*this, IDC_ENTRY_LIST, *entry)) return;
    edited_->AddEntry(std::move(entry));
    // With the flag set, an added on entry clears every hour and every box.
    if (value_ == 1 && traits_.onEntryClearsHours) {
        for (int& h : hours_) h = 0;
        ShowDayBoxes();
    }
    UpdateData(false);
}

void CSchedulePageBase::OnRemoveEntry() {
    if (!edited_) return;
    std::vector<int> rows = plat::GetSelectedRows(*this, IDC_ENTRY_LIST);
    // Rows are removed from the highest index down, so the lower indexes stay valid. Each entry
    // leaves the table only after its row is gone.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        auto* entry = static_cast<const ScheduleEntry*>(plat::GetRowData(*this, IDC_ENTRY_LIST, *it));
        DeleteRow(IDC_ENTRY_LIST, *it);
        edited_->RemoveEntry(entry);
    }
}

void CSchedulePageBase::OnDayBox(int weekday) {
    const int id = IDC_DAY_SUNDAY + weekday;
    int state = plat::GetCheckState(*this, id);
    // A box that changed itself shows its new state; a manual box still shows the old one.
    // A three-state box steps from checked to indeterminate: read as cleared, or a ticked
    // day could never be switched off.
    bool off = traits_.boxesToggleThemselves ? state != plat::BST_CHECKED : state != plat::BST_UNCHECKED;
    for (int h = 0; h < 24; ++h) hours_[weekday * 24 + h] = off ? 0 : 1;
    // The box is set to a two-state value, so it never stays indeterminate after a click.
    plat::SetCheckState(*this, id, off ? plat::BST_UNCHECKED : plat::BST_CHECKED);
}
