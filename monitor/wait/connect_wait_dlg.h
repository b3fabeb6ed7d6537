#pragma once
// The dialog the monitoring client shows while it connects to a site over the LAN or by
// modem: it ends with OK as soon as the connection is up, and with Cancel after telling the
// user when the site refused the login. It has no time-out: the user cancels a connection
// that does not come.
#include <cstdint>

#include "platform/ui/dialog.h"
#include "monitor/modem/site_watches.h"

class CConnectWaitDlg : public plat::Dialog {
public:
    static constexpr uint32_t kPollTimer = 0x2000;
    static constexpr uint32_t kPollMs = 500;

    explicit CConnectWaitDlg(monitor::ConnectionWatch& watch, plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnTimer(uint32_t id) override;

protected:
    void OnDestroy() override;

private:
    monitor::ConnectionWatch& watch_;
    // Set while this handler's message box is up, so that the timer does not enter again.
    bool busy_ = false;
};
