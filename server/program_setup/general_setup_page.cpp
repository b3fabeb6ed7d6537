#include "server/program_setup/general_setup_page.h"

#include "lib/persistence/log_writer.h"
#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "platform/profile/autostart.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "resources/ids/kova_server.h"
#include "server/core/dvr_core.h"
#include "server/setup/setup_helpers.h"

namespace {

// Controls that follow the pan/tilt/zoom check, both when the page loads and on every toggle.
constexpr int kPtzControls[] = {IDC_GEN_PTZ_LABEL_FIRST, IDC_GEN_PTZ_LABEL_SECOND, 1130, 1131, 1132, 1133};
// Only restart dates whose year lies in this inclusive range are taken on OK; any other year
// brings up a refusal message.
constexpr int kFirstRestartYear = 1972;
constexpr int kLastRestartYear = 2036;

}  // namespace

CGeneralSetupPage::CGeneralSetupPage() : plat::PropertyPage(IDD_GENERAL_SETUP_PAGE) {}

// Without a core the fields keep their member defaults, for example no protections and a start
// time of zero.
bool CGeneralSetupPage::OnInitDialog() {
    plat::SetButtonIcon(*this, IDC_GEN_BROWSE, IDI_BROWSE);
    if (core_) {
        CDvrCore& c = *core_;
        autorun_ = c.m_bAutorun;
        for (size_t i = 0; i < protections_.size(); ++i) protections_[i] = c.m_bProtected[i] ? 1 : 0;
        // The core stores the watchdog inverted: zero there means the check is ticked, and OnOK
        // writes it back the same way.
        watchdog_ = c.m_bWatchDog == 0 ? 1 : 0;
        // A stored password nobody can read shows as empty: it has to be typed anew.
        if (c.m_bAdminPassword && !c.IsAdminPasswordLost()) password_ = confirmation_ = c.GetAdminPassword();
        fullScreen_ = c.GetProfile().GetInt("", "FullScreen", 0);
        configFile_ = c.m_bConfigFile;
        configPath_ = c.m_bConfigFile ? c.m_strConfigFilePath : std::string();
        ptz_ = c.m_bPtzEnable;
        for (size_t i = 0; i < portProtocols_.size(); ++i) portProtocols_[i] = c.m_nPtzPortProtocol[i];
        autoRestart_ = c.m_bAutoReBoot;
        perHour_ = c.m_bPerHour;
        perDay_ = c.m_bPerDay;
        perWeek_ = c.m_bPerWeek;
        hours_ = c.m_nPerHour;
        startTime_ = c.m_dwMixStartTime;
    }
    plat::SetDateTimeFormat(*this, IDC_GEN_RESTART_DATE, "yyyy/MM/dd");
    plat::SetDateTimeFormat(*this, IDC_GEN_RESTART_TIME, "HH:mm:ss");
    // The pickers are set by hand because the data exchange does not carry startTime_; OnOK reads
    // them back directly.
    const plat::SYSTEMTIME start = plat::LocalSystemTime(startTime_);
    plat::SetDateTime(*this, IDC_GEN_RESTART_DATE, start);
    plat::SetDateTime(*this, IDC_GEN_RESTART_TIME, start);
    // This pushes the loaded fields into the controls first, because the hour selection and the
    // enable states below read the controls.
    UpdateData(false);
    // The entry whose hour count is the stored one: a prefix search would take "12" for 1.
    SetCurSel(IDC_GEN_HOURS, -1);
    // When no entry's number matches, the selection stays at -1 and SelectedHours falls back to
    // the stored count on OK.
    if (perHour_)
        for (int i = 0; i < GetItemCount(IDC_GEN_HOURS); ++i)
            if (LeadingNumber(GetItemText(IDC_GEN_HOURS, i), 0) == hours_) SetCurSel(IDC_GEN_HOURS, i);
    EnableDlgItems({IDC_GEN_CONFIG_PATH, IDC_GEN_BROWSE}, configFile_ != 0);
    EnablePasswordFields();
    EnableRestartControls();
    EnableDlgItems(kPtzControls, ptz_ != 0);
    return true;
}

// hours_ and startTime_ are not exchanged here; the hours combo and the pickers are read by hand
// in OnOK.
void CGeneralSetupPage::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Check(dx, IDC_GEN_AUTORUN, autorun_);
    plat::DDX_Text(dx, IDC_GEN_PASSWORD, password_);
    plat::DDX_Text(dx, IDC_GEN_CONFIRM, confirmation_);
    plat::DDX_Check(dx, IDC_GEN_CONFIG_FILE, configFile_);
    plat::DDX_Text(dx, IDC_GEN_CONFIG_PATH, configPath_);
    plat::DDX_Check(dx, IDC_GEN_FULL_SCREEN, fullScreen_);
    // Each check pairs with protections_ by its position in kProtectionChecks.
    for (size_t i = 0; i < protections_.size(); ++i) plat::DDX_Check(dx, kProtectionChecks[i], protections_[i]);
    plat::DDX_Check(dx, IDC_GEN_WATCHDOG, watchdog_);
    plat::DDX_Check(dx, IDC_GEN_AUTO_RESTART, autoRestart_);
    plat::DDX_Check(dx, IDC_GEN_PTZ, ptz_);
    // The combos use consecutive ids starting at IDC_GEN_PORT_PROTOCOL; the default of -1 leaves a
    // combo unselected.
    for (size_t i = 0; i < portProtocols_.size(); ++i)
        plat::DDX_CBIndex(dx, IDC_GEN_PORT_PROTOCOL + static_cast<int>(i), portProtocols_[i]);
    plat::DDX_Check(dx, IDC_GEN_EVERY_N_HOURS, perHour_);
    plat::DDX_Check(dx, IDC_GEN_DAILY, perDay_);
    plat::DDX_Check(dx, IDC_GEN_WEEKLY, perWeek_);
}

