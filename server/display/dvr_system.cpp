/*
 * Implements the channel set's persistence, drawing and mouse handling. Loading reads the display
 * blob first and then the camera blobs, and it puts the display back when the cameras refuse their
 * part. Captured frames and the per-tick rotation step are drawn into the live display. Mouse
 * events on the video area are turned into cell selection, zoom toggling, cell swaps, snapshots
 * and the channel popup menu. The menu can be guarded by the administrator password, and its
 * dialogs run through the host; without a host no dialog opens and a protected menu stays closed.
 */
#include "server/display/dvr_system.h"

#include <vector>

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/wnd.h"
#include "resources/ids/kova_server.h"
#include "lib/models/region_numbers.h"
#include "lib/pictures/bmp_file.h"
#include "lib/snapshot/channel_snapshot.h"
#include "server/display/dvr_system_host.h"
#include "lib/skin/password_dlg.h"

namespace {

// Millisecond tick count narrowed to int, used as the draw time for frames and full redraws.
int Now() { return static_cast<int>(plat::TickCount()); }

// A camera name offered as part of a file name: no folder separators, no control characters.
std::string FileNamePart(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return out;
}

// Byte for byte, in a time that does not depend on where the texts differ.
bool SamePassword(const std::string& entered, const std::string& password) {
    // A length mismatch starts the result at 1, so a longer or shorter entry never matches.
    // Positions past the password's end are compared with 0, so the running time depends only on
    // the entry's length.
    unsigned char diff = entered.size() == password.size() ? 0 : 1;
    for (size_t i = 0; i < entered.size(); ++i)
        diff |= static_cast<unsigned char>(entered[i] ^ (i < password.size() ? password[i] : 0));
    return diff == 0;
}

}  // namespace

CDvrSystem::CDvrSystem(CCaptureCardSet* captureSet, plat::BackBuffer& buffer)
    : CChannelBank(captureSet), m_pDisplay(std::make_unique<CLiveDisplay>(*this, buffer)) {}

CDvrSystem::~CDvrSystem() {
    // Nothing may draw once the display is gone: capture is closed and the core tick stopped
    // before the channel set goes.
    m_pDisplay.reset();
}

int CDvrSystem::LoadDisplayAnd(const uint8_t* data, size_t size, const std::function<int(size_t shown)>& loadCameras) {
    CLiveDisplay& display = *m_pDisplay;
    uint8_t before[CLiveDisplay::kBlobBytes];
    // The current display state is kept so it can be restored if the cameras refuse; when this
    // save fails (0), no restore is possible.
    const int kept = display.Save(before, sizeof before);
    display.Stop();
    const int shown = display.Load(data, size);
    // The display refused its blob: it is restarted as it was and nothing else is read.
    if (shown == 0) {
        display.Start();
        return 0;
    }
    const int cameras = loadCameras(static_cast<size_t>(shown));
    if (cameras == 0 && kept > 0) display.Load(before, static_cast<size_t>(kept));
    display.Start();
    // The result is the total bytes consumed, for example 100 display bytes plus 900 camera bytes
    // gives 1000; it is 0 when either part refused.
    return cameras == 0 ? 0 : shown + cameras;
}

int CDvrSystem::Load(const uint8_t* data, size_t size) {
    // The camera blobs start right after the display's bytes; for example, with size 1000 and
    // shown 100, the cameras get data+100 and 900 bytes.
    return LoadDisplayAnd(data, size, [&](size_t shown) { return LoadCameras(data + shown, size - shown); });
}

bool CDvrSystem::LoadWithCameraBlobs(const uint8_t* display, size_t displayBytes, const CameraBlobs& blobs) {
    // The cameras here read from their own blobs, so the display's size is ignored; a camera
    // success counts as 1, which makes the total positive.
    return LoadDisplayAnd(display, displayBytes, [&](size_t) { return LoadCameraBlobs(blobs) ? 1 : 0; }) > 0;
}

int CDvrSystem::Save(uint8_t* data, size_t capacity) {
    const int shown = m_pDisplay->Save(data, capacity);
    // A display that cannot be saved makes the whole save 0, and the cameras are not written.
    if (shown == 0) return 0;
    const int cameras = SaveCameras(data + shown, capacity - static_cast<size_t>(shown));
    return cameras == 0 ? 0 : shown + cameras;
}

int CDvrSystem::Process(int tick) {
    // Without a capture set there is no rotation to advance.
    if (captureSet()) RefreshNextSlot(tick);
    return 1;
}

void CDvrSystem::DeliverCameraFrame(int channel, const uint8_t* data) {
    // A null camera from the store means the frame was not kept, so nothing is drawn.
    if (CCamera* camera = StoreCapturedFrame(channel, data)) m_pDisplay->DrawChannel(*camera, channel, Now());
}

