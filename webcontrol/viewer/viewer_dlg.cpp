/*
 * The viewer's main window paints the skin, clock and buttons, and owns the session through a
 * holder that is built in OnInitDialog and torn down in OnDestroy. It also serves as that
 * session's host, making its links and drawing its channels. Timers drive the clock every second,
 * video polling every 100 ms and audio polling every 3 s; the last two run only while polling is
 * on. Buttons change the layout model, send letters over the command link or open the settings
 * dialogs, and mouse presses on the video area pick, swap and replace cells. Full screen hands the
 * back buffer and the clock window to a separate view and takes them back on leaving.
 */
#include "viewer_dlg.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "resources/ids/okarin_viewer.h"
#include "resources/okarin_viewer/okarin_viewer_resources.h"
#include "webcontrol/addressbook/server_list_dlg.h"
#include "webcontrol/playback/playback_dlg.h"
#include "webcontrol/settings/alarm_audio_dlg.h"
#include "webcontrol/settings/change_server_dlg.h"
#include "webcontrol/settings/ptz_camera_dlg.h"
#include "webcontrol/settings/record_setup_dlg.h"
#include "webcontrol/record/ui/avi_frame_stamp.h"
#include "webcontrol/record/ui/snapshot_dlg.h"
#include "webcontrol/viewer/async_link.h"
#include "webcontrol/viewer/viewer_skin_layout.h"

namespace okarin {

namespace {

using namespace okarin_ids;

constexpr int kVideoX = okarin_skin::kVideoX;
constexpr int kVideoY = okarin_skin::kVideoY;
// The video area is 640 x 480 pixels from the skin's video origin; mouse points are made relative
// to that origin before a cell is looked up.
constexpr plat::Rect kVideoArea = {kVideoX, kVideoY, kVideoX + 640, kVideoY + 480};
constexpr plat::Rect kAboutArea = {679, 59, 775, 113};
constexpr plat::Rect kDateBox = {682, 410, 773, 432};
constexpr plat::Rect kTimeBox = {682, 432, 773, 457};
constexpr uint32_t kAboutTemplate = 1;
constexpr plat::COLORREF kClockGreen = 0x32C832;

// The pan/tilt/zoom letter of each pad and lens button.
const char* PtzLetter(int id) {
    // Each pad and lens button sends one letter as a command; any other id gives null, which lets
    // OnCommand go on to its other cases.
    switch (id) {
    case IDC_PTZ_DOWN: return "x";
    case IDC_PTZ_LEFT: return "a";
    case IDC_PTZ_DOWN_LEFT: return "z";
    case IDC_PTZ_UP_LEFT: return "q";
    case IDC_PTZ_CENTRE: return "s";
    case IDC_PTZ_RIGHT: return "d";
    case IDC_PTZ_DOWN_RIGHT: return "c";
    case IDC_PTZ_UP: return "w";
    case IDC_PTZ_UP_RIGHT: return "e";
    case IDC_LENS_ONE: return "r";
    case IDC_LENS_TWO: return "f";
    default: return nullptr;
    }
}

bool Inside(const plat::Rect& r, plat::Point p) { return r.Contains(p); }

}  // namespace

// Without a link maker from the caller, the dialog makes and owns an asynchronous one, so MakeLink
// always has a target.
CViewerDlg::CViewerDlg(const std::string& serverAddress, const std::string& profileKey, LinkMaker* links,
                       CWavePlayer::OutputMaker outputs)
    : plat::Dialog(IDD_VIEWER), address_(serverAddress), profileKey_(profileKey), links_(links),
      outputs_(std::move(outputs)) {
    if (!links_) {
        ownLinks_ = std::make_unique<AsyncLinkMaker>();
        links_ = ownLinks_.get();
    }
    plat::Profile profile(profileKey_);
    for (int ch = 0; ch < CViewerSession::kChannels; ++ch) {
        char name[32];
        std::snprintf(name, sizeof name, "CameraStatus%d", ch);
        // The address book is locked when any of the sixteen stored camera statuses equals
        // kChangeServer; a missing status reads as 1.
        if (profile.GetInt("CameraInfo\\CameraStatus", name, 1) == CCameraChannel::kChangeServer) changeServerFlag = 1;
    }
}

CViewerDlg::~CViewerDlg() = default;

bool CViewerDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    // The template's size is in dialog units; the skin is 800 x 600 pixels.
    MoveWindow({0, 0, okarin_skin::kWidth, okarin_skin::kHeight});
    CenterWindow();
    // The skin's placeholder control is hidden; the background is painted from skin_ in
    // OnEraseBkgnd instead.
    ShowDlgItem(IDC_VIEWER_SKIN, false);
    CreateButtons();
    EnableToolTips(true);
    skin_.LoadSkin(okarin_skin::kWidth, okarin_skin::kHeight, okarin_skin::kBackgroundId, "Origin",
                   &OkarinViewerResources());
    // The back buffer shows at the video origin from the start; full screen detaches it and
    // LeaveFullScreen attaches it again at the same point.
    AttachBackBuffer(&buffer_, {kVideoX, kVideoY});

