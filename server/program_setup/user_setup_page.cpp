/*
 * Edits remote access: the accounts, the channels offered to web viewers, the server and
 * modem-answer switches, the IP announcement mail and the public address. Opening the page stops
 * the viewing servers and closes the modem unless they carry a connection or a call. OK then
 * restarts them from the new switches, and Cancel restarts them from the stored ones. Accounts are
 * edited in accounts_, whose order matches the list rows, and OK writes that copy wholesale into
 * the core's user list. Every method does nothing without both a core and services.
 */
#include "server/program_setup/user_setup_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/core/dvr_core.h"
#include "server/channels/channel_count.h"
#include "server/setup/checked_format.h"
#include "server/setup/setup_helpers.h"
#include "server/setup/user_edit_dlg.h"
#include "server/program_setup/user_services.h"

namespace {

// Fields enabled only while the announcement check is ticked.
constexpr int kAnnounceFields[] = {IDC_USER_SMTP,         IDC_USER_MAIL_ADDRESS,     IDC_USER_MAILBOX_USER,
                                   IDC_USER_MAILBOX_PASSWORD, IDC_USER_MAILBOX_SERVER, IDC_USER_INTERVAL};

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

// "a.b.c.d" as the address control's value; a missing part counts 0.
uint32_t ParseDotted(const std::string& text) {
    uint32_t address = 0;
    size_t begin = 0;
    for (int part = 0; part < 4; ++part) {
        long value = 0;
        if (begin <= text.size()) {
            const size_t dot = text.find('.', begin);
            value = std::strtol(text.substr(begin, dot - begin).c_str(), nullptr, 10);
            // Moving begin past the end marks the text as used up, so the remaining parts stay 0.
            begin = dot == std::string::npos ? text.size() + 1 : dot + 1;
        }
        address = (address << 8) | static_cast<uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
    return address;
}

std::string Dotted(uint32_t a) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return text;
}

}  // namespace

CUserSetupPage::CUserSetupPage() : plat::PropertyPage(IDD_USER_SETUP_PAGE) {}

