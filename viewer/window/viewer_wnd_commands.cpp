// The main window's commands other than play, pause and layout: exit, minimise, About,
// opening recordings, going to a time, speeds, zoom and panning, the position slider, the
// camera buttons, printing, snapshots and the AVI export.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "lib/dayfiles/qd10_reader.h"
#include "lib/skin/skin_button.h"
#include "platform/base/systime.h"
#include "platform/profile/profile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/print/print_job.h"
#include "resources/ids/kova_viewer.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "viewer/commands/camera_choice.h"
#include "viewer/commands/go_to_time.h"
#include "viewer/commands/pane_print.h"
#include "viewer/commands/pane_snapshot.h"
#include "viewer/commands/playback_speeds.h"
#include "viewer/commands/zoom_window.h"
#include "viewer/dialogs/avi_export_dlg.h"
#include "viewer/dialogs/camera_select_dlg.h"
#include "viewer/dialogs/record_open_dlg.h"
#include "viewer/dialogs/time_search_dlg.h"
#include "viewer/window/viewer_skin_layout.h"
#include "viewer/window/viewer_wnd.h"

namespace {

// The layout id passed to ApplyLayout after the chosen entry has been swapped into slot 0, by both
// OnTimeSearch and OnCameraSelect.
constexpr int kSinglePaneLayout = 234;

// Makes one view per entry slot, kEntries in all and open or not, so an index into the result is
// also a manager entry index; the numbers that ChooseCameraEntry and FindCameraButtonEntry return
// are used as such with m_manager.Entry.
std::vector<PaneEntryView> EntryViews(const CPlaybackManager& manager) {
    std::vector<PaneEntryView> views;
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
        const PlaybackEntry& e = manager.Entry(i);
        // An entry counts as open when it has a reader.
        views.push_back({e.reader != nullptr, e.shown, e.channel, e.label});
    }
    return views;
}

// ZoomOf and SetZoomOf copy the four zoom fields between an entry and a ZoomWindow, so the zoom
// helpers work on a plain value that is then written back.
ZoomWindow ZoomOf(const PlaybackEntry& e) { return {e.zoomX, e.zoomY, e.zoomWidth, e.zoomHeight}; }

void SetZoomOf(PlaybackEntry& e, const ZoomWindow& z) {
    e.zoomX = z.x;
    e.zoomY = z.y;
    e.zoomWidth = z.width;
    e.zoomHeight = z.height;
}

}  // namespace

// Returns the manager index of the picked camera. With nothing open it shows a stop message and
// returns -1, and every caller treats any negative result as no choice.
int CZARViewerWnd::ChooseCamera() {
    if (!m_manager.AnyOpen()) {
        plat::MessageBoxById(this, kovaviewer::IDS_NO_RECORDING, kova_viewer::IDS_WINDOW_TITLE,
                             plat::MB_OK | plat::MB_ICONSTOP);
        return -1;
    }
    return ChooseCameraEntry(this, EntryViews(m_manager));
}