    // The holder is built only once the window and buffer exist, because it takes the buffer; the
    // dialog passes itself as the session's host.
    holder_ = std::make_unique<CSessionHolder>(static_cast<SessionHost&>(*this), buffer_, profileKey_, outputs_);
    CViewerSession& session = holder_->session;
    session.serverAddress = address_;
    // A stored change group outside 0..9 is clamped, e.g. 12 becomes 9 and -1 becomes 0.
    session.changeGroup = std::clamp(session.profile().GetInt("", "ChangeGroup", 0), 0, 9);
    session.Connect();

    SetTimer(kClockTimer, 1000);
    SetTimer(kVideoTimer, 100);
    SetTimer(kAudioTimer, 3000);
    // The clock window starts hidden; SetFullScreen embeds it in the view and LeaveFullScreen
    // hides it again.
    if (clock_.Create(this)) clock_.ShowWindow(plat::SW_HIDE);
    // running_ gates the video and audio timers but not the clock; IDC_POLL_STOP and
    // IDC_POLL_START switch it.
    running_ = true;
    DrawClock();
    return true;
}

void CViewerDlg::CreateButtons() {
    auto add = [this](const okarin_skin::ButtonSpec& s) {
        auto button = std::make_unique<CSkinButton>();
        // A missing picture leaves that button out; the rest of the dialog works.
        if (button->Create(s.x, s.y, s.width, s.height, s.id, this, static_cast<uint32_t>(s.id), true, true, "Origin",
                           s.key, 0, true, &OkarinViewerResources()))
            buttons_.push_back(std::move(button));
    };
    // Sixteen camera buttons and eight layout buttons come first, then the fixed ones; each button
    // carries its spec's id as its command.
    for (int n = 0; n < 16; ++n) add(okarin_skin::CameraButton(n));
    for (int n = 0; n < 8; ++n) add(okarin_skin::LayoutButton(n));
    for (const auto& s : okarin_skin::kFixedButtons) add(s);
    if (slider_.Create(okarin_skin::kSliderX, okarin_skin::kSliderY, okarin_skin::kTrackWidth,
                       okarin_skin::kTrackHeight, okarin_skin::kThumbWidth, okarin_skin::kThumbHeight, this,
                       okarin_skin::kTrackId, okarin_skin::kThumbId, 3, 0, 62, 16, CSkinSlider::kHorizontal,
                       okarin_skin::kSliderKey, &OkarinViewerResources(), "Origin")) {
        // The speed slider starts at position 4; IDC_SPEED_TRACK sends its position as one digit.
        slider_.SetRange(8);
        slider_.SetPos(4);
    }
}