bool CUserSetupPage::OnInitDialog() {
    // Without a core or services the controls keep their template state and no service is stopped.
    if (!core_ || !services_) return true;
    CDvrCore& c = *core_;
    SetDlgItemText(IDC_CHANNEL_COUNT, FormatChecked(plat::LoadResString(IDS_CHANNEL_COUNT), {g_nChannels}, "%d cameras"));
    // Each channel line starts ticked when its web-view flag is set in the core.
    FillChannelCheckList(*this, IDC_CAMERA_LIST, c.GetDvrSystem(), [&c](int ch) { return c.m_bWebCamera[ch] != 0; });

    ResetItems(IDC_USER_MODEM);
    for (const std::string& name : services_->ModemNames()) AddItemString(IDC_USER_MODEM, name);
    const bool modems = GetItemCount(IDC_USER_MODEM) > 0;
    // With no modem listed, the answer switch is disabled and, below, shown off whatever is
    // stored.
    if (modems)
        SetCurSel(IDC_USER_MODEM, 0);
    else
        EnableDlgItem(IDC_USER_MODEM_ANSWER, false);
    servers_ = c.m_bRemoteControl;
    modemAnswer_ = modems ? c.m_bModemControl.load() : 0;
    if (modemAnswer_) {
        // The stored name is matched as a prefix; when nothing matches, the first modem stays
        // selected.
        const int found = FindItemPrefix(*this, IDC_USER_MODEM, c.m_strModemName);
        if (found >= 0) SetCurSel(IDC_USER_MODEM, found);
    }
    // A call or a connection in progress keeps its service, and its switch cannot change.
    if (modemAnswer_ && services_->ModemCarriesCall())
        EnableDlgItem(IDC_USER_MODEM_ANSWER, false);
    else
        services_->CloseModem();
    // Servers with no live connection are stopped while the page is open, and OK or Cancel starts
    // them again.
    if (servers_ && services_->RemoteHasConnections())
        EnableDlgItem(IDC_USER_SERVERS, false);
    else
        services_->StopRemote();

    announce_ = c.m_bIpAnnounce;
    // Stored mail settings load only when the announcement is on. Otherwise the three server
    // fields are blanked, while the user, password and interval keep their current values.
    if (announce_) {
        const CDvrCore::IpAnnounceSettings s = c.GetIpAnnounceSettings();
        mailboxServer_ = s.mailboxServer;
        smtpServer_ = s.smtpServer;
        mailAddress_ = s.mailAddress;
        mailboxUser_ = s.mailboxUser;
        mailboxPassword_ = s.mailboxPassword;
        interval_ = s.interval;
    } else {
        mailboxServer_.clear();
        smtpServer_.clear();
        mailAddress_.clear();
    }
    // A fixed address shows the stored public one; automatic shows the PC's own address in a
    // disabled control.
    fixedAddress_ = c.m_bPublicAddress ? 1 : 0;
    CheckRadioButton(IDC_USER_FIXED_ADDRESS, IDC_USER_AUTO_ADDRESS,
                     fixedAddress_ ? IDC_USER_FIXED_ADDRESS : IDC_USER_AUTO_ADDRESS);
    EnableDlgItem(IDC_USER_ADDRESS, fixedAddress_ != 0);
    const std::string address = fixedAddress_ ? c.m_strPublicAddress : services_->OwnAddress();
    plat::SetIpAddress(*this, IDC_USER_ADDRESS, ParseDotted(address));
    UpdateData(false);
    // The modem list and the announcement fields follow the switches just loaded.
    EnableDlgItem(IDC_USER_MODEM, modemAnswer_ != 0);
    EnableDlgItems(kAnnounceFields, announce_ != 0);

    const uint32_t titles[] = {IDS_COLUMN_USER, IDS_COLUMN_REMOTE_VIEW, IDS_COLUMN_REMOTE_SETTING};
    int widths[3];
    // Each column starts at one and a half times its title's width; for example, a 60-pixel title
    // gives 90.
    for (int i = 0; i < 3; ++i) widths[i] = plat::ListTextWidth(*this, IDC_USER_LIST, plat::LoadResString(titles[i])) * 3 / 2;
    // The account names take the room the two right columns leave.
    widths[0] = std::max(widths[0], plat::ListClientWidth(*this, IDC_USER_LIST) - widths[1] - widths[2]);
    for (int i = 0; i < 3; ++i) InsertColumn(IDC_USER_LIST, i, plat::LoadResString(titles[i]), widths[i]);
    // The core's list changes only on OK.
    accounts_ = c.GetUserList().Accounts();
    for (size_t i = 0; i < accounts_.size(); ++i) {
        InsertRow(IDC_USER_LIST, static_cast<int>(i), accounts_[i].name);
        ShowAccount(static_cast<int>(i), accounts_[i]);
    }
    UpdatePreview();
    return true;
}

void CUserSetupPage::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Check(dx, IDC_USER_SERVERS, servers_);
    plat::DDX_Check(dx, IDC_USER_MODEM_ANSWER, modemAnswer_);
    plat::DDX_Check(dx, IDC_USER_ANNOUNCE, announce_);
    plat::DDX_Text(dx, IDC_USER_MAILBOX_SERVER, mailboxServer_);
    plat::DDX_Text(dx, IDC_USER_SMTP, smtpServer_);
    plat::DDX_Text(dx, IDC_USER_MAIL_ADDRESS, mailAddress_);
    plat::DDX_Text(dx, IDC_USER_MAILBOX_USER, mailboxUser_);
    plat::DDX_Text(dx, IDC_USER_MAILBOX_PASSWORD, mailboxPassword_);
    plat::DDX_Text(dx, IDC_USER_INTERVAL, interval_);
    // An interval outside kMinInterval..kMaxInterval makes UpdateData(true) fail even with the
    // announcement off, so OnOK writes nothing.
    plat::DDV_MinMaxInt(dx, interval_, kMinInterval, kMaxInterval);
}

void CUserSetupPage::ShowAccount(int row, const UserAccount& account) {
    // Column 1 shows the remote-view flag and column 2 the remote-setup flag, each as Yes or No.
    SetCellText(IDC_USER_LIST, row, 1, YesNo(account.flags & UserAccount::kRemoteView));
    SetCellText(IDC_USER_LIST, row, 2, YesNo(account.flags & UserAccount::kRemoteSetup));
}