void CDvrSystem::RefreshNextSlot(int tick) {
    // A negative channel means this tick has nothing to draw.
    const int channel = AdvanceRotation(tick);
    if (channel >= 0) m_pDisplay->DrawChannel(*GetCamera(channel), channel, tick);
}

void CDvrSystem::SetDisplayOrigin(int x, int y) {
    m_nOriginX = x;
    m_nOriginY = y;
}

void CDvrSystem::GetDisplayOrigin(int& x, int& y) const {
    x = m_nOriginX;
    y = m_nOriginY;
}

void CDvrSystem::SetLayoutMode(int mode) {
    m_pDisplay->SetMode(mode);
    RedrawVideoArea();
}

void CDvrSystem::RedrawVideoArea() { m_pDisplay->DrawAll(Now()); }

void CDvrSystem::OnMouseEvent(int event, int x, int y) {
    CLiveDisplay& display = *m_pDisplay;
    // Cell hit-test in video-area coordinates, so the display origin is subtracted first; -1 means
    // the point is outside every cell.
    const int cell = display.CellAt(x - m_nOriginX, y - m_nOriginY);
    switch (event) {
        case kMouseMove:
            display.SetHoverCell(cell);
            break;
        case kLeftButtonDown:
        case kMiddleButtonDown:
            if (cell != -1) {
                display.SetSelectedCell(cell);
                // The drag start is the hover cell from the last mouse move, not necessarily the
                // cell just hit.
                m_nDragStartCell = display.GetHoverCell();
            }
            break;
        case kLeftButtonUp:
            if (cell != -1) ToggleZoom(cell);
            break;
        case kRightButtonUp:
            if (cell == -1) break;
            // A protected menu asks for the password on every right-button release; a failed
            // prompt opens nothing.
            if (m_bMenuProtected && !AdminPasswordGiven()) break;
            ShowChannelMenu(cell, x, y);
            break;
        case kMiddleButtonUp:
            if (cell != -1) OnMiddleButtonUp(cell);
            break;
        default:
            break;
    }
}

bool CDvrSystem::AdminPasswordGiven() {
    // Without the main window there is no password to compare with: the menu stays closed.
    if (!m_pHost) return false;
    CPasswordDlg prompt(m_pHost->GetOwnerWindow());
    if (prompt.DoModal() != plat::IDOK) return false;
    // A wrong or cancelled entry keeps the menu closed and is not logged.
    return SamePassword(prompt.Password(), m_pHost->GetAdminPassword());
}

void CDvrSystem::ToggleZoom(int cell) {
    CLiveDisplay& display = *m_pDisplay;
    const CCamera* camera = GetCamera(display.GetCellChannel(cell));
    if (!camera || !camera->IsEnabled()) return;
    // Zoom switches between the one-cell mode and the user's own layout, which is restored on the
    // second click.
    if (display.GetZoom()) {
        display.SetMode(display.GetUserMode());
        display.SetZoom(0);
    } else {
        display.SetMode(CLiveDisplay::kOneCellMode);
        display.SetZoom(1);
    }
    RedrawVideoArea();
}

void CDvrSystem::OnMiddleButtonUp(int cell) {
    CLiveDisplay& display = *m_pDisplay;
    // Releasing the middle button on the cell where it was pressed saves a snapshot; releasing it
    // on another cell swaps the two cells, redrawing only if the swap happened.
    if (cell == m_nDragStartCell) {
        const int channel = display.GetCellChannel(cell);
        if (channel >= 0) SaveChannelSnapshot(channel);
    } else if (display.SwapCells(m_nDragStartCell, cell)) {
        RedrawVideoArea();
    }
}

void CDvrSystem::ShowChannelMenu(int cell, int x, int y) {
    std::unique_ptr<plat::Menu> menu = plat::Menu::Load(IDR_CHANNEL_MENU);
    plat::Menu* popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup) return;
    const int channel = m_pDisplay->GetCellChannel(cell);
    const CCamera* camera = GetCamera(channel);
    if (!camera || !camera->IsEnabled()) {
        // An empty or disabled cell keeps only the clear item and the show-channel entries.
        for (int id : {ID_CHANNEL_RENAME, ID_CHANNEL_SETUP, ID_CHANNEL_PICTURE, ID_CHANNEL_CLEAR})
            popup->EnableMenuItem(id, false);
    } else if (channel == TitleChannel()) {
        popup->EnableMenuItem(ID_CHANNEL_SETUP, false);
        popup->EnableMenuItem(ID_CHANNEL_PICTURE, false);
    }
    // Adds one show entry per enabled channel from 0 up to the title channel, skipping the current
    // one; the command is the first command plus the channel, so channel 3 gives
    // CHANNEL_SHOW_FIRST_COMMAND + 3.
    for (int i = 0; i <= TitleChannel() && i < kCameras; ++i) {
        const CCamera* other = GetCamera(i);
        if (i != channel && other->IsEnabled()) popup->AppendMenu(CHANNEL_SHOW_FIRST_COMMAND + i, other->GetName());
    }
    // The command comes back for this cell, wherever the mouse is by then.
    m_nMenuCell = cell;
    plat::Wnd* owner = m_pHost ? m_pHost->GetOwnerWindow() : nullptr;
    const plat::Point screen = owner ? owner->ClientToScreen({x, y}) : plat::Point{x, y};
    const int command = popup->TrackPopupMenu(screen, owner, true, owner != nullptr);
    // Without a main window nobody forwards the command.
    if (!owner && command != 0) OnChannelMenuCommand(command);
}

