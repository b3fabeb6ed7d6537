#pragma once
// The server's main window: the 800x600 skinned window with the 640x480 video area at
// (12, 11). Its creation starts the server (capture devices, core, settings, timers, log,
// picture values, heartbeat, watchdog); its end stops it. It turns buttons, function keys
// and mouse events into layout changes, full screen and channel actions, shows the clock,
// the free disk space and the logo, and tests the restart schedule once a second.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/periodic_timer.h"
#include "platform/draw/back_buffer.h"
#include "platform/loop/ui_poster.h"
#include "server/capture/capture_card_set.h"
#include "server/display/dvr_system_host.h"
#include "server/display/live_display.h"
#include "server/app/heartbeat.h"
#include "lib/skin/skin_slider.h"
#include "lib/skin/skin_window.h"

class CClockOverlayDlg;
class CDvrCore;
class CDvrSystem;
class CSkinButton;
struct PictureDefaults;
namespace plat {
class Dialog;
class FullScreenView;
}

class CMainWindow : public CSkinWindow, public IDvrSystemHost {
public:
    static constexpr int kVideoX = 12;
    static constexpr int kVideoY = 11;
    enum TimerId : uint32_t {
        kClockTimer = 1025,
        kDiskTimer = 1026,
        kFullScreenTimer = 1027,
        kIdleTimer = 1028,
        kHeartbeatTimer = 1029,
        kRestartTimer = 1030,
        kSettingsNoticeTimer = 1031,  // once, just after the start: what the start could not use
        kConfigRetryTimer = 1032,     // while the configured file is awaited
    };

    // Called once the window is gone, just before the object deletes itself; `restart` is
    // set when the restart schedule ended it (the PC is to be restarted).
    using EndHandler = std::function<void(bool restart)>;

    // `pictures` must outlive the window; `profileKey` names the server's profile.
    CMainWindow(const PictureDefaults& pictures, std::string profileKey, EndHandler onEnd = {});
    ~CMainWindow() override;

    // Creates the 800x600 skinned window (background 512 of the program's resources);
    // false when it, the capture devices, the buttons or the core could not be made.
    bool CreateMain(const std::string& title);

    // Starts the core tick (1 ms) on its own thread; it is stopped and joined on destroy.
    bool StartCoreTimer();

    // F1..F9 released: index 0..8.
    void OnLayoutKey(int index);
    // Enters (enter = 1) or leaves full screen; `cycle` -1 keeps the auto-cycle flag.
    int EnterFullScreen(int mode, int cycle, int enter);
    bool IsFullScreen() const { return m_bFullScreen; }
    // Where the 640x480 video area lies on a full screen of that size: the largest whole
    // scale that fits, centred (scale 1 on a smaller screen).
    static plat::Rect FullScreenVideoRect(int screenWidth, int screenHeight);

    CDvrCore* GetCore() const { return m_pCore.get(); }
    CCaptureCardSet& GetCaptureSet() { return m_captureSet; }
    plat::BackBuffer& GetBackBuffer() { return m_buffer; }
    CSkinSlider& GetSpeedSlider() { return m_slider; }
    const HeartbeatCounter& GetHeartbeat() const { return m_heartbeat; }
    // The free space text drawn under the clock.
    const std::string& GetFreeSpaceText() const { return m_strFreeSpace; }
    // The screen's view of the video area while in full screen (null otherwise).
    plat::FullScreenView* GetFullScreenView() const { return m_pFullScreen.get(); }
    CClockOverlayDlg* GetClockOverlay() const { return m_pClockOverlay.get(); }

    // IDvrSystemHost.
    plat::Wnd* GetOwnerWindow() override { return this; }
    std::string GetAdminPassword() override;
    // The password prompt; true only when it ended with OK and the entry is the
    // administrator password (else "Password incorrect." is logged).
    bool VerifyAdminPassword();
    bool RunRenameDialog(int channel, std::string& name, plat::COLORREF& colour) override;
    bool RunCameraSetupSheet(int channel, const std::string& caption) override;
    bool RunPictureDialog(int channel) override;

    // Handlers (public so tests drive them as the loop would).
    bool OnCommand(int id) override;
    void OnTimer(uint32_t id) override;
    void OnClose() override;
    void OnMouseMove(uint32_t flags, plat::Point p) override;
    void OnMouseLeave() override;
    void OnLButtonDown(uint32_t flags, plat::Point p) override;
    void OnLButtonUp(uint32_t flags, plat::Point p) override;
    void OnRButtonDown(uint32_t flags, plat::Point p) override;
    void OnRButtonUp(uint32_t flags, plat::Point p) override;
    void OnRButtonDblClk(uint32_t flags, plat::Point p) override;
    void OnMButtonDown(uint32_t flags, plat::Point p) override;
    void OnMButtonUp(uint32_t flags, plat::Point p) override;

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(plat::Dc& dc) override;
    void PostNcDestroy() override;

private:
    bool CreateButtons();
    bool AddButton(int id, int x, int y, int width, int height, plat::COLORREF key);
    // True when the operation is not protected or the password was given; otherwise logs
    // "Password incorrect.".
    bool PasswordAllows(int operation);
    bool AnyCameraEnabled() const;
    void ExitQuestion();
    void OnLayoutButton(int id);
    void OnCameraButton(int id);
    void OnTour();
    // The recording and alarm sheet; OK rewrites the configuration file.
    void OnRecordSetup();
    void OnPtzCommand(int id);
    void RunPtzPortDialog();
    // Rewrites the configuration file after a change made here; a failure is shown.
    void SaveConfigFile();
    void ShowSaveFailure();
    void RunProgramSetup();
    void RunDisplaySetup();
    void ShowAbout();
    void StartProgram(const char* name);
    void UpdateFreeSpace();
    void TestRestart();
    void ShowSettingsNotice();
    void RetryConfigFile();
    // The cells as the loaded configuration file sets them.
    void ApplyLoadedLayout();
    void ApplyPictureDefaults();
    void LoadLogo();
    void LeaveFullScreenView();
    // Drawing of the cells stops while the window is minimised and resumes when it shows.
    void UpdateDrawingPause();
    void ResumeDrawing();
    void InvalidateVideo();

    const PictureDefaults& m_pictures;
    std::string m_profileKey;
    EndHandler m_onEnd;

    CCaptureCardSet m_captureSet;
    plat::BackBuffer m_buffer;  // the display lock; outlives the core
    std::unique_ptr<CDvrCore> m_pCore;
    CDvrSystem* m_pSystem = nullptr;
    plat::PeriodicTimer m_coreTimer;
    std::atomic<CDvrCore*> m_pTickCore{nullptr};

    HeartbeatCounter m_heartbeat;
    std::vector<std::unique_ptr<CSkinButton>> m_buttons;
    CSkinSlider m_slider;
    std::vector<uint8_t> m_logo;  // 96x54 DIB, empty when none
    std::unique_ptr<CClockOverlayDlg> m_pClockOverlay;
    std::unique_ptr<plat::FullScreenView> m_pFullScreen;
    std::string m_strFreeSpace;

    int m_nSavedMode = 3;
    int m_nSavedInterval = 5;
    int m_bSavedAutoCycle = 0;
    bool m_bFullScreen = false;
    std::optional<CLiveDisplay::CellMap> m_tourCells;  // the window's cells while a tour runs
    bool m_bRestart = false;
    int64_t m_nRestartRefusedAt = -1;  // the restart window already logged as refused
    plat::UiPoster m_savePoster;       // a failed write behind the window, shown on its thread
};