void CUserSetupPage::AddAccount() {
    CUserEditDlg dlg(this);
    // Every existing name is handed to the dialog as taken.
    for (const UserAccount& a : accounts_) dlg.m_takenNames.push_back(a.name);
    if (dlg.DoModal() != plat::IDOK) return;
    // The new account goes at the end of both accounts_ and the list, so row and index stay equal.
    accounts_.push_back(UserAccount{dlg.m_strName, dlg.m_strPassword, dlg.m_nFlags, {}});
    const int row = InsertRow(IDC_USER_LIST, static_cast<int>(accounts_.size()) - 1, dlg.m_strName);
    ShowAccount(row, accounts_.back());
}

void CUserSetupPage::EditAccount() {
    const std::vector<int> rows = plat::GetSelectedRows(*this, IDC_USER_LIST);
    // Only the first selected row is edited, and a row beyond accounts_ is ignored.
    if (rows.empty() || rows[0] >= static_cast<int>(accounts_.size())) return;
    UserAccount& account = accounts_[rows[0]];
    CUserEditDlg dlg(this);
    dlg.m_strName = account.name;
    dlg.m_strPassword = account.password;
    dlg.m_nFlags = account.flags;
    dlg.m_bEditMode = 1;
    if (dlg.DoModal() != plat::IDOK) return;
    account.password = dlg.m_strPassword;
    // Once the dialog returns a password, the account's unreadable stored password is dropped.
    account.unreadablePassword.clear();
    account.flags = dlg.m_nFlags;
    ShowAccount(rows[0], account);
}

void CUserSetupPage::DeleteAccount() {
    const std::vector<int> rows = plat::GetSelectedRows(*this, IDC_USER_LIST);
    if (rows.empty() || rows[0] >= static_cast<int>(accounts_.size())) return;
    // The row and the account are removed together so that rows keep matching accounts_ indexes.
    DeleteRow(IDC_USER_LIST, rows[0]);
    accounts_.erase(accounts_.begin() + rows[0]);
}

void CUserSetupPage::EnableAddressControls(bool fixed) {
    fixedAddress_ = fixed ? 1 : 0;
    EnableDlgItem(IDC_USER_ADDRESS, fixed);
    // Choosing the fixed address unticks and disables the announcement. Choosing automatic
    // re-enables only the check, and its fields stay disabled until it is ticked.
    if (fixed) {
        // The mail announces the PC's own address: with a fixed one there is nothing to announce.
        CheckDlgButton(IDC_USER_ANNOUNCE, 0);
        EnableDlgItems(kAnnounceFields, false);
    }
    EnableDlgItem(IDC_USER_ANNOUNCE, !fixed);
}

bool CUserSetupPage::OnCommand(int id) {
    switch (id) {
        case IDC_USER_ADD: AddAccount(); return true;
        case IDC_USER_DELETE: DeleteAccount(); return true;
        case IDC_USER_EDIT: EditAccount(); return true;
        case IDC_USER_WEB_TICK_ALL: SetAllChecks(*this, IDC_CAMERA_LIST, true); return true;
        case IDC_USER_WEB_CLEAR_ALL: SetAllChecks(*this, IDC_CAMERA_LIST, false); return true;
        case IDC_USER_MODEM_ANSWER: EnableDlgItem(IDC_USER_MODEM, IsDlgButtonChecked(id) != 0); return true;
        case IDC_USER_ANNOUNCE: EnableDlgItems(kAnnounceFields, IsDlgButtonChecked(id) != 0); return true;
        case IDC_USER_AUTO_ADDRESS: EnableAddressControls(false); return true;
        case IDC_USER_FIXED_ADDRESS: EnableAddressControls(true); return true;
        default: return plat::PropertyPage::OnCommand(id);
    }
}

void CUserSetupPage::OnSelChange(int id) {
    // Moving the selection in the channel list refreshes the preview.
    if (id == IDC_CAMERA_LIST) UpdatePreview();
}

