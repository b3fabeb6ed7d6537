/*
 * Runs the recording server's main window: it opens the capture devices, builds the skinned
 * buttons and speed slider, creates the core and its channel set, then drives them from timers,
 * commands, mouse events and painting. m_pCore owns everything the window reaches through
 * m_pSystem, so handlers check one or the other and return early once OnDestroy has cleared them.
 * Full screen moves the video from the window's back buffer to a separate view; entering saves the
 * layout mode and auto-cycle settings, and leaving restores them. PostNcDestroy tells the end
 * handler whether the window closed for a scheduled restart.
 */
#include "server/app/main_window.h"

#include <algorithm>

#include "platform/base/drives.h"
#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/base/reboot.h"
#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "platform/draw/dc.h"
#include "platform/profile/profile.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog.h"
#include "platform/ui/full_screen_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "resources/ids/kova_server.h"
#include "resources/server/server_resources.h"
#include "server/app/clock_overlay_dlg.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "server/services/server_user_services.h"
#include "server/app/free_space.h"
#include "server/app/picture_defaults.h"
#include "lib/pictures/jpeg_picture_file.h"
#include "lib/pictures/image_helpers.h"
#include "lib/persistence/log_writer.h"
#include "lib/skin/password_dlg.h"
#include "server/app/server_skin_layout.h"
#include "server/setup/camera_setup_sheet.h"
#include "server/setup/checked_format.h"
#include "server/app/capture_set_controls.h"
#include "server/setup/com_port_dlg.h"
#include "server/program_setup/display_setup_sheet.h"
#include "server/setup/picture_adjust_dlg.h"
#include "server/program_setup/program_setup_sheet.h"
#include "server/setup/rec_alarm_setup.h"
#include "server/setup/rename_dlg.h"
#include "server/setup/setup_helpers.h"
#include "lib/skin/skin_button.h"

namespace {

// Log file for the program's start and end, skipped restarts and refused passwords.
constexpr const char* kLog = "Control.log";
constexpr int kLogoWidth = 96;
constexpr int kLogoHeight = 54;
// The 640 by 480 video area, at the same origin given to SetDisplayOrigin and AttachBackBuffer;
// InvalidateVideo repaints exactly this area.
const plat::Rect kVideoRect{CMainWindow::kVideoX, CMainWindow::kVideoY, CMainWindow::kVideoX + 640,
                            CMainWindow::kVideoY + 480};
// Panel rectangles to the right of the video. OnPaint draws the date, time and free space only
// when the clip box meets them, and a left click released inside kAboutRect opens the About box.
const plat::Rect kDateRect{676, 400, 767, 422};
const plat::Rect kTimeRect{676, 422, 767, 447};
const plat::Rect kFreeSpaceRect{680, 447, 771, 472};
const plat::Rect kAboutRect{687, 71, 783, 125};
constexpr plat::COLORREF kClockColour = plat::Rgb(50, 200, 50);

plat::COLORREF Key(const server_skin::ButtonSpec& s) { return plat::Rgb(s.keyR, s.keyG, s.keyB); }

// Pan/tilt/zoom buttons and the command codes they send.
int PtzCode(int id) {
    // PTZ-range ids without a code here, such as 492 to 500 and 510, give -1, which OnPtzCommand
    // never sends. Ids 492 and 511 are handled before this is asked.
    switch (id) {
        case 490: return 609;
        case 491: return 610;
        case 501: return 603;
        case 502: return 607;
        case 503: return 601;
        case 504: return 608;
        case 505: return 604;
        case 506: return 606;
        case 507: return 600;
        case 508: return 605;
        case 509: return 611;
        default: return -1;
    }
}

}  // namespace

plat::Rect CMainWindow::FullScreenVideoRect(int screenWidth, int screenHeight) {
    return plat::FullScreenView::PictureRect(screenWidth, screenHeight);
}

// The logo is read at construction, before the window exists.
CMainWindow::CMainWindow(const PictureDefaults& pictures, std::string profileKey, EndHandler onEnd)
    : m_pictures(pictures), m_profileKey(std::move(profileKey)), m_onEnd(std::move(onEnd)) {
    LoadLogo();
}

CMainWindow::~CMainWindow() = default;


bool CMainWindow::CreateMain(const std::string& title) {
    // Size, background and resources come from the server skin; the window is a visible popup.
    return CreateSkinned(server_skin::kWidth, server_skin::kHeight, server_skin::kBackgroundId, "Origin", 0, 0,
                         title, plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_SYSMENU,
                         {0, 0, server_skin::kWidth, server_skin::kHeight}, nullptr, false,
                         &KovaServerResources());
}

void CMainWindow::LoadLogo() {
    std::vector<uint8_t> rgb =
        ReadJpegPictureFile(plat::JoinPath(plat::ProgramFolder(), "logo.jpg"), kLogoWidth, kLogoHeight);
    if (rgb.empty()) return;
    // A 24-bit buffer of 96 × 54 × 3 = 15552 bytes. It stays empty when the JPEG gives nothing,
    // and OnPaint then draws no logo.
    m_logo.assign(static_cast<size_t>(kLogoWidth * kLogoHeight * 3), 0);
    RgbToDib24(kLogoWidth, kLogoHeight, rgb.data(), m_logo.data());
}

