/*
 * The client's skinned main window. It builds the server's core without its services, the LAN
 * clients, and the modem link with its frame display, and drives them from one 1 ms core timer
 * whose per-tick step follows the site's connection kind. OnCommand handles layouts,
 * single-channel view, connect and disconnect. Camera edits fetch the site's settings over LAN or
 * modem, load them into the local camera, run the rename or setup dialog and send the result back.
 * OnDestroy tears down in a fixed order so the tick never meets freed objects.
 */
#include "monitor/remote_main_wnd.h"

#include <algorithm>

#include "lib/persistence/log_writer.h"
#include "lib/pictures/image_helpers.h"
#include "lib/pictures/jpeg_picture_file.h"
#include "lib/protocol/settings_protocol.h"
#include "lib/protocol/settings_reply_gatherer.h"
#include "lib/skin/skin_button.h"
#include "monitor/lan_watches.h"
#include "monitor/modem/modem_site_link.h"
#include "monitor/modem_frame_show.h"
#include "monitor/remote_clients.h"
#include "monitor/remote_skin_layout.h"
#include "monitor/site_setup_dlg.h"
#include "monitor/wait/connect_wait_dlg.h"
#include "monitor/wait/settings_wait_dlg.h"
#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "platform/draw/dc.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "resources/ids/zelt_remote.h"
#include "resources/monitor/zelt_remote_resources.h"
#include "server/core/dvr_core.h"
#include "server/display/dvr_system.h"
#include "server/setup/camera_setup_sheet.h"
#include "server/setup/rename_dlg.h"
#include "server/channels/camera_names.h"

using namespace zeltremote;

namespace {

constexpr int kLogoWidth = 96;
constexpr int kLogoHeight = 54;
// The video area is 640 by 480 from the window's video origin.
const plat::Rect kVideoRect{CRemoteMainWnd::kVideoX, CRemoteMainWnd::kVideoY, CRemoteMainWnd::kVideoX + 640,
                            CRemoteMainWnd::kVideoY + 480};
const plat::Rect kDateRect{679, 434, 770, 465};
const plat::Rect kTimeRect{679, 465, 770, 496};
const plat::Rect kAboutRect{687, 71, 783, 125};
const plat::Rect kLogoRect{679, 81, 679 + kLogoWidth, 81 + kLogoHeight};
constexpr plat::COLORREF kClockColour = plat::Rgb(50, 200, 50);
constexpr int kChannels = 16;
// The layout mode OnChannelButton sets to show one channel alone.
constexpr int kSingleLayout = 7;

}  // namespace

CRemoteMainWnd::CRemoteMainWnd(std::string profileKey) : m_profileKey(std::move(profileKey)) {
    std::vector<uint8_t> rgb =
        ReadJpegPictureFile(plat::JoinPath(plat::ProgramFolder(), "logo.jpg"), kLogoWidth, kLogoHeight);
    // A missing or unreadable logo leaves m_logo empty, and OnPaint then draws none.
    if (!rgb.empty()) {
        // The logo becomes a 24-bit DIB of 96 x 54 x 3 = 15,552 bytes for StretchDib.
        m_logo.assign(static_cast<size_t>(kLogoWidth * kLogoHeight * 3), 0);
        RgbToDib24(kLogoWidth, kLogoHeight, rgb.data(), m_logo.data());
    }
}

CRemoteMainWnd::~CRemoteMainWnd() = default;

bool CRemoteMainWnd::CreateMain(const std::string& title) {
    return CreateSkinned(remote_skin::kWidth, remote_skin::kHeight, remote_skin::kBackgroundId, "Origin", 0, 0, title,
                         plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_SYSMENU,
                         {0, 0, remote_skin::kWidth, remote_skin::kHeight}, nullptr, false, &ZeltRemoteResources());
}

