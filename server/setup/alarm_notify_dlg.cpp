/*
 * Edits the alarm notification job: the hosts are kept in copy_ and each list row's data points at
 * its entry there. FillFromJob reads a clone of the job into copy_ and the list. OnAdd and
 * OnDelete keep copy_ and the rows in step. StoreToJob rebuilds the settings from the row pointers
 * in list order. The row pointers point into copy_, so its entries must keep their addresses while
 * the list shows them.
 */
#include "server/setup/alarm_notify_dlg.h"

#include <vector>

#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"

// Hands CAlertTabDlg the enable box and the controls tied to it.
CAlarmNotifyDlg::CAlarmNotifyDlg(plat::Wnd* parent)
    : CAlertTabDlg(IDD_ALARM_NOTIFY, parent, IDC_NOTIFY_ENABLE,
                   {IDC_NOTIFY_HOST, IDC_NOTIFY_ATTEMPTS, IDC_NOTIFY_ATTEMPTS_SPIN, IDC_NOTIFY_HOSTS, IDC_NOTIFY_ADD,
                    IDC_NOTIFY_DELETE, IDC_NOTIFY_UP, IDC_NOTIFY_DOWN}) {}

CAlarmNotifyDlg::~CAlarmNotifyDlg() = default;

void CAlarmNotifyDlg::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Check(dx, IDC_NOTIFY_ENABLE, enabled_);
    plat::DDX_Text(dx, IDC_NOTIFY_HOST, host_);
    plat::DDV_MaxChars(dx, host_, static_cast<int>(CAlertJob::kMaxText));
    plat::DDX_Text(dx, IDC_NOTIFY_ATTEMPTS, attempts_);
    plat::DDV_MinMaxInt(dx, attempts_, 0, static_cast<int>(CAlarmNotifyJob::kMaxAttempts));
}

bool CAlarmNotifyDlg::OnInitDialog() {
    plat::SetSpinRange(*this, IDC_NOTIFY_ATTEMPTS_SPIN, 0, static_cast<int>(CAlarmNotifyJob::kMaxAttempts));
    plat::SetButtonIcon(*this, IDC_NOTIFY_ADD, IDI_ADD);
    plat::SetButtonIcon(*this, IDC_NOTIFY_DELETE, IDI_REMOVE);
    plat::SetButtonIcon(*this, IDC_NOTIFY_UP, IDI_MOVE_UP);
    plat::SetButtonIcon(*this, IDC_NOTIFY_DOWN, IDI_MOVE_DOWN);
    FillFromJob();
    return true;
}

void CAlarmNotifyDlg::FillFromJob() {
    // Only copy_ is emptied here and not the list rows; LoadFromJob resets the rows first, and at
    // OnInitDialog the list is new.
    copy_.clear();
    enabled_ = 0;
    if (job_) {
        // Reads from a clone, so the job itself is left alone until StoreToJob.
        const std::unique_ptr<CAlarmNotifyJob> clone = job_->Clone();
        enabled_ = clone->IsEnabled() ? 1 : 0;
        // A disabled job shows an empty host list.
        if (enabled_)
            for (const NoticeHost& h : clone->GetSettings().hosts) copy_.push_back(h);
    }
    for (NoticeHost& h : copy_) SetRowData(*this, IDC_NOTIFY_HOSTS, AddItemString(IDC_NOTIFY_HOSTS, h.host), &h);
    // Puts enabled_, host_ and attempts_ into their controls.
    UpdateData(false);
    EnableControls();
}

void CAlarmNotifyDlg::LoadFromJob() {
    ResetItems(IDC_NOTIFY_HOSTS);
    host_.clear();
    attempts_ = 0;
    FillFromJob();
}

bool CAlarmNotifyDlg::OnCommand(int id) {
    switch (id) {
        case IDC_NOTIFY_ADD: OnAdd(); return true;
        case IDC_NOTIFY_DELETE: OnDelete(); return true;
        case IDC_NOTIFY_UP: MoveSelectedRow(IDC_NOTIFY_HOSTS, -1); return true;
        case IDC_NOTIFY_DOWN: MoveSelectedRow(IDC_NOTIFY_HOSTS, 1); return true;
        default: return CAlertTabDlg::OnCommand(id);
    }
}

void CAlarmNotifyDlg::OnAdd() {
    // A failed validation, such as an attempts value above kMaxAttempts, adds nothing.
    if (!UpdateData(true) || host_.empty()) return;
    // The job keeps no more hosts than its blob may hold.
    if (copy_.size() >= CAlertJob::kMaxEntries) return;
    // Duplicates are matched by exact string comparison.
    for (const NoticeHost& h : copy_)
        if (h.host == host_) return;
    // Each host keeps the attempts value that was in the field when it was added.
    copy_.push_back({host_, static_cast<uint32_t>(attempts_)});
    SetRowData(*this, IDC_NOTIFY_HOSTS, AddItemString(IDC_NOTIFY_HOSTS, host_), &copy_.back());
}

void CAlarmNotifyDlg::OnDelete() {
    // The row is removed before its copy_ entry, so no row is left pointing at a freed entry.
    const void* entry = DeleteSelectedRow(IDC_NOTIFY_HOSTS);
    if (entry) copy_.remove_if([entry](const NoticeHost& h) { return &h == entry; });
}

void CAlarmNotifyDlg::StoreToJob() {
    if (!job_) return;
    // The box alone: a half-typed host or attempts value is no reason to refuse the page.
    const bool enabled = IsEnabledBoxSet();
    AlarmNotifySettings settings;
    const int count = GetItemCount(IDC_NOTIFY_HOSTS);
    // Rows are read in list order, so up and down moves change the stored order; with the box
    // clear no host is taken.
    for (int i = 0; enabled && i < count; ++i)
        if (const auto* h = static_cast<const NoticeHost*>(plat::GetRowData(*this, IDC_NOTIFY_HOSTS, i)))
            settings.hosts.push_back(*h);
    // A checked box with an empty list still stores the job disabled, with cleared settings.
    if (settings.hosts.empty()) {
        job_->SetEnabled(false);
        job_->SetSettings({});
        return;
    }
    job_->SetSettings(std::move(settings));
    job_->SetEnabled(true);
}