// ---- creation and end ----

int CMainWindow::OnCreate() {
    // Creation fails if the devices cannot be opened or a button cannot be made; either case
    // returns -1 before the core exists.
    if (CSkinWindow::OnCreate() == -1) return -1;
    if (!m_captureSet.OpenAll()) {
        plat::MessageBoxById(nullptr, IDS_NO_CAPTURE_DEVICE, IDS_APP_TITLE, plat::MB_OK | plat::MB_ICONSTOP);
        return -1;
    }
    if (!CreateButtons()) return -1;

    m_pCore = MakeServerCore(&m_captureSet, m_buffer, m_profileKey);
    // m_pSystem points into the core and is valid only while m_pCore lives; OnDestroy clears it
    // before resetting the core.
    m_pSystem = &m_pCore->GetDvrSystem();
    // Before anything the start reports (a port another program holds, a missing
    // configuration file), so those lines read as this run's.
    AppendLogLine(kLog, "Start program");
    // The window never waits for the disk: the configuration file is written behind it, and
    // a write that fails there is shown here once the window's turn comes.
    ConfigFileOf(*m_pCore).WriteBehind([poster = m_savePoster, this] { poster.Post([this] { ShowSaveFailure(); }); });
    m_pCore->StartCore();
    m_pCore->LoadRegistrySettings();

    m_pSystem->SetDisplayOrigin(kVideoX, kVideoY);
    m_pSystem->GetLiveDisplay().SetRecordingMark(plat::LoadResString(IDS_RECORDING_MARK));
    m_pSystem->SetHost(this);

    // The devices were opened before the channel set existed: open them again, now
    // delivering into it, with the stored video standard.
    plat::Profile& profile = m_pCore->GetProfile();
    // The stored video standard, or 1 when none is stored. It is set again after the picture
    // defaults are applied.
    const int signal = profile.GetInt("", "Signal", 1);
    m_captureSet.SetVideoStandard(signal);
    m_captureSet.CloseAll();
    m_captureSet.SetFrameSink(m_pSystem);
    m_captureSet.OpenAll();

    // The layout comes from the configuration file only when one is enabled and named. A stored
    // FullScreen of 1 then enters full screen once, one second later.
    if (m_pCore->m_bConfigFile && !m_pCore->m_strConfigFilePath.empty()) {
        ConfigFileOf(*m_pCore).Load();
        ApplyLoadedLayout();
        if (profile.GetInt("", "FullScreen", 0) == 1) SetTimer(kFullScreenTimer, 1000);
    }
    // Said once the window shows, so that the start goes on meanwhile.
    if (!ConfigFileOf(*m_pCore).GetSettingsNotice().empty()) SetTimer(kSettingsNoticeTimer, 1);
    // Retried every kRetrySeconds until RetryConfigFile finds the file no longer awaited and kills
    // the timer.
    if (ConfigFileOf(*m_pCore).IsAwaited()) SetTimer(kConfigRetryTimer, CConfigFileKeeper::kRetrySeconds * 1000);
    m_pCore->LoadServerSettings();

    // Periods: clock 1 s, disk every 300000 ms (5 minutes), idle 1 s, heartbeat 150 s, restart
    // check 1 s. OnDestroy kills only the ids from kClockTimer to kConfigRetryTimer.
    SetTimer(kClockTimer, 1000);
    SetTimer(kDiskTimer, 300000);
    SetTimer(kIdleTimer, 1000);
    SetTimer(kHeartbeatTimer, 150000);
    SetTimer(kRestartTimer, 1000);
    plat::SetWindowIcon(*this, IDI_MAINFRAME);

    ApplyPictureDefaults();
    m_captureSet.SetVideoStandard(signal);

    m_pClockOverlay = std::make_unique<CClockOverlayDlg>();
    // The clock overlay starts hidden; EnterFullScreen embeds it in the full-screen view at the
    // saved position.
    if (m_pClockOverlay->Create(this)) m_pClockOverlay->ShowWindow(plat::SW_HIDE);

    // The heartbeat file starts at 10. The heartbeat timer then counts it up every 150 s, and
    // OnDestroy writes 0.
    WriteHeartbeat(m_heartbeat.Start());
    // The watchdog is an outside program beside ours; when it is not there nothing starts.
    if (profile.GetInt("", "WatchDog", 0) == 0)
        plat::SpawnProgram(plat::JoinPath(plat::ProgramFolder(), "WatchDog"), {}, true);

    // The window draws the video from m_buffer at the video origin until full screen detaches it.
    AttachBackBuffer(&m_buffer, {kVideoX, kVideoY});
    m_pSystem->RedrawVideoArea();
    UpdateFreeSpace();
    return 0;
}

void CMainWindow::ApplyPictureDefaults() {
    // Only channels that are present and covered by the defaults are set: the smaller of
    // g_nChannels and PictureDefaults::kChannels bounds the index.
    for (int c = 0; c < g_nChannels && c < PictureDefaults::kChannels; ++c) {
        m_captureSet.SetBrightness(m_pictures.brightness[c], c);
        m_captureSet.SetContrast(m_pictures.contrast[c], c);
        m_captureSet.SetHue(m_pictures.hue[c], c);
        m_captureSet.SetSaturation(m_pictures.saturation[c], c);
    }
}