void CViewerDlg::OnDestroy() {
    // The timers stop before the session goes, and the view, which may hold the embedded clock, is
    // dropped before the clock window is destroyed.
    KillTimer(kClockTimer);
    KillTimer(kVideoTimer);
    KillTimer(kAudioTimer);
    view_.reset();
    if (clock_.IsWindow()) clock_.DestroyWindow();
    // Once the holder is gone, DrawChannel, OnTimer and the mouse handlers find holder_ null and
    // do nothing.
    holder_.reset();
    AttachBackBuffer(nullptr, {});
}

// ---- the session's host ----

std::unique_ptr<Link> CViewerDlg::MakeLink(LinkEvents* events) { return links_->MakeLink(events); }

// Routes the session's draw requests to the holder's renderer; nothing is drawn once the holder is
// gone.
void CViewerDlg::DrawChannel(int channel) {
    if (holder_) holder_->renderer.DrawChannel(channel);
}

void CViewerDlg::Beep() {
    // The platform's bell; it never waits.
    QApplication::beep();
}

void CViewerDlg::ShowMessage(const std::string& text) { plat::MessageBox(this, text, "Okarin", plat::MB_OK); }

// The namespace is written out because an unqualified StampAviFrame here would resolve to this
// member instead of the free function.
void CViewerDlg::StampAviFrame(uint8_t* dib, const AviFrameSource& source) { okarin::StampAviFrame(dib, source); }

// ---- timers and painting ----

void CViewerDlg::OnTimer(uint32_t id) {
    // The clock ticks even while polling is stopped or before the session exists; only video and
    // audio polling need both.
    if (id == kClockTimer) DrawClock();
    if (!holder_ || !running_) return;
    if (id == kVideoTimer) holder_->Poll();
    if (id == kAudioTimer) holder_->session.PollAudio();
}

void CViewerDlg::DrawClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16], time[16];
    // Year/month/day and 24-hour hours:minutes:seconds take 10 and 8 characters, well inside the
    // 16-byte buffers.
    std::strftime(date, sizeof date, "%Y/%m/%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    date_ = date;
    time_ = time;
    // One rectangle from the date box's top-left to the time box's bottom-right covers both, since
    // the boxes share left and right edges and meet at y 432.
    InvalidateRect({kDateBox.left, kDateBox.top, kTimeBox.right, kTimeBox.bottom});
}

// When the skin did not load, Paint draws nothing and the background stays unpainted.
bool CViewerDlg::OnEraseBkgnd(plat::Dc& dc) {
    skin_.Paint(dc);
    return true;
}

// Fills both boxes with colour 0, the same as the text background, then draws the date_ and time_
// strings that DrawClock last stored, centred in their boxes.
void CViewerDlg::OnPaint(plat::Dc& dc) {
    plat::Font font;
    font.height = 13;
    font.width = 7;
    dc.SelectFont(font);
    dc.SetBkMode(plat::OPAQUE);
    dc.SetBkColor(0);
    dc.SetTextColor(kClockGreen);
    dc.FillSolidRect(kDateBox, 0);
    dc.FillSolidRect(kTimeBox, 0);
    const uint32_t centred = plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE;
    dc.DrawText(date_, kDateBox, centred);
    dc.DrawText(time_, kTimeBox, centred);
}

// Clears the whole renderer, then has the session draw all sixteen channels into whichever cells
// now show them.
void CViewerDlg::RedrawVideo() {
    if (!holder_) return;
    holder_->renderer.Clear();
    holder_->session.RedrawAll();
}

// ---- commands ----

void CViewerDlg::OnClose() { OnCommand(IDC_VIEWER_CLOSE); }

