#pragma once
// The site dialog: LAN or modem, the address or the modem and phone number, the site's user
// name and password, and the local recording folder. OK stores them in the profile; the
// "by mail" button finds the LAN address in the site's address announcements.
#include <string>
#include <vector>

#include "monitor/site_settings.h"
#include "platform/ui/dialog.h"

namespace plat {
class Profile;
}

class CSiteSetupDlg : public plat::Dialog {
public:
    CSiteSetupDlg(plat::Profile& profile, plat::Wnd* parent);

    // Filled by the opener before the run, read back after OK.
    SiteSettings m_site;
    // The modem lines offered (empty: only LAN can be chosen); by default the system's.
    std::vector<std::string> m_modems;
    bool m_bModemsGiven = false;

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;

private:
    void SetMode(int type);
    void OnBrowse();
    void OnByMail();

    plat::Profile& m_profile;
};