// Reads the live check states rather than protections_, so clicks not yet exchanged count.
bool CGeneralSetupPage::AnyProtection() const {
    for (int id : kProtectionChecks)
        if (IsDlgButtonChecked(id)) return true;
    return false;
}

void CGeneralSetupPage::EnablePasswordFields() { EnableDlgItems({IDC_GEN_PASSWORD, IDC_GEN_CONFIRM}, AnyProtection()); }

// The hours combo needs both automatic restart and the every-N-hours mode; the other restart
// controls need only automatic restart.
void CGeneralSetupPage::EnableRestartControls() {
    const bool on = IsDlgButtonChecked(IDC_GEN_AUTO_RESTART) != 0;
    EnableDlgItems({IDC_GEN_EVERY_N_HOURS, IDC_GEN_DAILY, IDC_GEN_WEEKLY, IDC_GEN_RESTART_DATE, IDC_GEN_RESTART_TIME},
                   on);
    EnableDlgItem(IDC_GEN_HOURS, on && IsDlgButtonChecked(IDC_GEN_EVERY_N_HOURS));
}

// Sets all eight protection checks to 1 or 0, then updates whether the password fields are
// enabled.
void CGeneralSetupPage::SetProtections(int value) {
    for (int id : kProtectionChecks) CheckDlgButton(id, value);
    EnablePasswordFields();
}

// Ids not in the switch are matched against the protection checks before they fall through to the
// base class.
bool CGeneralSetupPage::OnCommand(int id) {
    switch (id) {
        case IDC_GEN_CONFIG_FILE:
            EnableDlgItems({IDC_GEN_CONFIG_PATH, IDC_GEN_BROWSE}, IsDlgButtonChecked(id) != 0);
            return true;
        case IDC_GEN_BROWSE: {
            plat::FileDialogOptions o;
            o.save = false;
            o.defaultExt = "VKZ";
            o.filter = plat::LoadResString(IDS_CONFIG_FILE_FILTER);
            if (auto path = plat::RunFileDialog(this, o)) SetDlgItemText(IDC_GEN_CONFIG_PATH, *path);
            return true;
        }
        case IDC_GEN_PROTECT_ALL: SetProtections(1); return true;
        case IDC_GEN_PROTECT_NONE: SetProtections(0); return true;
        case IDC_GEN_EVERY_N_HOURS:
            // The three modes are exclusive flags; picking every-N-hours also selects the first
            // combo entry so that a count is always shown.
            perHour_ = 1, perDay_ = 0, perWeek_ = 0;
            SetCurSel(IDC_GEN_HOURS, 0);
            EnableRestartControls();
            return true;
        case IDC_GEN_DAILY:
            // Daily and weekly fix the hour count at 24 and 168.
            perHour_ = 0, perDay_ = 1, perWeek_ = 0, hours_ = 24;
            EnableRestartControls();
            return true;
        case IDC_GEN_WEEKLY:
            perHour_ = 0, perDay_ = 0, perWeek_ = 1, hours_ = 168;
            EnableRestartControls();
            return true;
        case IDC_GEN_AUTO_RESTART: EnableRestartControls(); return true;
        case IDC_GEN_PTZ: EnableDlgItems(kPtzControls, IsDlgButtonChecked(id) != 0); return true;
        default: break;
    }
    // A click on any single protection check can change whether a password is needed.
    for (int check : kProtectionChecks)
        if (id == check) {
            EnablePasswordFields();
            return true;
        }
    return plat::PropertyPage::OnCommand(id);
}

bool CGeneralSetupPage::OnKillActive() {
    // A failed exchange keeps the user on the page.
    if (!UpdateData(true)) return false;
    // With no protection ticked no password is needed, so any text passes.
    if (!AnyProtection()) return true;
    // A password that is not confirmed is refused here, before any page commits: the old
    // password and protections stay as they were.
    uint32_t refusal = 0;
    // The checks run in order: missing confirmation, then mismatch, then length. For example, two
    // matching texts one character over kMaxAdminPassword give IDS_PASSWORD_TOO_LONG.
    if (confirmation_.empty())
        refusal = IDS_PASSWORD_NO_CONFIRMATION;
    else if (confirmation_ != password_)
        refusal = IDS_PASSWORD_MISMATCH;
    else if (password_.size() > CDvrCore::kMaxAdminPassword)
        refusal = IDS_PASSWORD_TOO_LONG;
    if (refusal == 0) return true;
    plat::MessageBoxById(nullptr, refusal, IDS_APP_TITLE, plat::MB_OK | plat::MB_ICONERROR);
    // Focus goes to the password field for a length refusal and to the confirmation field
    // otherwise.
    GotoDlgCtrl(refusal == IDS_PASSWORD_TOO_LONG ? IDC_GEN_PASSWORD : IDC_GEN_CONFIRM);
    return false;
}

