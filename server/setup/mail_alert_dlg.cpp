/*
 * Binds the mail tab's enabled box, server and sender edits and recipient list to a CMailAlertJob.
 * FillFromJob puts the job into the member fields and the list, then UpdateData pushes the fields
 * to the controls. LoadFromJob first empties the list and the address edit, so a reload does not
 * add rows under the old ones. OnAdd and OnRemove change only the list; StoreToJob reads the
 * controls directly and cuts server and sender to what the job can store.
 */
#include "server/setup/mail_alert_dlg.h"

#include <vector>

#include "platform/base/text.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"

namespace {

// The job's limit cast once to int so it can be passed to DDV_MaxChars.
constexpr int kMaxText = static_cast<int>(CAlertJob::kMaxText);

// What the job can store of a text typed without a limit: its first 255 bytes, whole
// characters only.
std::string Stored(const std::string& text) { return text.substr(0, plat::Utf8PrefixLength(text, CAlertJob::kMaxText)); }

}  // namespace

CMailAlertDlg::CMailAlertDlg(plat::Wnd* parent)
    : CAlertTabDlg(IDD_MAIL_ALERT, parent, IDC_MAIL_ENABLE,
                   {IDC_MAIL_SERVER, IDC_MAIL_SENDER, IDC_MAIL_ADDRESS, IDC_MAIL_RECIPIENTS, IDC_MAIL_ADD,
                    IDC_MAIL_REMOVE}) {}

CMailAlertDlg::~CMailAlertDlg() = default;

void CMailAlertDlg::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Check(dx, IDC_MAIL_ENABLE, enabled_);
    plat::DDX_Text(dx, IDC_MAIL_SERVER, server_);
    plat::DDX_Text(dx, IDC_MAIL_SENDER, sender_);
}

bool CMailAlertDlg::OnInitDialog() {
    FillFromJob();
    return true;
}

void CMailAlertDlg::FillFromJob() {
    // Starts from cleared fields, so a missing or disabled job shows an unchecked, empty tab
    // instead of the previous camera's values.
    enabled_ = 0;
    server_.clear();
    sender_.clear();
    // Recipients are listed only for an enabled job; a disabled job shows none even if its
    // settings still hold some.
    if (job_ && job_->IsEnabled()) {
        const MailAlertSettings settings = job_->GetSettings();
        enabled_ = 1;
        server_ = settings.server;
        sender_ = settings.sender;
        for (const std::string& r : settings.recipients) AddItemString(IDC_MAIL_RECIPIENTS, r);
    }
    UpdateData(false);
    EnableControls();
}

void CMailAlertDlg::LoadFromJob() {
    ResetItems(IDC_MAIL_RECIPIENTS);
    SetDlgItemText(IDC_MAIL_ADDRESS, "");
    FillFromJob();
}

bool CMailAlertDlg::OnCommand(int id) {
    switch (id) {
        case IDC_MAIL_ADD: OnAdd(); return true;
        case IDC_MAIL_REMOVE: OnRemove(); return true;
        default: return CAlertTabDlg::OnCommand(id);
    }
}

void CMailAlertDlg::OnAdd() {
    const std::string address = GetDlgItemText(IDC_MAIL_ADDRESS);
    if (address.empty()) return;
    // A saving exchange lets DDV_MaxChars fail and report against the address edit; an empty
    // address has already returned before this.
    plat::DataExchange dx(*this, true);
    dx.SetLastControl(IDC_MAIL_ADDRESS);
    plat::DDV_MaxChars(dx, address, kMaxText);
    // The job keeps no more recipients than its blob may hold.
    if (dx.failed() || GetItemCount(IDC_MAIL_RECIPIENTS) >= static_cast<int>(CAlertJob::kMaxEntries)) return;
    AddItemString(IDC_MAIL_RECIPIENTS, address);
    SetDlgItemText(IDC_MAIL_ADDRESS, "");
    GotoDlgCtrl(IDC_MAIL_ADDRESS);
}

void CMailAlertDlg::OnRemove() {
    const int sel = GetCurSel(IDC_MAIL_RECIPIENTS);
    if (sel < 0) return;
    DeleteRow(IDC_MAIL_RECIPIENTS, sel);
    GotoDlgCtrl(IDC_MAIL_ADDRESS);
}

void CMailAlertDlg::StoreToJob() {
    if (!job_) return;
    const bool enabled = IsEnabledBoxSet();
    MailAlertSettings settings = job_->GetSettings();
    settings.recipients.clear();
    const std::string server = Stored(GetDlgItemText(IDC_MAIL_SERVER));
    const std::string sender = Stored(GetDlgItemText(IDC_MAIL_SENDER));
    const int count = GetItemCount(IDC_MAIL_RECIPIENTS);
    // Example: box set, two recipients and an empty sender fails this test, so the job is stored
    // disabled with no recipients, and its server and sender stay as the job had them, not as
    // typed.
    if (enabled && count > 0 && !server.empty() && !sender.empty()) {
        settings.server = server;
        settings.sender = sender;
        for (int i = 0; i < count; ++i) settings.recipients.push_back(GetItemText(IDC_MAIL_RECIPIENTS, i));
        // The settings are stored before enabling, so the job is never enabled while still holding
        // the old settings.
        job_->SetSettings(std::move(settings));
        job_->SetEnabled(true);
        return;
    }
    job_->SetEnabled(false);
    job_->SetSettings(std::move(settings));
}