bool CViewerDlg::OnCommand(int id) {
    // Without a session only closing, minimising and About act.
    if (id == IDC_VIEWER_CLOSE) {
        if (holder_) {
            CViewerSession& s = holder_->session;
            // Closing turns audio off in every channel's current profile without storing that, and
            // stores only the current layout index.
            s.AudioOffEverywhere();
            s.profile().WriteInt("DisplayType", "DisplayType", s.layout().GetLayout());
        }
        EndDialog(plat::IDOK);
        return true;
    }
    if (id == IDC_VIEWER_MINIMISE) {
        ShowWindow(plat::SW_MINIMIZE);
        return true;
    }
    // Every other command needs the session; without it the command is swallowed but still
    // reported as handled.
    if (!holder_) return true;
    CViewerSession& session = holder_->session;
    LayoutModel& layout = session.layout();
    CommandLink& commands = session.commands();
    // A camera button shows that camera alone in full screen with sequencing off, e.g.
    // IDC_CAMERA_FIRST + 5 puts channel 5 in cell 0.
    if (id >= IDC_CAMERA_FIRST && id < IDC_CAMERA_FIRST + 16) {
        SetFullScreen(LayoutModel::kSingleView, 0, 1);
        layout.SetCellCamera(0, id - IDC_CAMERA_FIRST);
        RedrawVideo();
        return true;
    }
    if (id == IDC_LAYOUT_SINGLE) {
        layout.SetLayout(LayoutModel::kSingleView);
        RedrawVideo();
        return true;
    }
    // Layout buttons map in reverse: IDC_LAYOUT_16 gives layout 0 and each id below it one more,
    // e.g. IDC_LAYOUT_16 - 2 gives layout 2; the cameras are then placed in order.
    if (id >= IDC_LAYOUT_4 && id <= IDC_LAYOUT_16) {
        layout.SetLayout(IDC_LAYOUT_16 - id);
        layout.ShowCamerasInOrder();
        RedrawVideo();
        return true;
    }
    // The PTZ buttons are checked before the switch, so their letters go out without a case for
    // each button.
    if (const char* letter = PtzLetter(id)) {
        session.SendCommand(letter);
        return true;
    }
    switch (id) {
    // -1 leaves the sequence setting as it is while full screen takes the current layout.
    case IDC_FULL_SCREEN:
        SetFullScreen(layout.GetLayout(), -1, 1);
        RedrawVideo();
        break;
    case IDC_FULL_SCREEN_SEQUENCE:
        // Turns sequencing on with interval 2, then restores savedLayout, which SetFullScreen has
        // just set to the current layout unless full screen was already on.
        SetFullScreen(layout.GetLayout(), -1, 1);
        layout.SetSequence(true, 2, plat::TickCount());
        layout.SetLayout(layout.savedLayout);
        RedrawVideo();
        break;
    case IDC_POLL_STOP:
        running_ = false;
        break;
    case IDC_POLL_START:
        running_ = true;
        break;
    case IDC_INFORMATION:
    case IDC_PLAYBACK_INFORMATION:
        plat::MessageBoxById(this, IDS_INFORMATION_TEXT, IDS_INFORMATION_CAPTION, plat::MB_OK);
        break;
    case IDC_PLAY_BACKWARD:
        // Stepping playback sends the step letter first, then A for backward or B for forward;
        // hold sends C alone.
        commands.SendStepLetter();
        session.SendCommand("A");
        break;
    case IDC_PLAY_HOLD:
    case IDC_PLAYBACK_HOLD:
        session.SendCommand("C");
        break;
    case IDC_PLAY_FORWARD:
        commands.SendStepLetter();
        session.SendCommand("B");
        break;
    case IDC_SPEED_TRACK: {
        char digit[4];
        // Position 3 goes out as "3"; the clamp to 0..7 keeps the digit to one character.
        std::snprintf(digit, sizeof digit, "%1d", std::clamp(slider_.GetPos(), 0, 7));
        session.SendCommand(digit);
        break;
    }
    case IDC_ALARM_AUDIO: {
        CAlarmAudioDlg dialog(session, this);
        dialog.DoModal();
        break;
    }
    case IDC_CHANGE_SERVER: {
        CChangeServerDlg dialog(session, this);
        dialog.DoModal();
        // The change-server dialog's master switch decides whether the address book is locked from
        // now on.
        changeServerFlag = dialog.masterSwitch();
        break;
    }
    case IDC_RECORD_SETUP:
    case IDC_PLAYBACK_RECORD_SETUP: {
        // The record setup dialog is handed a callback that stops the AVI recording of whichever
        // channel it passes in.
        CRecordSetupDlg dialog(session, [](CCameraChannel& channel) { channel.StopAvi(); }, this);
        dialog.DoModal();
        break;
    }
    case IDC_PTZ_CAMERA: {
        CPtzCameraDlg dialog(this);
        dialog.cameraIndex = commands.ptzCamera;
        // The PTZ camera choice is kept only when the dialog ends with OK.
        if (dialog.DoModal() == plat::IDOK) commands.ptzCamera = dialog.cameraIndex;
        break;
    }
    case IDC_ADDRESS_BOOK:
        // With the flag at 1 only a locked notice appears; any other value opens the address book.
        if (changeServerFlag == 1)
            plat::MessageBox(this, plat::LoadResString(IDS_ADDRESS_BOOK_LOCKED), "Okarin", plat::MB_OK);
        else
            RunAddressBook();
        break;
    case IDC_REMOTE_PLAYBACK: {
        CPlaybackDlg playback(session, this);
        playback.DoModal();
        break;
    }
    default:
        // Remaining ids from ID_CELL_REMOVE up to 520 go to OnCellMenuCommand, which acts only on
        // remove and the sixteen camera entries.
        if (id >= ID_CELL_REMOVE && id <= 520) OnCellMenuCommand(id);
        break;
    }
    return true;
}