bool CRemoteMainWnd::CreateButtons() {
    const plat::COLORREF key = plat::Rgb(remote_skin::kKeyR, remote_skin::kKeyG, remote_skin::kKeyB);
    auto add = [&](const remote_skin::ButtonSpec& s) {
        auto button = std::make_unique<CSkinButton>();
        if (!button->Create(s.x, s.y, s.width, s.height, s.id, this, static_cast<uint32_t>(s.id), true, true, "Origin",
                            key, 0, true, &ZeltRemoteResources()))
            return false;
        m_buttons.push_back(std::move(button));
        return true;
    };
    // Any button that fails to create makes OnCreate fail with -1.
    for (const auto& s : remote_skin::kFixedButtons)
        if (!add(s)) return false;
    // The channel buttons follow the fixed ones, one for each of the 16 channels.
    for (int i = 0; i < kChannels; ++i)
        if (!add(remote_skin::ChannelButton(i))) return false;
    return true;
}

int CRemoteMainWnd::OnCreate() {
    if (CSkinWindow::OnCreate() == -1) return -1;
    if (!CreateButtons()) return -1;
    // The client shows sixteen cameras whatever the site has; the site's replies say which.
    g_nChannels = kChannels;
    // The core alone: the client installs none of the server's services, so it listens on
    // no port and answers no modem.
    m_pCore = std::make_unique<CDvrCore>(nullptr, m_buffer, m_profileKey);
    // m_pSystem points into the core and is cleared in OnDestroy before the core goes.
    m_pSystem = &m_pCore->GetDvrSystem();
    m_pSystem->SetDisplayOrigin(kVideoX, kVideoY);
    m_pSystem->SetHost(this);
    m_pClients = std::make_unique<CRemoteClients>(*m_pSystem, [this] { OnLoginRefused(); });
    m_pClients->SetRefusedFrameHandler([this] { OnSiteLost(IDS_FRAME_REFUSED); });
    m_pModem = std::make_unique<monitor::CModemRemoteLink>();
    // The lost-call handler runs on the tick's thread, so it only posts OnSiteLost to the
    // user-interface thread.
    m_pModemShow = std::make_unique<CModemFrameShow>(*m_pSystem, *m_pModem,
                                                     [poster = m_poster, this] { poster.Post([this] { OnSiteLost(IDS_SITE_LOST); }); });
    m_pModem->SetFrameSink(m_pModemShow.get());

    m_site = SiteSettings::Load(m_pCore->GetProfile());
    // Sets the tick's LAN or modem step from the loaded site settings.
    ApplySwitches();

    SetTimer(kClockTimer, 1000);
    plat::SetWindowIcon(*this, IDI_MAINFRAME);
    ShowLayout(kAllLayout);
    // Every channel starts switched off until the site's frames turn them on.
    for (int i = 0; i < kChannels; ++i) m_pSystem->EnableChannel(i, 0);
    AttachBackBuffer(&m_buffer, {kVideoX, kVideoY});
    m_pSystem->RedrawVideoArea();
    return 0;
}

// m_bLanStep is atomic because the tick thread reads it while the user-interface thread changes it
// after the site dialog.
void CRemoteMainWnd::ApplySwitches() {
    // LAN: the remote clients' per-tick step; modem: the link's.
    m_bLanStep.store(IsLan());
}

bool CRemoteMainWnd::StartCoreTimer() {
    // Each 1 ms tick runs the core, then only one of the two connection steps.
    return m_coreTimer.Start(std::chrono::milliseconds(1), [this] {
        m_pCore->TimerTick(m_coreTimer);
        if (m_bLanStep.load())
            m_pClients->ProcessPendingSettings();
        else
            m_pModem->Tick();
    });
}

void CRemoteMainWnd::OnDestroy() {
    // The tick uses the core and the clients: it ends before either goes.
    m_coreTimer.Stop();
    m_poster.Close();
    KillTimer(kClockTimer);
    AttachBackBuffer(nullptr, {});
    CSkinWindow::OnDestroy();
    // The link hangs up and joins its worker before the display its frames go to.
    m_pModem.reset();
    // The frame show goes after the link, which holds it as its frame sink.
    m_pModemShow.reset();
    m_pClients.reset();
    // m_pSystem is cleared before the core it points into; OnSiteLost checks it.
    m_pSystem = nullptr;
    m_pCore.reset();
}

