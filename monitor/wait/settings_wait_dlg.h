#pragma once
// The dialog the monitoring client shows while it waits for a site's reply to a camera
// settings request. Over the modem each of its ticks also runs the modem link's tick, so the
// reply is taken in while the dialog is up. It ends with OK once a reply is held; without a
// reply it stays until the user cancels.
#include <cstdint>

#include "platform/ui/dialog.h"
#include "monitor/modem/site_watches.h"

class CSettingsWaitDlg : public plat::Dialog {
public:
    static constexpr uint32_t kPollTimer = 0x2000;
    static constexpr uint32_t kPollMs = 800;

    explicit CSettingsWaitDlg(monitor::SettingsReplyWatch& watch, plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnTimer(uint32_t id) override;

protected:
    void OnDestroy() override;

private:
    monitor::SettingsReplyWatch& watch_;
};