void CViewerDlg::RunAddressBook() {
    CViewerSession& session = holder_->session;
    CServerListDlg book(session.profile(), this);
    // Cancel or an empty choice leaves the server and connection as they are; otherwise the chosen
    // account replaces the session's, and an empty user name makes Connect look it up in the
    // address book again.
    if (book.DoModal() != plat::IDOK || book.chosenAddress.empty()) return;
    session.serverAddress = book.chosenAddress;
    session.userName = book.chosenUserName;
    session.password = book.chosenPassword;
    session.Connect();
}

// ---- full screen ----

int CViewerDlg::SetFullScreen(int layoutIndex, int sequence, int /*enter*/) {
    if (!holder_) return 0;
    CViewerSession& session = holder_->session;
    LayoutModel& layout = session.layout();
    // The earlier layout and sequence are saved only on entry, so repeated calls while in full
    // screen keep the originals for LeaveFullScreen.
    if (!layout.fullScreen) {
        layout.savedLayout = layout.GetLayout();
        layout.savedSequenceInterval = layout.sequenceInterval;
        layout.savedSequenceOn = layout.sequenceOn;
        // The view takes the buffer's changes while it shows; the dialog, covered, takes none.
        AttachBackBuffer(nullptr, {});
        view_ = std::make_unique<plat::FullScreenView>(buffer_, *this, plat::Point{kVideoX, kVideoY});
        view_->Show(*this);
        // The clock is a window inside the view, so no window manager can stack it under the
        // view. A position saved on another screen is brought back onto this one.
        const QWidget* screen = view_->widget();
        const plat::Rect size = clock_.GetWindowRect();
        const int w = std::max(1, size.Width()), h = std::max(1, size.Height());
        // The clock's size counts as at least 1 x 1, and a screen narrower than the clock clamps
        // to 0; e.g. clockX 2000 on a 1920-wide screen with a 200-wide clock becomes 1720.
        session.clockX = std::clamp(session.clockX, 0, std::max(0, screen->width() - w));
        session.clockY = std::clamp(session.clockY, 0, std::max(0, screen->height() - h));
        if (clock_.IsWindow()) view_->Embed(clock_, {session.clockX, session.clockY});
    }
    // sequence -1 keeps the sequence as it is; 0 turns it off and any other value turns it on,
    // both with interval 5.
    if (sequence != -1) layout.SetSequence(sequence != 0, 5, plat::TickCount());
    layout.SetLayout(layoutIndex);
    Invalidate();
    // The flag is set on every call, but only a call that finds it 0 builds the view.
    layout.fullScreen = 1;
    return 1;
}