void CUserSetupPage::UpdatePreview() {
    const int line = GetCurSel(IDC_CAMERA_LIST);
    // With no selection or no camera on that channel, the previous frame stays and is redrawn.
    const CCamera* camera = core_ && line >= 0 ? core_->GetDvrSystem().GetCamera(ChannelOfLine(line)) : nullptr;
    if (camera) frame_ = CopyCameraFrame(*camera);
    InvalidateRect(GetDlgItemRect(IDC_CAMERA_PICTURE));
}

void CUserSetupPage::OnPaint(plat::Dc& dc) { DrawFramePreview(dc, *this, IDC_CAMERA_PICTURE, frame_); }

void CUserSetupPage::OnOK() {
    if (!core_ || !services_ || !UpdateData(true)) return;
    CDvrCore& c = *core_;
    CUserList& users = c.GetUserList();
    // The core's list is rebuilt from accounts_ in page order and saved at once.
    users.RemoveAll();
    for (const UserAccount& a : accounts_) users.AddAccount(a);
    c.SaveUsers();

    plat::Profile& profile = c.GetProfile();
    // Each channel line writes both its profile key and the core's flag; for example, the line for
    // channel 3 writes WebCamera3.
    for (int line = 0; line < ChannelListLines(); ++line) {
        const int channel = ChannelOfLine(line);
        const int ticked = plat::IsItemChecked(*this, IDC_CAMERA_LIST, line) ? 1 : 0;
        profile.WriteInt("WebCamera", "WebCamera" + std::to_string(channel), ticked);
        c.m_bWebCamera[channel] = ticked;
    }

    // Switching the servers off stops the viewing and web page servers now; switching them on is
    // left to StartRemote below.
    if (servers_ != c.m_bRemoteControl) {
        c.m_bRemoteControl = servers_;
        if (!servers_) {
            services_->StopRemote();
            services_->StopWebPage();
        }
    }
    // The modem name is taken from the list only when answering is being switched on; switching it
    // off keeps the stored name.
    if (modemAnswer_ != c.m_bModemControl) {
        if (modemAnswer_) {
            const int sel = GetCurSel(IDC_USER_MODEM);
            if (sel >= 0) c.m_strModemName = GetItemText(IDC_USER_MODEM, sel);
        }
        c.m_bModemControl = modemAnswer_;
    }
    // The modem is opened whenever answering is on and no call is up, because opening the page
    // closed it.
    if (c.m_bModemControl && !services_->ModemCarriesCall()) services_->OpenModem(c.m_strModemName);

    CDvrCore::IpAnnounceSettings s;
    // The announcement stays on only with all five text fields filled. Otherwise it is saved off,
    // with blank settings apart from the typed interval.
    if (announce_ && !mailboxServer_.empty() && !smtpServer_.empty() && !mailAddress_.empty() &&
        !mailboxUser_.empty() && !mailboxPassword_.empty()) {
        c.m_bIpAnnounce = 1;
        s = {mailboxServer_, smtpServer_, mailAddress_, mailboxUser_, mailboxPassword_, interval_};
    } else {
        c.m_bIpAnnounce = 0;
        s.interval = interval_;
    }
    c.SetIpAnnounceSettings(s);

    c.m_bPublicAddress = fixedAddress_;
    uint32_t address = 0;
    // A fixed address the control cannot give leaves the stored one in place; the automatic choice
    // clears it.
    if (fixedAddress_ && plat::GetIpAddress(*this, IDC_USER_ADDRESS, address))
        c.m_strPublicAddress = Dotted(address);
    else if (!fixedAddress_)
        c.m_strPublicAddress.clear();

    // The web page server reads the fixed address at each request, so starting is all it needs.
    if (c.m_bRemoteControl) services_->StartRemote();
    // The switches reach the profile now, not only at some later save.
    c.SaveRegistrySettings();
}

void CUserSetupPage::OnCancel() {
    if (!core_ || !services_) return;
    // Restores, from the stored switches, the services that opening the page stopped. Servers
    // still holding connections were never stopped and are left as they are.
    if (core_->m_bRemoteControl && !services_->RemoteHasConnections()) services_->StartRemote();
    if (core_->m_bModemControl && !services_->ModemCarriesCall()) services_->OpenModem(core_->m_strModemName);
}
