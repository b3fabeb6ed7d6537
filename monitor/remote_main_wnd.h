#pragma once
// The monitoring client's main window: the 800x600 skinned window with the video area at
// (12, 11), from which the operator connects to one site, watches its cameras in the live
// layouts, renames them and edits their settings. The core, with none of the server's
// services installed, holds the channel set; the LAN clients or the modem link feed it. No
// listener, capture device or configuration file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/protocol/settings_reply_gatherer.h"
#include "lib/skin/skin_window.h"
#include "monitor/site_settings.h"
#include "platform/base/periodic_timer.h"
#include "platform/draw/back_buffer.h"
#include "platform/loop/ui_poster.h"
#include "server/display/dvr_system_host.h"

class CDvrCore;
class CDvrSystem;
class CModemFrameShow;
class CRemoteClients;
class CSkinButton;
namespace monitor {
class CModemRemoteLink;
}

class CRemoteMainWnd : public CSkinWindow, public IDvrSystemHost {
public:
    static constexpr int kVideoX = 12;
    static constexpr int kVideoY = 11;
    static constexpr uint32_t kClockTimer = 1025;
    static constexpr int kAllLayout = 0;

    // `profileKey` names the client's profile.
    explicit CRemoteMainWnd(std::string profileKey = SiteSettings::kProfileKey);
    ~CRemoteMainWnd() override;

    // Called once the window is gone, just before the object deletes itself.
    void SetEndHandler(std::function<void()> onEnd) { m_onEnd = std::move(onEnd); }
    // Creates the window (background 129, title string 205).
    bool CreateMain(const std::string& title);
    // The core tick on its own thread (1 ms period); stopped and joined before the core goes.
    bool StartCoreTimer();

    CDvrCore* GetCore() const { return m_pCore.get(); }
    CRemoteClients* GetClients() const { return m_pClients.get(); }
    monitor::CModemRemoteLink* GetModemLink() const { return m_pModem.get(); }
    const CModemFrameShow* GetModemShow() const { return m_pModemShow.get(); }
    const SiteSettings& GetSite() const { return m_site; }
    SiteSettings& Site() { return m_site; }
    plat::BackBuffer& GetBackBuffer() { return m_buffer; }
    bool IsSingleView() const { return m_bSingleView; }
    int GetSingleChannel() const { return m_nSingleChannel; }
    // The device names the last settings reply listed after the camera's blob.
    const std::vector<std::string>& GetReplyDevices() const { return m_replyDevices; }

    // IDvrSystemHost: the channel set's menu opens the camera commands.
    plat::Wnd* GetOwnerWindow() override { return this; }
    std::string GetAdminPassword() override { return {}; }
    bool RunRenameDialog(int channel, std::string& name, plat::COLORREF& colour) override;
    bool RunCameraSetupSheet(int channel, const std::string& caption) override;
    bool RunPictureDialog(int) override { return false; }

    bool OnCommand(int id) override;
    void OnTimer(uint32_t id) override;
    void OnClose() override;
    void OnMouseMove(uint32_t flags, plat::Point p) override;
    void OnLButtonDown(uint32_t flags, plat::Point p) override;
    void OnLButtonUp(uint32_t flags, plat::Point p) override;
    void OnRButtonDown(uint32_t flags, plat::Point p) override;
    void OnRButtonUp(uint32_t flags, plat::Point p) override;

    // The camera commands of the selected cell, by their command ids: the rename dialog or
    // the camera setup sheet.
    enum class CameraEdit { kRename = 2000, kSetupSheet = 2001 };
    void OnCameraCommand(CameraEdit edit);

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(plat::Dc& dc) override;
    void PostNcDestroy() override;

private:
    bool CreateButtons();
    void ExitQuestion();
    void OnSiteSettings();
    void OnConnect();
    void ConnectLan();
    void DialModem();
    void OnDisconnect();
    void OnChannelButton(int channel);
    void ShowLayout(int mode);
    void ApplySwitches();
    void OnLoginRefused();
    // The connection or the call ended without the user: string `message` says why.
    void OnSiteLost(int message);
    void ShowAbout();
    void InvalidateVideo();
    // Runs the rename dialog or the camera sheet on camera `channel`, whose settings are
    // loaded from the site's reply; true on OK.
    bool EditCamera(CameraEdit edit, int channel);
    // Asks the site for camera `channel`'s settings and waits for the reply as the user
    // does; the checked reply, or none when none came, it could not be used or the user
    // gave up.
    std::optional<settings_protocol::SettingsReply> FetchCameraSettings(int channel);
    // The site's settings reply could not be used (the reason is in the log).
    void TellSettingsRefused();
    // Sends camera `channel`'s settings back to the site.
    void SendCameraSettings(int channel);
    bool IsLan() const { return m_site.type == SiteSettings::kLan; }

    std::string m_profileKey;
    std::function<void()> m_onEnd;
    plat::BackBuffer m_buffer;  // the display lock; outlives the core
    std::unique_ptr<CDvrCore> m_pCore;
    CDvrSystem* m_pSystem = nullptr;
    std::unique_ptr<CRemoteClients> m_pClients;
    // The modem link and where its frames go; the link's ticks end before either goes.
    std::unique_ptr<CModemFrameShow> m_pModemShow;
    std::unique_ptr<monitor::CModemRemoteLink> m_pModem;
    plat::PeriodicTimer m_coreTimer;
    plat::UiPoster m_poster;  // the modem tick's news for the user-interface thread
    std::atomic<bool> m_bLanStep{true};
    std::vector<std::unique_ptr<CSkinButton>> m_buttons;
    SiteSettings m_site;
    bool m_bSingleView = false;
    int m_nSingleChannel = 0;
    std::vector<std::string> m_replyDevices;
    std::vector<uint8_t> m_logo;
};