void CViewerDlg::LeaveFullScreen() {
    if (!holder_) return;
    CViewerSession& session = holder_->session;
    LayoutModel& layout = session.layout();
    // The clock's position as the user left it is stored before the view releases it, and is
    // clamped again on the next entry.
    const plat::Rect at = clock_.GetWindowRect();
    session.clockX = at.left;
    session.clockY = at.top;
    session.SaveClockPosition();
    // Sequence and layout return to what SetFullScreen saved on entry.
    layout.sequenceInterval = layout.savedSequenceInterval;
    layout.sequenceOn = layout.savedSequenceOn;
    layout.SetLayout(layout.savedLayout);
    if (view_ && clock_.IsWindow()) view_->Release(clock_);
    view_.reset();
    clock_.ShowWindow(plat::SW_HIDE);
    // The back buffer returns to the dialog only after the view that held it is gone.
    AttachBackBuffer(&buffer_, {kVideoX, kVideoY});
    layout.fullScreen = 0;
    Invalidate();
    RedrawVideo();
}

// ---- the mouse on the video area ----

int CViewerDlg::CellAt(plat::Point p) const {
    if (!holder_) return -1;
    // Points are made relative to the video area; each caller treats a negative cell as none.
    return holder_->session.layout().CellFromPoint(p.x - kVideoX, p.y - kVideoY);
}

// Needs holder_; a negative or out-of-range camera has no picture.
bool CViewerDlg::CellHasPicture(int cell) {
    const int camera = holder_->session.layout().GetCellCamera(cell);
    return camera >= 0 && camera < CViewerSession::kChannels && holder_->session.GetChannel(camera).HasPicture();
}

void CViewerDlg::OnMouseMove(uint32_t, plat::Point p) {
    if (!holder_) return;
    const int cell = CellAt(p);
    LayoutModel& layout = holder_->session.layout();
    // SetHoverCell returns the previous hover cell; only when it differs are the old and new
    // cells' cameras redrawn, skipping a negative cell.
    const int old = layout.SetHoverCell(cell);
    if (old != cell) {
        for (int c : {old, cell})
            if (c >= 0) DrawChannel(layout.GetCellCamera(c));
    }
}

void CViewerDlg::OnLButtonDown(uint32_t, plat::Point p) {
    // Without a holder, CellAt gives -1, so the holder need not be checked again here.
    const int cell = CellAt(p);
    if (cell < 0) return;
    LayoutModel& layout = holder_->session.layout();
    // The pointer is over the cell it presses, whether or not a move told so first.
    layout.SetHoverCell(cell);
    layout.SetSelectedCell(cell);
    // dragSource_ records the pressed cell; OnMButtonUp compares the release cell with it to
    // choose between a snapshot and a swap.
    dragSource_ = layout.GetHoverCell();
}

// The middle button presses like the left one, so a middle drag starts from the same recorded
// cell.
void CViewerDlg::OnMButtonDown(uint32_t flags, plat::Point p) { OnLButtonDown(flags, p); }

void CViewerDlg::OnLButtonUp(uint32_t, plat::Point p) {
    if (holder_) {
        const int cell = CellAt(p);
        LayoutModel& layout = holder_->session.layout();
        // A click on a cell with a picture toggles single view: the first click saves the layout
        // and shows one cell, the next restores the saved layout.
        if (cell >= 0 && CellHasPicture(cell)) {
            if (layout.singleViewToggle) {
                layout.SetLayout(layout.savedLayout);
                layout.singleViewToggle = 0;
            } else {
                layout.savedLayout = layout.GetLayout();
                layout.SetLayout(LayoutModel::kSingleView);
                layout.singleViewToggle = 1;
            }
        }
        RedrawVideo();
    }
    // The About box opens from its area of the skin even without a session.
    if (Inside(kAboutArea, p)) {
        plat::Dialog about(kAboutTemplate, this);
        about.DoModal();
    }
}

