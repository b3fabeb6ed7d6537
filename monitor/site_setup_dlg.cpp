/*
 * Edits one SiteSettings in a dialog and saves it to the profile on OK. OnInitDialog fills the
 * modem list and picks the site's type. SetMode keeps m_site.type and the enabled fields in step
 * with the radio buttons, DoDataExchange moves the text fields, and OnOK adds the chosen modem
 * before saving.
 */
#include "monitor/site_setup_dlg.h"

#include "monitor/monitor_ip_mail_dlg.h"
#include "platform/modem/modem_devices.h"
#include "platform/profile/profile.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/ddx.h"
#include "resources/ids/zelt_remote.h"

using namespace zeltremote;

CSiteSetupDlg::CSiteSetupDlg(plat::Profile& profile, plat::Wnd* parent)
    : plat::Dialog(IDD_SITE_SETUP, parent), m_profile(profile) {}

bool CSiteSetupDlg::OnInitDialog() {
    // The icon stands for the button's text.
    if (plat::SetButtonIcon(*this, IDC_SITE_BROWSE, IDI_BROWSE)) SetDlgItemText(IDC_SITE_BROWSE, "");
    // Unless the opener supplied m_modems, the system's devices are listed, and the list is filled
    // before the base initialisation runs.
    if (!m_bModemsGiven) EnumTapiDevices(m_modems, 0);
    for (const std::string& m : m_modems) AddItemString(IDC_SITE_MODEM, m);
    if (!m_modems.empty()) SetCurSel(IDC_SITE_MODEM, 0);
    plat::Dialog::OnInitDialog();
    // With no modem lines the type is forced to LAN and the modem radio is disabled, so a saved
    // modem site opens as LAN.
    if (m_modems.empty()) {
        m_site.type = SiteSettings::kLan;
        EnableDlgItem(IDC_SITE_MODEM_TYPE, false);
    }
    if (m_site.type == SiteSettings::kModem) {
        // The saved modem name is selected when it is listed; otherwise the first line, selected
        // above, stays selected.
        for (int i = 0; i < static_cast<int>(m_modems.size()); ++i)
            if (m_modems[static_cast<size_t>(i)] == m_site.modemName) SetCurSel(IDC_SITE_MODEM, i);
        CheckRadioButton(IDC_SITE_LAN_TYPE, IDC_SITE_MODEM_TYPE, IDC_SITE_MODEM_TYPE);
    } else {
        CheckRadioButton(IDC_SITE_LAN_TYPE, IDC_SITE_MODEM_TYPE, IDC_SITE_LAN_TYPE);
    }
    SetMode(m_site.type);
    return true;
}

// Type and modem name are not exchanged here: SetMode keeps the type, and OnOK reads the modem
// from the list.
void CSiteSetupDlg::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Text(dx, IDC_SITE_NAME, m_site.name);
    plat::DDX_Text(dx, IDC_SITE_PASSWORD, m_site.password);
    plat::DDX_Text(dx, IDC_SITE_ADDRESS, m_site.address);
    plat::DDX_Text(dx, IDC_SITE_FOLDER, m_site.folder);
    plat::DDX_Text(dx, IDC_SITE_PHONE, m_site.phoneNumber);
}

void CSiteSetupDlg::SetMode(int type) {
    m_site.type = type;
    const bool modem = type == SiteSettings::kModem;
    EnableDlgItem(IDC_SITE_ADDRESS, !modem);
    EnableDlgItem(IDC_SITE_BY_MAIL, !modem);  // it finds a LAN address
    EnableDlgItem(IDC_SITE_MODEM, modem);
    EnableDlgItem(IDC_SITE_PHONE, modem);
}

bool CSiteSetupDlg::OnCommand(int id) {
    switch (id) {
        case IDC_SITE_LAN_TYPE: SetMode(SiteSettings::kLan); return true;
        case IDC_SITE_MODEM_TYPE: SetMode(SiteSettings::kModem); return true;
        case IDC_SITE_BROWSE: OnBrowse(); return true;
        case IDC_SITE_BY_MAIL: OnByMail(); return true;
        default: return plat::Dialog::OnCommand(id);
    }
}

void CSiteSetupDlg::OnBrowse() {
    // The typed folder is taken first so the browser starts from it, and only a confirmed choice
    // replaces the field.
    UpdateData(true);
    std::string folder = m_site.folder;
    if (plat::BrowseForFolder(this, "", folder)) SetDlgItemText(IDC_SITE_FOLDER, folder);
}

void CSiteSetupDlg::OnByMail() {
    CMonitorIPMailDlg dlg(m_profile, this);
    const int result = dlg.DoModal();
    // Goes on when the mail dialog ended with OK, or when it was cancelled after finding an
    // address.
    if (result != plat::IDOK && dlg.m_strFoundAddress.empty()) return;
    // The other fields are read back before the address is set, so redisplaying them does not undo
    // what the user typed.
    UpdateData(true);
    m_site.address = dlg.m_strFoundAddress;
    UpdateData(false);
}

void CSiteSetupDlg::OnOK() {
    if (!UpdateData(true)) return;
    const int sel = GetCurSel(IDC_SITE_MODEM);
    m_site.modemName = sel >= 0 ? GetItemText(IDC_SITE_MODEM, sel) : std::string();
    m_site.Save(m_profile);
    EndDialog(plat::IDOK);
}