// Takes the hour count from the leading number of the selected combo entry, falling back to the
// core's stored count and then to 1.
int CGeneralSetupPage::SelectedHours() const {
    // The restart never comes more often than once an hour.
    const int fallback = core_ && core_->m_nPerHour >= 1 ? core_->m_nPerHour : 1;
    const int sel = GetCurSel(IDC_GEN_HOURS);
    if (sel < 0) return fallback;
    const int hours = LeadingNumber(GetItemText(IDC_GEN_HOURS, sel), 0);
    // Example: an entry starting with no number, with the core holding 0, gives 1.
    return hours >= 1 ? hours : fallback;
}

void CGeneralSetupPage::OnOK() {
    // Without a core nothing is written, and a failed exchange leaves the core untouched.
    if (!core_ || !UpdateData(true)) return;
    CDvrCore& c = *core_;
    if (autorun_ != c.m_bAutorun) {
        c.m_bAutorun = autorun_;
        // The autostart entry is changed only when the switch changed; a failure is only logged,
        // and the core keeps the new flag.
        const bool done = autorun_ ? plat::WriteAutostartEntry(kAutostartName, plat::ProgramFile())
                                   : plat::RemoveAutostartEntry(kAutostartName);
        if (!done) AppendLogLine("Control.log", "The autostart entry could not be changed.");
    }
    // Stored inverted, as on load.
    c.m_bWatchDog = watchdog_ ? 0 : 1;
    // A failed SetAdminPassword counts as no protection: the password flag and every protection
    // are cleared.
    if (AnyProtection() && c.SetAdminPassword(password_)) {
        for (size_t i = 0; i < protections_.size(); ++i) c.m_bProtected[i] = protections_[i];
        c.m_bAdminPassword = 1;
    } else {
        // With the flag clear the stored text is neither asked for nor saved.
        c.m_bAdminPassword = 0;
        c.m_bProtected.fill(0);
    }
    // A ticked configuration-file check with an empty path is saved as unticked, with no path.
    if (configFile_ && !configPath_.empty()) {
        c.m_bConfigFile = 1;
        c.m_strConfigFilePath = configPath_;
    } else {
        c.m_bConfigFile = 0;
        c.m_strConfigFilePath.clear();
    }
    c.GetProfile().WriteInt("", "FullScreen", fullScreen_);
    c.m_bPtzEnable = ptz_;
    for (size_t i = 0; i < portProtocols_.size(); ++i) c.m_nPtzPortProtocol[i] = portProtocols_[i];
    c.m_bAutoReBoot = autoRestart_;
    c.m_bPerHour = perHour_;
    c.m_bPerDay = perDay_;
    c.m_bPerWeek = perWeek_;
    // The hour count follows the mode, so daily stores 24 whatever the combo shows. With no mode
    // ticked the previous count is kept but raised to at least 1.
    if (perHour_)
        hours_ = SelectedHours();
    else if (perDay_)
        hours_ = 24;
    else if (perWeek_)
        hours_ = 168;
    else if (hours_ < 1)
        hours_ = 1;
    c.m_nPerHour = hours_;
    // The pickers are read only when automatic restart is on; otherwise the core's start time
    // stays as it was.
    if (autoRestart_) {
        const plat::SYSTEMTIME date = plat::GetDateTime(*this, IDC_GEN_RESTART_DATE);
        const plat::SYSTEMTIME time = plat::GetDateTime(*this, IDC_GEN_RESTART_TIME);
        // A year outside the range shows a message but OK goes on, keeping the previous
        // startTime_.
        if (date.wYear < kFirstRestartYear || date.wYear > kLastRestartYear) {
            plat::MessageBoxById(this, IDS_RESTART_START_REFUSED, IDS_APP_TITLE, plat::MB_OK | plat::MB_ICONERROR);
        } else {
            const int64_t t =
                plat::MakeLocalTime(date.wYear, date.wMonth, date.wDay, time.wHour, time.wMinute, time.wSecond);
            // A negative result is ignored, and the previous start stays.
            if (t >= 0) startTime_ = t;
        }
        int64_t accepted = startTime_;
        const int64_t now = plat::TimeNow();
        // A start in the future is refused and replaced by the current time; for example, tomorrow
        // at 08:00 stores now.
        if (startTime_ > now) {
            plat::MessageBoxById(this, IDS_RESTART_START_REFUSED, IDS_APP_TITLE, plat::MB_OK | plat::MB_ICONERROR);
            accepted = now;
        }
        c.m_dwMixStartTime = static_cast<int>(accepted);
    }
    c.SaveRegistrySettings();
}