// The window is destroyed only on Yes; any other answer leaves it open.
void CZARViewerWnd::OnExit() {
    if (plat::MessageBoxById(this, kovaviewer::IDS_EXIT_QUESTION, kova_viewer::IDS_WINDOW_TITLE,
                             plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES)
        DestroyWindow();
}

void CZARViewerWnd::OnMinimise() { ShowWindow(plat::SW_MINIMIZE); }

void CZARViewerWnd::OnAbout() {
    plat::Dialog about(kova_viewer::IDD_ABOUTBOX, this);
    about.DoModal();
}

// On OK every entry is closed before the chosen paths are opened. If any file opened,
// ShowOpenedFiles takes over and EnableCameraButtons is skipped here. On cancel with files still
// open, the layout is rebuilt from the open count.
void CZARViewerWnd::OnOpenRecordings() {
    plat::Profile profile(ViewerSettings::kProfileKey);
    CRecordOpenDlg dialog(&profile, this);
    if (dialog.DoModal() == plat::IDOK) {
        m_manager.CloseAll();
        Invalidate();
        int opened = 0;
        for (const std::string& path : dialog.m_paths) {
            // Counts paths tried, not files opened: once kEntries paths have been tried the loop
            // stops, so a path that fails still uses up a place.
            if (opened++ == CPlaybackManager::kEntries) break;
            m_manager.OpenFile(path);  // a file that cannot be opened is skipped
        }
        if (m_manager.AnyOpen()) {
            // Keeps the dialog's begin time inside the open range: a begin time before RangeStart
            // becomes RangeStart. std::clamp needs RangeStart not above RangeEnd.
            ShowOpenedFiles(std::clamp(dialog.m_beginTime, m_manager.RangeStart(), m_manager.RangeEnd()));
            return;
        }
    } else if (m_manager.AnyOpen()) {
        ApplyLayout(LayoutForFileCount(m_manager.CountOpen()));
    }
    EnableCameraButtons();
}

// The chosen camera's reader drives the search dialog. The time of the returned frame then moves
// every pane, the clock and the slider, and the chosen entry ends in slot 0 under the single-pane
// layout.
void CZARViewerWnd::OnTimeSearch() {
    const int k = ChooseCamera();
    if (k < 0) return;
    PlaybackEntry& chosen = m_manager.Entry(k);
    CTimeSearchDlg dialog(this);
    dialog.m_strCameraName = chosen.label;
    dialog.m_rangeStart = m_clock.RangeStart();
    dialog.m_rangeEnd = m_clock.RangeEnd();
    dialog.m_pReader = chosen.reader.get();
    // Cancel, or OK with no frame chosen (a negative index), changes nothing.
    if (dialog.DoModal() != plat::IDOK || dialog.m_nChosenFrame < 0) return;
    const int frame = dialog.m_nChosenFrame;
    FrameInfo info{};
    // Only the frame's time is taken from info; a failed read or a negative converted time leaves
    // every pane as it was.
    if (!chosen.reader->ReadFrame(frame, &info, nullptr)) return;
    const int64_t time = plat::SystemTimeToTime(info.time);
    if (time < 0) return;

    // Every other pane shows its own frame of that moment, as the position slider does.
    std::array<int, CPlaybackManager::kEntries> current{};
    // The helper works on these copies of each entry's frame and reader presence, and the loop
    // after the call writes the frames back to every entry.
    std::array<bool, CPlaybackManager::kEntries> hasReader{};
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
        current[i] = m_manager.Entry(i).currentFrame;
        hasReader[i] = m_manager.Entry(i).reader != nullptr;
    }
    // The lambda captures time by reference and finds entry i's frame at that moment; k and frame
    // fix the chosen pane's own frame.
    MovePanesToChosenTime(current, hasReader, k, frame, [&](int i) { return m_manager.FindFrameByTime(i, time); });
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) m_manager.Entry(i).currentFrame = current[i];

    // Slider positions are offsets from RangeStart. Example: RangeStart 1000, Span 600, time 1800
    // gives 800, clamped to 600, so the clock is set to 1600.
    const int64_t elapsed = std::clamp<int64_t>(time - m_clock.RangeStart(), 0, m_clock.Span());
    DrawPanes();
    m_clock.SetClock(m_clock.RangeStart() + elapsed);
    m_clock.SetSliderPosition(static_cast<int>(elapsed));
    // The slider control may not exist yet, and its position is set only when it does.
    if (m_position.IsWindow()) m_position.SetPos(static_cast<int>(elapsed));
    m_manager.SwapFiles(k, 0);
    ApplyLayout(kSinglePaneLayout);
    DrawStatus();
}

// A command id with no speed is ignored. Otherwise the clock timer is restarted with the speed's
// period, and only the speed text area is repainted to show the new label.
void CZARViewerWnd::OnSpeed(int id) {
    const std::optional<PlaybackSpeed> speed = SpeedForCommand(id);
    if (!speed) return;
    KillTimer(kClockTimer);
    SetTimer(kClockTimer, static_cast<uint32_t>(speed->periodMs));
    m_speedLabel = speed->label;
    const viewer_skin::Area& a = viewer_skin::kSpeedText;
    InvalidateRect({a.left, a.top, a.right, a.bottom});
}

// The first zoom command asks for a pane, and later ones reuse m_nZoomPane until OnZoomOff clears
// m_bZoom. m_bZoom stays set even when the step does not change and nothing is drawn.
void CZARViewerWnd::ZoomCommand(bool in) {
    if (!m_bZoom) {
        const int k = ChooseCamera();
        if (k < 0) return;
        m_nZoomPane = k;
        m_bZoom = true;
    }
    // At either end of the table the command only engages zoom.
    const int step = NextZoomStep(m_nZoomStep, in);
    if (step == m_nZoomStep || m_nZoomPane < 0) return;
    m_nZoomStep = step;
    PlaybackEntry& e = m_manager.Entry(m_nZoomPane);
    ZoomWindow zoom = ZoomOf(e);
    SetZoomStep(zoom, step);
    SetZoomOf(e, zoom);
    DrawPanes();
}

void CZARViewerWnd::OnZoomIn() { ZoomCommand(true); }
void CZARViewerWnd::OnZoomOut() { ZoomCommand(false); }