void CViewerDlg::OnMButtonUp(uint32_t, plat::Point p) {
    if (!holder_) return;
    const int cell = CellAt(p);
    if (cell < 0 || !CellHasPicture(cell)) return;
    LayoutModel& layout = holder_->session.layout();
    // Releasing the middle button on the cell where it went down opens a snapshot of that cell's
    // channel; releasing it on another cell swaps the two cells' cameras.
    if (cell == dragSource_) {
        CSnapshotDlg snapshot(holder_->session.GetChannel(layout.GetCellCamera(cell)), this);
        snapshot.DoModal();
        return;
    }
    const int a = layout.GetCellCamera(dragSource_), b = layout.GetCellCamera(cell);
    // Both cells must hold a camera; e.g. cameras 3 and 7 end up as 7 and 3.
    if (a < 0 || b < 0) return;
    layout.SetCellCamera(dragSource_, b);
    layout.SetCellCamera(cell, a);
    RedrawVideo();
}

// Only the press time is kept; the release decides what the right click does.
void CViewerDlg::OnRButtonDown(uint32_t, plat::Point) { rightDown_ = plat::TickCount(); }

void CViewerDlg::OnRButtonUp(uint32_t, plat::Point p) {
    if (!holder_) return;
    // In full screen, a right click shorter than kRightClickMs leaves full screen; a longer one
    // falls through to the cell menu.
    if (fullScreen() && plat::TicksSince(plat::TickCount(), rightDown_) < static_cast<uint32_t>(kRightClickMs)) {
        LeaveFullScreen();
        return;
    }
    const int cell = CellAt(p);
    if (cell >= 0) ShowCellMenu(cell, p);
}

void CViewerDlg::ShowCellMenu(int cell, plat::Point p) {
    std::unique_ptr<plat::Menu> menu = plat::Menu::Load(IDR_CELL_MENU);
    if (!menu) return;
    plat::Menu* popup = menu->GetSubMenu(0);
    if (!popup) return;
    CViewerSession& session = holder_->session;
    const int own = session.layout().GetCellCamera(cell);
    // Remove is greyed out when the cell shows no camera or a camera without a picture.
    if (own < 0 || !session.GetChannel(own).HasPicture()) popup->EnableMenuItem(ID_CELL_REMOVE, false);
    // Every other channel with a picture becomes an entry with id ID_CELL_CAMERA_FIRST plus its
    // index, e.g. channel 4 gives ID_CELL_CAMERA_FIRST + 4.
    for (int i = 0; i < CViewerSession::kChannels; ++i)
        if (i != own && session.GetChannel(i).HasPicture())
            popup->AppendMenu(ID_CELL_CAMERA_FIRST + i, session.GetChannel(i).GetName());
    // The cell is stored as the hover cell because OnCellMenuCommand reads its target cell back
    // from there.
    session.layout().SetHoverCell(cell);
    popup->TrackPopupMenu(ClientToScreen(p), this, true, true);
}

void CViewerDlg::OnCellMenuCommand(int id) {
    LayoutModel& layout = holder_->session.layout();
    const int cell = layout.GetHoverCell();
    if (id == ID_CELL_REMOVE) {
        layout.SetCellCamera(cell, LayoutModel::kNoCamera);
        RedrawVideo();
    } else if (id >= ID_CELL_CAMERA_FIRST && id < ID_CELL_CAMERA_FIRST + 16) {
        // The entry's id gives back the channel index that ShowCellMenu added it with.
        layout.SetCellCamera(cell, id - ID_CELL_CAMERA_FIRST);
        RedrawVideo();
    }
}

}  // namespace okarin