void CRemoteMainWnd::PostNcDestroy() {
    // m_onEnd is moved out first because PostNcDestroy deletes this object, after which no member
    // may be read.
    std::function<void()> onEnd = std::move(m_onEnd);
    CSkinWindow::PostNcDestroy();  // deletes this object
    if (onEnd) onEnd();
}

void CRemoteMainWnd::OnTimer(uint32_t id) {
    // Only the date and time boxes repaint each second.
    if (id == kClockTimer) InvalidateRect(kDateRect.Union(kTimeRect));
}

void CRemoteMainWnd::OnPaint(plat::Dc& dc) {
    const int64_t now = plat::TimeNow();
    dc.SelectFont(plat::Font{"Microsoft Sans Serif", 14, 7, 400});
    dc.SetBkMode(plat::OPAQUE);
    dc.SetBkColor(plat::Rgb(0, 0, 0));
    dc.SetTextColor(kClockColour);
    dc.DrawText(plat::FormatLocalTime("%Y/%m/%d", now), kDateRect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    dc.DrawText(plat::FormatLocalTime("%H:%M:%S", now), kTimeRect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    if (!m_logo.empty()) dc.StretchDib(kLogoRect, kLogoWidth, kLogoHeight, m_logo.data());
}

void CRemoteMainWnd::InvalidateVideo() { InvalidateRect(kVideoRect); }

// ---- commands ----

bool CRemoteMainWnd::OnCommand(int id) {
    if (!m_pCore) return false;
    // Ids 175 to 190 are the channel buttons: 175 is channel 0 and 190 is channel 15.
    if (id >= 175 && id <= 190) {
        OnChannelButton(id - 175);
        // A button released without a move over it keeps its pressed picture; a channel
        // button shows no state of its own, so it goes back to normal.
        for (const auto& button : m_buttons)
            if (button->GetDlgCtrlID() == id) button->ResetState();
        return true;
    }
    switch (id) {
        case 130:
        // After a yes, DestroyWindow has run, so nothing after the call may touch the window.
        case 131: ExitQuestion(); return true;  // the window may be gone now
        case 141: ShowWindow(plat::SW_SHOWMINIMIZED); return true;
        case 142: ShowAbout(); return true;
        case 132: OnSiteSettings(); return true;
        case 135: OnConnect(); return true;
        case 133: OnDisconnect(); return true;
        case 136:
            m_pSystem->GetLiveDisplay().SetSelectedCell(-1);
            m_pSystem->RedrawVideoArea();
            InvalidateVideo();
            return true;
        case 240: ShowLayout(6); return true;
        case 241: ShowLayout(4); return true;
        case 242: ShowLayout(1); return true;
        case 243: ShowLayout(0); return true;
        case static_cast<int>(CameraEdit::kRename):
        // Both edits act on the channel of the selected cell, through OnCameraCommand.
        case static_cast<int>(CameraEdit::kSetupSheet): OnCameraCommand(static_cast<CameraEdit>(id)); return true;
        default: break;
    }
    if (id >= CDvrSystem::kFirstMenuCommand && id <= CDvrSystem::kLastMenuCommand)
        return m_pSystem->OnChannelMenuCommand(id), true;
    return false;
}

void CRemoteMainWnd::ExitQuestion() {
    if (plat::MessageBoxById(this, IDS_EXIT_QUESTION, IDS_EXIT_PROMPT_CAPTION, plat::MB_YESNO | plat::MB_ICONQUESTION) ==
        plat::IDYES)
        DestroyWindow();
}

void CRemoteMainWnd::OnClose() { ExitQuestion(); }

void CRemoteMainWnd::ShowLayout(int mode) {
    CLiveDisplay& display = m_pSystem->GetLiveDisplay();
    display.SetUserMode(mode);
    m_pSystem->SetLayoutMode(mode);
    // Each cell of the layout shows the channel of its own number, so cell 3 shows channel 3.
    for (int cell = 0; cell < CLiveDisplay::CellCount(mode); ++cell) display.AssignCell(cell, cell);
    m_pSystem->RedrawVideoArea();
    InvalidateVideo();
}

void CRemoteMainWnd::OnChannelButton(int channel) {
    // Pressing the channel already shown alone goes back to the all-channels layout; any other
    // channel is shown alone.
    if (m_bSingleView && channel == m_nSingleChannel) {
        m_bSingleView = false;
        ShowLayout(kAllLayout);
        return;
    }
    m_bSingleView = true;
    m_nSingleChannel = channel;
    m_pSystem->SetLayoutMode(kSingleLayout);
    m_pSystem->GetLiveDisplay().AssignCell(0, channel);
    m_pSystem->RedrawVideoArea();
    InvalidateVideo();
}

void CRemoteMainWnd::OnSiteSettings() {
    // The site settings cannot change while the video client is connected.
    if (m_pClients->HasConnections()) {
        plat::MessageBox(this, plat::LoadResString(IDS_SETTINGS_WHILE_CONNECTED), "Error", plat::MB_OK | plat::MB_ICONSTOP);
        return;
    }
    CSiteSetupDlg dlg(m_pCore->GetProfile(), this);
    dlg.m_site = m_site;
    if (dlg.DoModal() != plat::IDOK) return;
    m_site = dlg.m_site;
    // A change of connection kind takes effect on the next tick.
    ApplySwitches();
}

void CRemoteMainWnd::OnConnect() {
    // Without a user name or password, connect does nothing.
    if (m_site.name.empty() || m_site.password.empty()) return;
    if (IsLan())
        ConnectLan();
    else
        DialModem();
}

void CRemoteMainWnd::ConnectLan() {
    // An empty address or an existing connection is refused with a message.
    if (m_site.address.empty() || m_pClients->HasConnections()) {
        plat::MessageBoxById(this, IDS_CANNOT_CONNECT, IDS_REMOTE_TITLE, plat::MB_OK | plat::MB_ICONSTOP);
        return;
    }
    if (m_pClients->ConnectToSite(m_site.address, m_site.name, m_site.password, m_site.folder) != 1) return;
    LanConnectionWatch watch(*m_pClients);
    CConnectWaitDlg wait(watch, this);
    // A cancelled wait stops the clients, ending a connect still under way.
    if (wait.DoModal() == plat::IDCANCEL && m_pClients) m_pClients->Stop();
}

void CRemoteMainWnd::DialModem() {
    // Missing modem details or a call already up end the dial silently.
    if (m_site.modemName.empty() || m_site.phoneNumber.empty() || m_pModem->IsConnected()) return;
    // A modem that cannot be opened, or a dial under way: the link says nothing more.
    if (m_pModem->DialSite(m_site.modemName, m_site.phoneNumber, m_site.name, m_site.password, m_site.folder) != 1)
        return;
    CConnectWaitDlg wait(*m_pModem, this);
    // A cancelled wait closes the link, ending the dial.
    if (wait.DoModal() == plat::IDCANCEL && m_pModem) m_pModem->Close();
}

void CRemoteMainWnd::OnDisconnect() {
    m_pClients->Stop();
    m_pModem->Close();
    // All channels are switched off so the last pictures are not left showing.
    for (int i = 0; i < kChannels; ++i) m_pSystem->EnableChannel(i, 0);
    m_pSystem->RedrawVideoArea();
    Invalidate();
}

void CRemoteMainWnd::OnLoginRefused() {
    plat::MessageBoxById(this, IDS_LOGIN_REFUSED, IDS_LOGIN_REFUSED_CAPTION, plat::MB_OK | plat::MB_ICONSTOP);
}

// A loss posted after OnDestroy finds m_pSystem null and does nothing.
void CRemoteMainWnd::OnSiteLost(int message) {
    if (!m_pSystem) return;
    // The cells show the site gone rather than its last pictures as if live.
    for (int i = 0; i < kChannels; ++i) m_pSystem->EnableChannel(i, 0);
    m_pSystem->RedrawVideoArea();
    Invalidate();
    plat::MessageBoxById(this, static_cast<uint32_t>(message), IDS_REMOTE_TITLE, plat::MB_OK | plat::MB_ICONSTOP);
}

void CRemoteMainWnd::ShowAbout() {
    plat::Dialog dlg(IDD_ABOUTBOX, this);
    dlg.DoModal();
}

// ---- camera commands ----

void CRemoteMainWnd::OnCameraCommand(CameraEdit edit) {
    const int cell = m_pSystem->GetLiveDisplay().GetSelectedCell();
    // With no cell selected (-1), the channel is -1 and nothing is edited.
    const int channel = cell >= 0 ? m_pSystem->GetLiveDisplay().GetCellChannel(cell) : -1;
    if (channel < 0 || channel >= kChannels) return;
    EditCamera(edit, channel);
}

std::optional<settings_protocol::SettingsReply> CRemoteMainWnd::FetchCameraSettings(int channel) {
    if (IsLan()) {
        CRemoteSettingClient* client = m_pClients->GetSettingClient();
        // The LAN path needs a setting client and a request sent; either missing gives no
        // settings.
        if (!client || !client->GetSettings(m_pClients->GetAddress(), channel)) return {};
        LanSettingsWatch watch(*client);
        CSettingsWaitDlg wait(watch, this);
        if (wait.DoModal() != plat::IDOK) {
            // A cancelled wait is silent; only a failed reply is told to the user.
            if (watch.HasFailed()) TellSettingsRefused();
            return {};
        }
        if (!client->Reply()) return {};
        return *client->Reply();
    }
    // 0 from RequestSiteSettings means no request went out.
    if (m_pModem->RequestSiteSettings(channel) == 0) return {};
    CSettingsWaitDlg wait(*m_pModem, this);
    if (wait.DoModal() != plat::IDOK) {
        if (m_pModem->HasFailed()) TellSettingsRefused();
        return {};
    }
    // The link stored only a reply that answers this camera and holds the N bytes it
    // announces; the wire-format library checks the rest of it as over the LAN.
    std::vector<uint8_t> bytes(m_pModem->GetSettingsReplyLength());
    // The buffer is sized to the stored reply; a zero length or a failed copy gives no settings.
    if (bytes.empty() || !m_pModem->CopySettingsReply(bytes.data(), bytes.size())) return {};
    std::string why;
    // The reply is read against the channel asked for, and `why` names what failed for the log
    // line below.
    std::optional<settings_protocol::SettingsReply> reply =
        settings_protocol::ReadWholeReply(bytes.data(), bytes.size(), channel, &why);
    if (!reply) {
        AppendLogLine("Remote.log", ("Remote Setting reply refused - " + why).c_str());
        TellSettingsRefused();
    }
    return reply;
}

void CRemoteMainWnd::TellSettingsRefused() {
    plat::MessageBoxById(this, IDS_SETTINGS_REPLY_REFUSED, IDS_REMOTE_TITLE, plat::MB_OK | plat::MB_ICONSTOP);
}

void CRemoteMainWnd::SendCameraSettings(int channel) {
    // Over the LAN the setting client sends; on the modem the camera is saved here and sent by the
    // link.
    if (IsLan()) {
        if (CRemoteSettingClient* client = m_pClients->GetSettingClient())
            client->SendSettings(m_pClients->GetAddress(), channel);
        return;
    }
    CCamera* camera = m_pSystem->GetCamera(channel);
    // A missing camera, or a saved size of 0 or less, sends nothing.
    std::vector<uint8_t> blob(settings_protocol::kMaxBlobBytes);
    const int size = camera ? camera->Save(blob.data(), blob.size()) : 0;
    if (size > 0) m_pModem->SendSiteSettings(channel, blob.data(), static_cast<size_t>(size));
}

bool CRemoteMainWnd::EditCamera(CameraEdit edit, int channel) {
    const std::optional<settings_protocol::SettingsReply> reply = FetchCameraSettings(channel);
    if (!reply) return false;
    if (!reply->hasSettings) {
        plat::MessageBox(this, plat::LoadResString(IDS_NO_SITE_SETTINGS), "Error", plat::MB_OK | plat::MB_ICONSTOP);
        return false;
    }
    // The N bytes hold the blob, then the device list.
    const std::vector<uint8_t>& body = reply->body;
    CCamera* camera = m_pSystem->GetCamera(channel);
    // Load returns how many body bytes the blob took; the rest is the device list.
    const int used = camera ? camera->Load(body.data(), body.size()) : 0;
    if (used <= 0) {
        AppendLogLine("Remote.log", ("The settings of camera " + std::to_string(channel + 1) + " were refused.").c_str());
        // The log counts cameras from 1, so channel 0 is camera 1.
        TellSettingsRefused();
        return false;
    }
    // A camera that is not enabled is loaded but neither edited nor sent.
    if (!camera->IsEnabled()) return false;
    // What follows the blob is the site's list of voice modem lines; a damaged list is none.
    settings_protocol::ReadVoiceDevices(body.data() + used, body.size() - static_cast<size_t>(used), &m_replyDevices);
    bool ok = false;
    if (edit == CameraEdit::kRename) {
        CRenameDlg dlg(this);
        dlg.m_strOldName = dlg.m_strNewName = camera->GetName();
        dlg.m_nColor = camera->GetColor();
        dlg.m_otherNames = OtherCameraNames(*m_pSystem, channel);
        // A rename counts only when OK was pressed and SetName accepted the new name.
        ok = dlg.DoModal() == plat::IDOK && camera->SetName(dlg.m_strNewName);
    } else {
        CCameraSetupSheet sheet(camera->GetName(), this);
        sheet.m_pCamera = camera;
        ok = sheet.DoModal() == plat::IDOK;
    }
    // Only an accepted edit goes back to the site.
    if (ok) SendCameraSettings(channel);
    return ok;
}

bool CRemoteMainWnd::RunRenameDialog(int channel, std::string&, plat::COLORREF&) {
    // The name lives on the site: it is changed there, and the next frame brings it back.
    EditCamera(CameraEdit::kRename, channel);
    return false;
}

bool CRemoteMainWnd::RunCameraSetupSheet(int channel, const std::string&) {
    EditCamera(CameraEdit::kSetupSheet, channel);
    return false;
}

// ---- mouse ----

void CRemoteMainWnd::OnMouseMove(uint32_t, plat::Point p) {
    // Mouse events are dropped while no core exists.
    if (m_pCore) m_pCore->OnMouseEvent(CDvrSystem::kMouseMove, p.x, p.y);
}

void CRemoteMainWnd::OnLButtonDown(uint32_t, plat::Point p) {
    if (m_pCore) m_pCore->OnMouseEvent(CDvrSystem::kLeftButtonDown, p.x, p.y);
}

void CRemoteMainWnd::OnLButtonUp(uint32_t, plat::Point p) {
    if (!m_pCore) return;
    m_pCore->OnMouseEvent(CDvrSystem::kLeftButtonUp, p.x, p.y);
    // The about box also opens on a release inside its area, after the core has had the event.
    if (kAboutRect.Contains(p)) ShowAbout();
}

void CRemoteMainWnd::OnRButtonDown(uint32_t, plat::Point p) {
    if (m_pCore) m_pCore->OnMouseEvent(CDvrSystem::kRightButtonDown, p.x, p.y);
}

void CRemoteMainWnd::OnRButtonUp(uint32_t, plat::Point p) {
    // Right-button releases are not passed to the core while a modal dialog runs.
    if (m_pCore && !HasModalRun()) m_pCore->OnMouseEvent(CDvrSystem::kRightButtonUp, p.x, p.y);
}