// Resets the step to 0 and gives the zoomed entry a default ZoomWindow. m_nZoomPane is left as it
// was, but with m_bZoom cleared the next zoom command asks for a pane again.
void CZARViewerWnd::OnZoomOff() {
    if (!m_bZoom) return;
    m_nZoomStep = 0;
    if (m_nZoomPane >= 0) SetZoomOf(m_manager.Entry(m_nZoomPane), ZoomWindow{});
    DrawPanes();
    m_bZoom = false;
}

// Moves the zoom window by the offset from m_lastPoint to p. m_lastPoint is not updated here.
void CZARViewerWnd::PanZoomPane(plat::Point p) {
    if (m_nZoomPane < 0) return;
    PlaybackEntry& e = m_manager.Entry(m_nZoomPane);
    ZoomWindow zoom = ZoomOf(e);
    PanZoomWindow(zoom, m_lastPoint, p);
    SetZoomOf(e, zoom);
    DrawPanes();
}

// Example: RangeStart 5000 and slider 120 set the clock to 5120, and each entry with a reader
// jumps to its frame at 5120. Every entry's overlay text is cleared, including any snapshot time.
void CZARViewerWnd::OnPositionSlider() {
    const int position = m_position.GetPos();
    const int64_t clock = m_clock.RangeStart() + position;
    m_clock.SetClock(clock);
    m_clock.SetSliderPosition(position);
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
        PlaybackEntry& e = m_manager.Entry(i);
        if (e.reader) e.currentFrame = m_manager.FindFrameByTime(i, clock);
        e.overlayText.clear();
    }
    DrawPanes();
    DrawStatus();
}

// CameraButtonNumber returns 0 for an id that is not a camera button, and FindCameraButtonEntry
// returns a negative value when no open entry matches; both leave the panes as they are.
void CZARViewerWnd::OnCameraSelect(int id) {
    const int camera = CameraButtonNumber(id);
    if (camera == 0) return;
    const int k = FindCameraButtonEntry(EntryViews(m_manager), camera);
    if (k < 0) return;
    m_manager.SwapFiles(k, 0);
    ApplyLayout(kSinglePaneLayout);
}

// No print job means nothing is printed. ShownPicture makes the printed picture match the pane's
// current frame.
void CZARViewerWnd::OnPrint() {
    const int k = ChooseCamera();
    if (k < 0) return;
    PlaybackEntry& e = m_manager.Entry(k);
    std::unique_ptr<plat::PrintJob> job = plat::PrintJob::FromDialog(this);
    if (!job) return;
    PrintPanePicture(*job, e.reader->GetFileName(), ShownPicture(k), e.header.time);
}

// A dialog may have read other frames with the pane's reader since the pane was drawn (the
// time search's preview, the AVI export): the reader's picture is brought back to the pane's
// frame. A picture in the pane's own buffer (an adjusted one) is as it was drawn.
const uint8_t* CZARViewerWnd::ShownPicture(int k) {
    PlaybackEntry& e = m_manager.Entry(k);
    if (e.readerPicture) m_manager.ReadCurrentFrame(k, true);
    return e.Picture();
}

// The time text is put on the entry before the picture is taken, and it stays there until the
// position slider clears it.
void CZARViewerWnd::SaveSnapshot(bool jpeg) {
    const int k = ChooseCamera();
    if (k < 0) return;
    PlaybackEntry& e = m_manager.Entry(k);
    m_manager.ReadCurrentFrame(k, false);
    e.overlayText = SnapshotTimeText(e.header.time);
    SavePaneSnapshot(this, jpeg ? SnapshotFormat::kJpeg : SnapshotFormat::kBmp, ShownPicture(k), e.pictureWidth,
                     e.pictureHeight, e.header.time, e.label);
}

void CZARViewerWnd::OnSnapshotBmp() { SaveSnapshot(false); }
void CZARViewerWnd::OnSnapshotJpeg() { SaveSnapshot(true); }

// The dialog reads with the entry's own reader, which ShownPicture later brings back to the pane's
// frame. Both the camera name and the label start as the entry's label, and the dialog's result is
// not used.
void CZARViewerWnd::OnAviExport() {
    const int k = ChooseCamera();
    if (k < 0) return;
    PlaybackEntry& e = m_manager.Entry(k);
    plat::Profile profile(ViewerSettings::kProfileKey);
    CAviExportDlg dialog(profile, this);
    dialog.m_strCameraName = dialog.m_strLabel = e.label;
    dialog.m_pReader = e.reader.get();
    dialog.DoModal();
}
