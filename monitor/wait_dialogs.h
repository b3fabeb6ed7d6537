#pragma once
// The two small dialogs the main window shows while it waits for a site: the connection
// progress (until the connection is up, refused, or the user cancels) and the wait for a
// camera's settings (until the reply is there or the user cancels). Neither times out.
#include "platform/ui/dialog.h"

class CRemoteClients;
class CRemoteSettingClient;

class CConnectWaitDlg : public plat::Dialog {
public:
    static constexpr uint32_t kTimer = 0x2000;
    static constexpr uint32_t kPeriodMs = 500;

    CConnectWaitDlg(CRemoteClients* clients, plat::Wnd* parent);
    bool OnInitDialog() override;
    void OnTimer(uint32_t id) override;
    void OnDestroy() override;
    // One look at the connection, as the timer takes it.
    void Check();

private:
    CRemoteClients* m_pClients;
    bool m_bBusy = false;
};

class CSettingsWaitDlg : public plat::Dialog {
public:
    static constexpr uint32_t kTimer = 0x2000;
    static constexpr uint32_t kPeriodMs = 800;

    CSettingsWaitDlg(CRemoteSettingClient* client, plat::Wnd* parent);
    bool OnInitDialog() override;
    void OnTimer(uint32_t id) override;
    void OnDestroy() override;
    void Check();

private:
    CRemoteSettingClient* m_pClient;
};
