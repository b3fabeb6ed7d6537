#pragma once
// The mailbox dialog: the mail server, the mailbox's user id and password and the address
// the site's announcements come from. OK stores them and looks for the newest announcement;
// the address found is kept for the caller. Cancel during a lookup stops it at once (every
// wait on the mail server ends) and the dialog closes as soon as the lookup has returned.
#include <functional>
#include <future>
#include <string>

#include "monitor/announcement_lookup.h"
#include "monitor/site_settings.h"
#include "platform/base/event.h"
#include "platform/ui/dialog.h"

namespace plat {
class Profile;
}

class CMonitorIPMailDlg : public plat::Dialog {
public:
    CMonitorIPMailDlg(plat::Profile& profile, plat::Wnd* parent);

    std::string m_strFoundAddress;
    // Test seam: the POP3 port (110 unless set).
    int m_nPort = 110;

    static constexpr uint32_t kLookupTimer = 0x2001;

    // Stops a lookup still under way and waits for it to return.
    ~CMonitorIPMailDlg() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(uint32_t id) override;
    void DoDataExchange(plat::DataExchange& dx) override;
    // True while the mailbox is being read (off this thread: the window never waits for
    // the mail server).
    bool IsLookingUp() const { return m_lookup.valid(); }

private:
    struct Outcome {
        AnnouncementLookup::Result result;
        std::string address;
    };
    void Finish(const Outcome& outcome);

    plat::Profile& m_profile;
    MailboxSettings m_mail;
    plat::Event m_stop{true, false};  // set by Cancel: the lookup's waits end at once
    bool m_cancelled = false;         // the dialog ends, without a result, when the lookup returns
    std::future<Outcome> m_lookup;
};