bool CDvrSystem::OnChannelMenuCommand(int command) {
    CLiveDisplay& display = *m_pDisplay;
    // Commands apply to the cell the menu was opened on; the hover cell is used only if no menu
    // cell was recorded.
    const int cell = m_nMenuCell >= 0 ? m_nMenuCell : display.GetHoverCell();
    const int channel = display.GetCellChannel(cell);
    CCamera* camera = GetCamera(channel);
    if (command == ID_CHANNEL_RENAME) {
        if (!camera || !m_pHost) return false;
        std::string name = camera->GetName();
        plat::COLORREF colour = camera->GetColor();
        // A cancelled rename leaves both the name and the colour untouched.
        if (!m_pHost->RunRenameDialog(channel, name, colour)) return false;
        camera->SetName(name);
        camera->SetColor(colour);
    } else if (command == ID_CHANNEL_SETUP) {
        if (!camera || !RunCameraSetup(channel)) return false;
    } else if (command == ID_CHANNEL_PICTURE) {
        if (!camera || !m_pHost || !m_pHost->RunPictureDialog(channel)) return false;
    } else if (command == ID_CHANNEL_CLEAR) {
        // Channel -1 leaves the cell empty.
        display.AssignCell(cell, -1);
    } else if (command >= CHANNEL_SHOW_FIRST_COMMAND && command <= kLastMenuCommand) {
        // Reverses the menu numbering: subtracting the first command gives the channel to show in
        // this cell.
        display.AssignCell(cell, command - CHANNEL_SHOW_FIRST_COMMAND);
    } else {
        return false;
    }
    // Each handled command redraws the whole video area; unhandled or cancelled ones return false
    // without drawing.
    RedrawVideoArea();
    return true;
}

bool CDvrSystem::RunCameraSetup(int channel) {
    CCamera* camera = GetCamera(channel);
    if (!camera || !m_pHost) return false;
    const bool ok = m_pHost->RunCameraSetupSheet(channel, camera->GetName());
    if (ok) {
        // Motion recording without an alarm region would never alarm: give the alarm
        // detector one region over the whole picture.
        std::lock_guard<std::recursive_mutex> hold(camera->SettingsLock());
        const RecorderSettings recorder = camera->GetRecorder().GetSettings();
        CMotionRuleSet& motion = camera->GetAlarmMotion();
        if (recorder.enabled && !recorder.continuous && LacksRuleOrRegion(motion)) AddWholePictureRegion(motion);
    }
    // The last alarm action is reset whether or not the sheet ended with OK.
    camera->ResetLastAlarmAction();
    return ok;
}

bool CDvrSystem::SaveChannelSnapshot(int channel) {
    CCamera* camera = GetCamera(channel);
    if (!camera) return false;
    // The picture of the click's second, taken before the dialog: the operator may keep the
    // dialog open for a while, and the file is named for that second.
    const int64_t now = plat::TimeNow();
    const std::string name = camera->GetName();
    // The camera's current frame is copied into a local buffer, then rendered with a caption of
    // the time and the camera name.
    std::vector<uint8_t> frame(CCamera::kFrameBytes);
    camera->CopyFrame(frame.data());
    const std::string text = plat::FormatLocalTime("%Y/%m/%d %H:%M:%S", now) + "(" + name + ")";
    const std::vector<uint8_t> picture = RenderChannelSnapshot(frame.data(), text);
    plat::FileDialogOptions options;
    options.save = true;
    // The file-name stamp uses '-' between date and time parts, since '/' and ':' cannot appear in
    // a file name; the camera name is sanitised the same way.
    options.defaultName = plat::FormatLocalTime("%Y-%m-%d %H-%M-%S", now) + "(" + FileNamePart(name) + ")";
    options.defaultExt = "bmp";
    options.filter = "BMP Files (*.bmp)|*.bmp||";
    options.initialFolder = plat::DataFolder();
    options.hideReadOnly = true;
    options.overwritePrompt = true;
    const std::optional<std::string> path =
        plat::RunFileDialog(m_pHost ? m_pHost->GetOwnerWindow() : nullptr, options);
    if (!path) return false;
    // A file that cannot be written is left alone, without a message.
    return plat::WriteFileAtomically(*path, MakeBmpFile24(kSnapshotWidth, kSnapshotHeight, picture.data()));
}