// The window owns each button in m_buttons. A failed Create returns false, which fails
// CreateButtons and so OnCreate.
bool CMainWindow::AddButton(int id, int x, int y, int width, int height, plat::COLORREF key) {
    auto button = std::make_unique<CSkinButton>();
    if (!button->Create(x, y, width, height, id, this, static_cast<uint32_t>(id), true, true, "Origin", key, 0, true,
                        &KovaServerResources()))
        return false;
    m_buttons.push_back(std::move(button));
    return true;
}

bool CMainWindow::CreateButtons() {
    for (const auto& s : server_skin::kFixedButtons)
        if (!AddButton(s.id, s.x, s.y, s.width, s.height, Key(s))) return false;
    // Layout buttons (k) and camera buttons (c) by the channels present.
    struct Group {
        int channels;
        std::vector<int> layouts;
        int firstCamera, lastCamera;
    };
    // Groups add up: with 8 channels the first two apply (layouts 0 to 4, cameras 0 to 7), and the
    // loop breaks at the 12-channel group.
    const Group groups[] = {{4, {0, 1}, 0, 3}, {8, {2, 3, 4}, 4, 7}, {12, {5, 6}, 8, 11}, {16, {7}, 12, 15}};
    for (const Group& g : groups) {
        if (g_nChannels < g.channels) break;
        for (int k : g.layouts) {
            const auto s = server_skin::LayoutButton(k);
            if (!AddButton(s.id, s.x, s.y, s.width, s.height, Key(s))) return false;
        }
        for (int c = g.firstCamera; c <= g.lastCamera; ++c) {
            const auto s = server_skin::CameraButton(c);
            if (!AddButton(s.id, s.x, s.y, s.width, s.height, Key(s))) return false;
        }
    }
    const auto& sl = server_skin::kSpeedSlider;
    // A failed slider Create fails creation just as a failed button does.
    if (!m_slider.Create(sl.x, sl.y, sl.trackWidth, sl.trackHeight, sl.thumbWidth, sl.thumbHeight, this,
                         static_cast<uint32_t>(sl.trackId), static_cast<uint32_t>(sl.thumbId), sl.travelLeft,
                         sl.travelTop, sl.travelRight, sl.travelBottom, sl.orientation,
                         plat::Rgb(sl.keyR, sl.keyG, sl.keyB), &KovaServerResources(), "Origin"))
        return false;
    m_slider.SetRange(sl.maximum);
    m_slider.SetPos(sl.position);
    return true;
}

// The 1 ms tick reads the core through the atomic m_pTickCore, so a tick after OnDestroy stores
// nullptr does nothing. The timer is also stopped before the core is reset.
bool CMainWindow::StartCoreTimer() {
    m_pTickCore.store(m_pCore.get());
    return m_coreTimer.Start(std::chrono::milliseconds(1), [this] {
        if (CDvrCore* core = m_pTickCore.load()) core->TimerTick(m_coreTimer);
    });
}

void CMainWindow::OnDestroy() {
    m_savePoster.Close();
    WriteHeartbeat(m_heartbeat.End());
    // Capture threads and the core tick draw through the core: both end before it goes.
    m_captureSet.CloseAll();
    m_coreTimer.Stop();
    m_pTickCore.store(nullptr);
    for (uint32_t id = kClockTimer; id <= kConfigRetryTimer; ++id) KillTimer(id);
    // The full-screen view goes before the back buffer is detached and the core is reset.
    m_pFullScreen.reset();
    if (m_pClockOverlay) m_pClockOverlay->DestroyWindow();
    AttachBackBuffer(nullptr, {});
    CSkinWindow::OnDestroy();
    // Cleared before the core goes, so from here on handlers that test m_pSystem or m_pCore return
    // early.
    m_pSystem = nullptr;
    m_pCore.reset();
    AppendLogLine(kLog, "End program");
}

void CMainWindow::PostNcDestroy() {
    // The handler and restart flag are copied out first, because the base call deletes this object
    // and no member may be read after it. m_bRestart is set only by TestRestart.
    EndHandler onEnd = std::move(m_onEnd);
    const bool restart = m_bRestart;
    CSkinWindow::PostNcDestroy();  // deletes this object
    if (onEnd) onEnd(restart);
}

// ---- timers and painting ----

void CMainWindow::OnTimer(uint32_t id) {
    switch (id) {
        case kClockTimer:
            // Date and time are redrawn each second, and the drawing pause is checked again in
            // case the window was minimised or restored.
            InvalidateRect(kDateRect.Union(kTimeRect));
            UpdateDrawingPause();
            break;
        case kDiskTimer:
            if (m_pSystem) m_pSystem->UpdateRecordingDrives();
            UpdateFreeSpace();
            break;
        case kFullScreenTimer:
            // One-shot: the stored full-screen start enters full screen in the current mode, then
            // the timer kills itself.
            if (m_pSystem) EnterFullScreen(m_pSystem->GetLiveDisplay().GetMode(), -1, 1);
            Invalidate();
            KillTimer(kFullScreenTimer);
            break;
        case kHeartbeatTimer:
            WriteHeartbeat(m_heartbeat.Beat());
            break;
        case kRestartTimer:
            TestRestart();
            break;
        case kSettingsNoticeTimer:
            KillTimer(kSettingsNoticeTimer);
            ShowSettingsNotice();
            break;
        case kConfigRetryTimer:
            RetryConfigFile();
            break;
        default:
            break;
    }
}

void CMainWindow::ApplyLoadedLayout() {
    m_pSystem->GetLiveDisplay().AssignChannels(0);
    m_pSystem->GetLiveDisplay().ResetCellChannels();
}

// Nothing shows once the core is gone or the notice is empty.
void CMainWindow::ShowSettingsNotice() {
    if (!m_pCore || ConfigFileOf(*m_pCore).GetSettingsNotice().empty()) return;
    plat::MessageBox(this, ConfigFileOf(*m_pCore).GetSettingsNotice(), plat::LoadResString(IDS_APP_TITLE),
                     plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void CMainWindow::RetryConfigFile() {
    if (!m_pCore) return;
    // The state before the retry decides. Only a file that was awaited and now is not gets the
    // layout reapplied, the video redrawn and the notice shown; a file still awaited keeps the
    // timer running.
    const bool awaited = ConfigFileOf(*m_pCore).IsAwaited();
    ConfigFileOf(*m_pCore).RetryAwaited();
    if (ConfigFileOf(*m_pCore).IsAwaited()) return;
    KillTimer(kConfigRetryTimer);
    if (!awaited) return;
    // Something came at the path: loaded, or refused and replaced (then said, as at a start).
    ApplyLoadedLayout();
    m_pSystem->RedrawVideoArea();
    InvalidateVideo();
    ShowSettingsNotice();
}

void CMainWindow::TestRestart() {
    if (!m_pCore) return;
    const int64_t now = plat::TimeNow();
    if (!m_pCore->IsRestartDue(now)) return;
    // Without the right to reboot, the skip is logged at most once per kRestartWindowSeconds.
    // m_nRestartRefusedAt is negative until the first log and then holds its time.
    if (!plat::IsSystemRebootPermitted()) {
        // Once per restart window: the server keeps recording.
        if (m_nRestartRefusedAt < 0 || now - m_nRestartRefusedAt >= CDvrCore::kRestartWindowSeconds) {
            AppendLogLine(kLog, "Scheduled restart skipped: this user may not restart the PC.");
            m_nRestartRefusedAt = now;
        }
        return;
    }
    // Recording stops and m_bRestart is set before the window goes, so PostNcDestroy hands true to
    // the end handler.
    m_pSystem->Stop();
    m_bRestart = true;
    DestroyWindow();  // the restart is requested once the window and the core are gone
}

void CMainWindow::UpdateFreeSpace() {
    const plat::Drives drives = plat::Drives::Current();
    // Without a channel set the figure is 0 bytes, which the default format shows as "0.0 MB".
    const uint64_t bytes = m_pSystem ? FreeRecordingBytes(drives, m_pSystem->GetRecordingDrives()) : 0;
    // The format comes from the string resource and is checked by FormatFreeSpace.
    m_strFreeSpace = FormatFreeSpace(bytes, plat::LoadResString(IDS_FREE_SPACE_FORMAT));
    InvalidateRect(kFreeSpaceRect);
}

void CMainWindow::UpdateDrawingPause() {
    if (!m_pSystem) return;
    CLiveDisplay& display = m_pSystem->GetLiveDisplay();
    // Minimised, nobody sees the cells: the capture threads stop drawing them until the
    // window shows again (or the full-screen view does).
    const bool unseen = IsIconic() && !m_bFullScreen;
    if (unseen && !display.IsDrawingPaused())
        display.PauseDrawing(true);
    else if (!unseen && display.IsDrawingPaused())
        ResumeDrawing();
}

// Called from the clock check and from OnPaint.
void CMainWindow::ResumeDrawing() {
    // The cells are brought up to date first: they still show what they had when drawing
    // stopped.
    m_pSystem->GetLiveDisplay().PauseDrawing(false);
    m_pSystem->RedrawVideoArea();
    InvalidateVideo();
}

void CMainWindow::OnPaint(plat::Dc& dc) {
    // A paint means the window is seen again, so paused drawing resumes first.
    if (m_pSystem && m_pSystem->GetLiveDisplay().IsDrawingPaused()) ResumeDrawing();
    // Most paints are of the video area alone: the panel's texts are drawn only when their
    // part of the window is to be painted.
    const plat::Rect box = dc.GetClipBox();
    // An empty clip box counts as the whole window, so every panel part is drawn.
    auto needed = [&box](const plat::Rect& r) { return box.IsEmpty() || !box.Intersect(r).IsEmpty(); };
    // The logo box runs from 679,59 to 775,113, matching the logo's own 96 × 54 size.
    const plat::Rect logo{679, 59, 679 + kLogoWidth, 59 + kLogoHeight};
    const bool clock = needed(kDateRect.Union(kTimeRect));
    const bool space = needed(kFreeSpaceRect);
    if (!clock && !space && !needed(logo)) return;
    const int64_t now = plat::TimeNow();
    dc.SelectFont(plat::Font{"Microsoft Sans Serif", 14, 7, 400});
    dc.SetBkMode(plat::OPAQUE);
    dc.SetBkColor(plat::Rgb(0, 0, 0));
    dc.SetTextColor(kClockColour);
    if (clock) {
        dc.FillSolidRect(kDateRect.Union(kTimeRect), plat::Rgb(0, 0, 0));
        dc.DrawText(plat::FormatLocalTime("%Y/%m/%d", now), kDateRect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
        dc.DrawText(plat::FormatLocalTime("%H:%M:%S", now), kTimeRect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
    if (!m_logo.empty() && needed(logo)) dc.StretchDib(logo, kLogoWidth, kLogoHeight, m_logo.data());
    if (space) {
        // Free space is drawn in white on black, unlike the green clock.
        dc.SetTextColor(plat::Rgb(255, 255, 255));
        dc.FillSolidRect(kFreeSpaceRect, plat::Rgb(0, 0, 0));
        dc.DrawText(m_strFreeSpace, kFreeSpaceRect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
}

void CMainWindow::InvalidateVideo() { InvalidateRect(kVideoRect); }

// ---- password, commands ----

bool CMainWindow::VerifyAdminPassword() {
    if (m_pCore && m_pCore->IsAdminPasswordLost()) {
        // No entry can match a password nobody can read: say so instead of asking.
        AppendLogLine(kLog, "Protected operation refused: the administrator password must be set again.");
        plat::MessageBoxById(this, IDS_ADMIN_PASSWORD_LOST, 0, plat::MB_OK | plat::MB_ICONSTOP);
        return false;
    }
    CPasswordDlg dlg(this);
    // Cancelling the dialog, a missing core and a wrong entry all return false and are logged as
    // an incorrect password.
    const bool ok = dlg.DoModal() == plat::IDOK && m_pCore && m_pCore->CheckAdminPassword(dlg.Password());
    if (!ok) AppendLogLine(kLog, "Password incorrect.");
    return ok;
}

std::string CMainWindow::GetAdminPassword() { return m_pCore ? m_pCore->GetAdminPassword() : std::string(); }

bool CMainWindow::PasswordAllows(int operation) {
    // Unprotected operations pass without asking, and so does every operation when there is no
    // core.
    if (!m_pCore || !m_pCore->IsOperationProtected(operation)) return true;
    return VerifyAdminPassword();
}

bool CMainWindow::AnyCameraEnabled() const {
    if (!m_pSystem) return false;
    for (int i = 0; i < CChannelBank::kCaptureCameras; ++i)
        if (m_pSystem->GetCamera(i)->IsEnabled()) return true;
    return false;
}

void CMainWindow::ExitQuestion() {
    // Exit may need the password and then a Yes; any other answer keeps the server running.
    if (!PasswordAllows(CDvrCore::kProtectExit)) return;
    if (plat::MessageBoxById(this, IDS_EXIT_QUESTION, IDS_EXIT_CAPTION, plat::MB_YESNO | plat::MB_ICONQUESTION) ==
        plat::IDYES)
        DestroyWindow();
}

void CMainWindow::OnClose() { ExitQuestion(); }

// Id ranges: 230 to 238 are layout buttons, 182 to 197 the sixteen camera buttons, then the
// channel set's menu commands, 490 to 511 PTZ, and finally single commands. Unknown ids return
// false.
bool CMainWindow::OnCommand(int id) {
    if (!m_pCore) return false;
    if (id >= 230 && id <= 238) {
        OnLayoutButton(id);
    } else if (id >= 182 && id <= 197) {
        OnCameraButton(id);
    } else if (id >= CDvrSystem::kFirstMenuCommand && id <= CDvrSystem::kLastMenuCommand) {
        // A dialog that was cancelled, or is not there yet, leaves the file as it is.
        if (m_pSystem->OnChannelMenuCommand(id)) SaveConfigFile();
    } else if (id >= 490 && id <= 511) {
        OnPtzCommand(id);
    } else {
        switch (id) {
            case 198: ExitQuestion(); return true;  // the window may be gone now
            case 200: RunDisplaySetup(); break;
            case 201: RunProgramSetup(); break;
            case 202: OnTour(); break;
            case 203: OnRecordSetup(); break;
            case 204:
                if (PasswordAllows(CDvrCore::kProtectMinimise)) ShowWindow(plat::SW_SHOWMINIMIZED);
                break;
            case 205: ShowAbout(); break;
            case 206:
                if (PasswordAllows(CDvrCore::kProtectViewer)) StartProgram("KOVAViewer");
                break;
            default: return false;
        }
    }
    // A handled command repaints the video, unless it destroyed the window.
    if (IsWindow()) InvalidateVideo();
    return true;
}

void CMainWindow::OnRecordSetup() {
    if (!PasswordAllows(CDvrCore::kProtectRecordSetup)) return;
    CRecAlarmSetUp sheet(plat::LoadResString(IDS_RECORD_ALARM_SETUP_CAPTION), this);
    sheet.SetChannelSet(&m_pCore->GetDvrSystem());
    // Cancel puts the cameras back from the copy the sheet took when it opened, so only OK
    // has anything to write.
    if (sheet.DoModal() == plat::IDOK) SaveConfigFile();
}

void CMainWindow::OnLayoutButton(int id) {
    if (!AnyCameraEnabled() || !PasswordAllows(CDvrCore::kProtectLayout)) return;
    CLiveDisplay& display = m_pSystem->GetLiveDisplay();
    // Id 238 enters full screen in the current mode and changes nothing else.
    if (id == 238) {
        EnterFullScreen(display.GetMode(), -1, 1);
        return;
    }
    // 230 gives mode 7 and 237 mode 0. Only mode 0 is zoomed, and the new layout is written to the
    // configuration file.
    const int mode = 7 - (id - 230);
    display.SetUserMode(mode);
    display.SetZoom(mode == 0 ? 1 : 0);
    m_pSystem->SetLayoutMode(mode);
    display.ResetCellChannels();
    m_pSystem->RedrawVideoArea();
    InvalidateVideo();
    SaveConfigFile();
}

void CMainWindow::OnCameraButton(int id) {
    if (!PasswordAllows(CDvrCore::kProtectLayout)) return;
    // Id 182 is camera 0 and 197 is camera 15; an enabled camera fills the one-cell full-screen
    // layout.
    const int c = id - 182;
    CCamera* camera = m_pSystem->GetCamera(c);
    if (!camera || !camera->IsEnabled()) return;
    EnterFullScreen(CLiveDisplay::kOneCellMode, 0, 1);
    m_pSystem->GetLiveDisplay().AssignCell(0, c);
    m_pSystem->RedrawVideoArea();
}

void CMainWindow::OnTour() {
    if (!PasswordAllows(CDvrCore::kProtectLayout) || !AnyCameraEnabled()) return;
    CLiveDisplay& display = m_pSystem->GetLiveDisplay();
    // Mode and auto-cycle settings are read before OnLayoutKey(1) enters full screen in mode 7 and
    // turns auto cycle off.
    const int mode = display.GetMode();
    const int interval = display.GetAutoCycleInterval();
    const int cycle = display.GetAutoCycle();
    // The tour refills every cell as it cycles; leaving it puts the window's cells back.
    const CLiveDisplay::CellMap cells = display.GetCellMap();
    OnLayoutKey(1);
    // Nothing more happens when full screen was refused, for instance over a modal.
    if (!m_bFullScreen) return;
    // The first tour keeps the window's cells; a tour started while one runs leaves the saved
    // cells as they were.
    if (!m_tourCells) m_tourCells = cells;
    // The pre-tour settings replace what EnterFullScreen saved, so leaving full screen restores
    // them. The tour then cycles with interval 2 in the pre-tour mode.
    m_nSavedMode = mode;
    m_nSavedInterval = interval;
    m_bSavedAutoCycle = cycle;
    display.SetAutoCycle(1);
    display.SetAutoCycleInterval(2);
    m_pSystem->SetLayoutMode(mode);
}

void CMainWindow::OnPtzCommand(int id) {
    // Port and protocol follow the selected port before the password check. The protocol slot is
    // the port's low two bits, so port 5 uses slot 1.
    m_pCore->m_nPtzPort = m_pCore->m_nPtzSelectedPort;
    m_pCore->m_nPtzProtocol = m_pCore->m_nPtzPortProtocol[static_cast<size_t>(m_pCore->m_nPtzSelectedPort & 3)];
    if (!PasswordAllows(CDvrCore::kProtectPtz) || !m_pCore->m_bPtzEnable) return;
    if (id == 511) {
        m_pCore->m_nPtzSpeed = m_slider.GetPos();
        return;
    }
    if (id == 492) {
        RunPtzPortDialog();
        return;
    }
    // Queued for the sender's worker: the frames and their pauses never hold this thread.
    const int code = PtzCode(id);
    // A code of -1 sends nothing. The rest go with the current speed, which button 511 sets from
    // the slider.
    if (code > 0) m_pCore->SendPtzCommand(m_pCore->m_nPtzProtocol, m_pCore->m_nPtzPort, code, m_pCore->m_nPtzSpeed);
}

void CMainWindow::RunPtzPortDialog() {
    CComPortDlg dlg(this);
    dlg.m_nPort = m_pCore->m_nPtzSelectedPort;
    // Only OK changes the selected port and saves it.
    if (dlg.DoModal() != plat::IDOK || !m_pCore) return;
    m_pCore->m_nPtzSelectedPort = dlg.m_nPort;
    SaveConfigFile();
}

void CMainWindow::SaveConfigFile() {
    // The failure box shows only when a core exists, a path is set and Rewrite fails; with no
    // path, nothing is reported.
    if (!m_pCore || ConfigFileOf(*m_pCore).Rewrite() || m_pCore->m_strConfigFilePath.empty()) return;
    ShowSaveFailure();
}

void CMainWindow::ShowSaveFailure() {
    if (!m_pCore) return;
    // The operator's change stays in effect but would be gone after the next start: say so
    // where it was made (the log says why).
    plat::MessageBox(this,
                     FormatChecked(plat::LoadResString(IDS_CONFIG_SAVE_FAILED), {m_pCore->m_strConfigFilePath},
                                   "The settings could not be saved in %s."),
                     plat::kDefaultMessageBoxCaption, plat::MB_OK | plat::MB_ICONWARNING);
}

void CMainWindow::ShowAbout() {
    class AboutDlg : public plat::Dialog {
    public:
        explicit AboutDlg(plat::Wnd* parent) : plat::Dialog(IDD_ABOUTBOX, parent) {}
        bool OnInitDialog() override {
            plat::Dialog::OnInitDialog();
            SetDlgItemText(IDC_ABOUT_BUILD_DATE, "Sep  6 2004");
            SetDlgItemText(IDC_ABOUT_BUILD, "R-42K V1.0 Bulid");
            return true;
        }
    };
    AboutDlg dlg(this);
    dlg.DoModal();
}

void CMainWindow::StartProgram(const char* name) {
    // Programs of the system lie beside the server; one that is not there starts nothing.
    plat::SpawnProgram(plat::JoinPath(plat::ProgramFolder(), name), {});
}

// ---- layout keys and full screen ----

void CMainWindow::OnLayoutKey(int index) {
    // The keys are heard in every window of the program: a modal sheet of this window would
    // end up behind the full screen.
    if (!m_pSystem || HasModalRun()) return;
    if (index == 0) {
        // Key 0 only leaves full screen.
        if (m_bFullScreen) EnterFullScreen(0, -1, 0);
        return;
    }
    if (!AnyCameraEnabled()) return;
    // Key 1 is mode 7 and key 8 is mode 0. Keys 3 and 4 need 8 channels, keys 5 to 7 need 12 and
    // key 8 needs 16; key 1 also stops auto cycle.
    static constexpr int kModes[9] = {-1, 7, 6, 5, 4, 3, 2, 1, 0};
    static constexpr int kChannelsNeeded[9] = {0, 0, 0, 8, 8, 12, 12, 12, 16};
    if (index < 1 || index > 8 || g_nChannels < kChannelsNeeded[index]) return;
    EnterFullScreen(kModes[index], -1, 1);
    if (index == 1) m_pSystem->GetLiveDisplay().SetAutoCycle(0);
}

int CMainWindow::EnterFullScreen(int mode, int cycle, int enter) {
    if (!m_pSystem) return 0;
    CLiveDisplay& display = m_pSystem->GetLiveDisplay();
    if (enter) {
        // No full screen over a modal of this window: it would hide the modal.
        if (!m_bFullScreen && HasModalRun()) return 0;
        // The first entry saves mode, interval and auto cycle; later calls made while already in
        // full screen keep those saved values.
        if (!m_bFullScreen) {
            m_nSavedMode = display.GetMode();
            m_nSavedInterval = display.GetAutoCycleInterval();
            m_bSavedAutoCycle = display.GetAutoCycle();
            // The window lies under the view: it stops repainting the video area, and its
            // buttons never see the pointer leave them.
            AttachBackBuffer(nullptr, {});
            for (const auto& button : m_buttons) button->ResetState();
            m_pFullScreen = std::make_unique<plat::FullScreenView>(m_buffer, *this, plat::Point{kVideoX, kVideoY});
            m_pFullScreen->Show(*this);
            // The clock is part of the full-screen window, so no window manager can stack it
            // under that window.
            if (m_pClockOverlay && m_pClockOverlay->IsWindow())
                m_pFullScreen->Embed(*m_pClockOverlay, {m_pCore->m_nZoomDlgPosX, m_pCore->m_nZoomDlgPosY});
        }
        display.PauseDrawing(false);  // the view shows the cells even from a minimised window
        // -1 leaves the auto cycle as it is; any other value sets interval 5 with that cycle.
        if (cycle != -1) {
            display.SetAutoCycleInterval(5);
            display.SetAutoCycle(cycle);
        }
        m_pSystem->SetLayoutMode(mode);
        m_bFullScreen = true;
        InvalidateVideo();
        // Returns 1 when the state changed and 0 when nothing was done.
        return 1;
    }
    // Leaving restores the saved interval, cycle and mode, and the tour's cells once.
    display.SetAutoCycleInterval(m_nSavedInterval);
    display.SetAutoCycle(m_bSavedAutoCycle);
    if (m_tourCells) display.SetCellMap(*m_tourCells);
    m_tourCells.reset();
    m_pSystem->SetLayoutMode(m_nSavedMode);
    LeaveFullScreenView();
    m_bFullScreen = false;
    Invalidate();
    return 1;
}

void CMainWindow::LeaveFullScreenView() {
    // The overlay is taken out of the view before the view is destroyed. Then the back buffer
    // comes back and the window returns to skin size, centred.
    if (m_pFullScreen && m_pClockOverlay && m_pClockOverlay->IsWindow()) m_pFullScreen->Release(*m_pClockOverlay);
    m_pFullScreen.reset();
    AttachBackBuffer(&m_buffer, {kVideoX, kVideoY});
    MoveWindow({0, 0, server_skin::kWidth, server_skin::kHeight});
    CenterWindow();
}

// ---- mouse ----

void CMainWindow::OnMouseMove(uint32_t, plat::Point p) {
    if (!m_pCore) return;
    // Menu protection is refreshed at each move, so a change in the protected operations takes
    // effect at the pointer's next move.
    m_pSystem->SetMenuProtected(m_pCore->IsOperationProtected(CDvrCore::kProtectChannelMenu));
    m_pCore->OnMouseEvent(CDvrSystem::kMouseMove, p.x, p.y);
}

void CMainWindow::OnMouseLeave() {
    // Gone past the edge of the window: no cell is under the pointer any more.
    if (m_pCore) m_pCore->OnMouseEvent(CDvrSystem::kMouseMove, -1, -1);
}

void CMainWindow::OnLButtonDown(uint32_t, plat::Point p) {
    if (m_pCore) m_pCore->OnMouseEvent(CDvrSystem::kLeftButtonDown, p.x, p.y);
}

void CMainWindow::OnLButtonUp(uint32_t, plat::Point p) {
    if (!m_pCore) return;
    m_pCore->OnMouseEvent(CDvrSystem::kLeftButtonUp, p.x, p.y);
    // The About box opens on release inside kAboutRect, and only outside full screen.
    if (!m_bFullScreen && kAboutRect.Contains(p)) ShowAbout();
}

void CMainWindow::OnRButtonDown(uint32_t, plat::Point p) {
    // Right button down and double click reach the core only outside full screen.
    if (m_pCore && !m_bFullScreen) m_pCore->OnMouseEvent(CDvrSystem::kRightButtonDown, p.x, p.y);
}

void CMainWindow::OnRButtonDblClk(uint32_t, plat::Point p) {
    if (m_pCore && !m_bFullScreen) m_pCore->OnMouseEvent(CDvrSystem::kRightDoubleClick, p.x, p.y);
}

void CMainWindow::OnRButtonUp(uint32_t, plat::Point p) {
    // During a modal the right button up is ignored. In full screen it leaves full screen, after
    // storing the overlay's place and the registry settings.
    if (!m_pCore || HasModalRun()) return;
    if (!m_bFullScreen) {
        m_pCore->OnMouseEvent(CDvrSystem::kRightButtonUp, p.x, p.y);
        return;
    }
    if (m_pClockOverlay && m_pClockOverlay->IsWindow()) {
        const plat::Rect r = m_pClockOverlay->GetWindowRect();
        m_pCore->m_nZoomDlgPosX = r.left;
        m_pCore->m_nZoomDlgPosY = r.top;
    }
    m_pCore->SaveRegistrySettings();
    EnterFullScreen(0, -1, 0);
}

void CMainWindow::OnMButtonDown(uint32_t, plat::Point p) {
    if (m_pCore) m_pCore->OnMouseEvent(CDvrSystem::kMiddleButtonDown, p.x, p.y);
}

void CMainWindow::OnMButtonUp(uint32_t, plat::Point p) {
    if (m_pCore) m_pCore->OnMouseEvent(CDvrSystem::kMiddleButtonUp, p.x, p.y);
}

// ---- the channel set's dialogs ----

bool CMainWindow::RunCameraSetupSheet(int channel, const std::string& caption) {
    // Returns false, and shows no sheet, when there is no channel set or camera.
    CCamera* camera = m_pSystem ? m_pSystem->GetCamera(channel) : nullptr;
    if (!camera) return false;
    CCameraSetupSheet sheet(caption, this);
    sheet.m_pCamera = camera;
    return sheet.DoModal() == plat::IDOK;
}

bool CMainWindow::RunRenameDialog(int channel, std::string& name, plat::COLORREF& colour) {
    CRenameDlg dlg(this);
    // Name and colour are passed in and out but change only on OK; the other cameras' names go to
    // the dialog.
    dlg.m_strOldName = dlg.m_strNewName = name;
    dlg.m_nColor = colour;
    if (m_pSystem) dlg.m_otherNames = OtherCameraNames(*m_pSystem, channel);
    if (dlg.DoModal() != plat::IDOK) return false;
    name = dlg.m_strNewName;
    colour = dlg.m_nColor;
    return true;
}

bool CMainWindow::RunPictureDialog(int channel) {
    CCamera* camera = m_pSystem ? m_pSystem->GetCamera(channel) : nullptr;
    if (!camera || !m_pCore) return false;
    // The capture controls wrap m_captureSet only for the dialog's life.
    CCaptureSetControls capture(m_captureSet);
    CPictureAdjustDlg dlg(this);
    dlg.SetProfile(&m_pCore->GetProfile());
    dlg.SetCapture(&capture);
    dlg.m_nChannel = channel;
    dlg.m_strCameraName = camera->GetName();
    return dlg.DoModal() == plat::IDOK;
}

// ---- setup sheets ----

void CMainWindow::RunProgramSetup() {
    // Gated by the admin password flag alone, not by the per-operation protection used elsewhere.
    if (m_pCore->m_bAdminPassword && !VerifyAdminPassword()) return;
    CCaptureSetControls capture(m_captureSet);
    CServerUserServices services(ServerServicesOf(*m_pCore));
    CVISKSetup sheet(plat::LoadResString(IDS_PROGRAM_SETUP_CAPTION), this, m_pCore.get(), &capture, 0, &services);
    if (sheet.DoModal() == plat::IDOK) SaveConfigFile();
}

void CMainWindow::RunDisplaySetup() {
    if (!PasswordAllows(CDvrCore::kProtectDisplaySetup)) return;
    CCaptureSetControls capture(m_captureSet);
    COtherSetup sheet(plat::LoadResString(IDS_DISPLAY_SETUP_CAPTION), this, m_pCore.get(), &capture);
    sheet.DoModal();
    // Names committed by a camera change stay after Cancel too.
    SaveConfigFile();
}
