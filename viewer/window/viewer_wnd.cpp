/*
 * Runs the viewer window from creation to end. OnCreate binds one zeroed frame buffer to each
 * playback entry, makes the video surface, the skinned controls and both timers, and may open the
 * file from the command line. DrawPanes and DrawPane read each shown entry's frame, may adjust it,
 * and stretch its zoom window into the off-screen surface; they redraw only the blocks PaneRepaint
 * reports when it can. OnPaint copies that surface and draws the status texts. OnCommand stops the
 * clock around transport commands, and OnDestroy unbinds the buffers before it frees them.
 */
#include "viewer/window/viewer_wnd.h"

#include <algorithm>
#include <cstring>

#include "lib/dayfiles/qd10_reader.h"
#include "lib/pictures/image_helpers.h"
#include "lib/pictures/jpeg_picture_file.h"
#include "lib/skin/skin_button.h"
#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "platform/draw/dc.h"
#include "platform/draw/surface.h"
#include "platform/profile/profile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "resources/ids/kova_viewer.h"
#include "resources/viewer/viewer_resources.h"
#include "viewer/playback/picture_adjust.h"
#include "viewer/window/viewer_skin_layout.h"

namespace {

using viewer_skin::Area;

constexpr plat::COLORREF kLabelColour = plat::Rgb(0, 0, 255);
constexpr plat::COLORREF kPositionColour = plat::Rgb(255, 0, 0);
constexpr plat::COLORREF kStatusColour = plat::Rgb(221, 255, 255);
constexpr plat::COLORREF kSpeedColour = plat::Rgb(255, 221, 255);
const plat::Font kOverlayFont{"Microsoft Sans Serif", 13, 5, 600};
const plat::Font kStatusFont{"Microsoft Sans Serif", 13, 5, 400};

plat::Rect ToRect(const Area& a) { return {a.left, a.top, a.right, a.bottom}; }

const plat::Rect kVideoRect = ToRect(viewer_skin::kVideoArea);
// Runs from the date's top-left to the time's right edge: {678, 312, 799, 343}. It also holds the
// speed text {757, 312, 797, 337}, so one invalidation covers all three texts.
const plat::Rect kStatusRect{viewer_skin::kDateText.left, viewer_skin::kDateText.top, viewer_skin::kTimeText.right,
                             viewer_skin::kDateText.bottom};

// The layout tables already hold 0x00BBGGRR values, so the value is passed on unchanged.
plat::COLORREF KeyOf(uint32_t colorref) { return colorref; }

// A status text on its black background, which is only as large as the text: its area
// reaches past the panel's frame, the text does not.
void DrawStatusText(plat::Dc& dc, const std::string& text, const Area& area) {
    const plat::Size size = dc.GetTextExtent(text);
    // Clipped to the area: for a 30x16 speed text in {757, 312, 797, 337}, the box is {757, 312,
    // 787, 328}. The opaque black background fills only that box.
    const plat::Rect box{area.left, area.top, std::min(area.left + size.cx, area.right),
                         std::min(area.top + size.cy, area.bottom)};
    dc.DrawText(text, box, plat::DT_LEFT | plat::DT_SINGLELINE);
}

}  // namespace

CZARViewerWnd::CZARViewerWnd(ViewerSettings& settings, std::function<void()> onEnd)
    : m_settings(settings), m_onEnd(std::move(onEnd)) {
    // The manager is reset before its error handler is set. A file that fails to open then shows
    // one box with its path and reason.
    m_manager.Reset();
    m_manager.SetOpenErrorHandler([](const std::string& path, const std::string& why) {
        plat::MessageBox(nullptr, "Open File error\n\n" + path + " " + why + ".", "", plat::MB_OK);
    });
    // A missing or wrongly sized logo only leaves HasLogo false; construction goes on.
    LoadLogo(plat::JoinPath(plat::ProgramFolder(), "logo.jpg"));
}

CZARViewerWnd::~CZARViewerWnd() = default;

bool CZARViewerWnd::LoadLogo(const std::string& path) {
    // Cleared first, so a failed read leaves no logo rather than the one read earlier.
    m_logo.clear();
    // The picture must be 96x54: any other size is not shown rather than copied.
    std::vector<uint8_t> rgb = ReadJpegPictureFile(path, viewer_skin::kLogoWidth, viewer_skin::kLogoHeight);
    if (rgb.empty()) return false;
    // The DIB buffer takes the same byte count as the decoded picture and is filled by RgbToDib24.
    m_logo.assign(rgb.size(), 0);
    RgbToDib24(viewer_skin::kLogoWidth, viewer_skin::kLogoHeight, rgb.data(), m_logo.data());
    return true;
}

bool CZARViewerWnd::CreateViewer(const std::string& title) {
    // The 800x600 popup is drawn from background picture kBackgroundId in "WNDDATA", with
    // kBackgroundKey as its key colour.
    return CreateSkinned(viewer_skin::kWidth, viewer_skin::kHeight, viewer_skin::kBackgroundId, "WNDDATA",
                         KeyOf(viewer_skin::kBackgroundKey), 0, title,
                         plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_SYSMENU,
                         {0, 0, viewer_skin::kWidth, viewer_skin::kHeight}, nullptr, true, &KovaViewerResources());
}

// A linear search over the buttons that were created. An id whose button failed, or that kButtons
// lacks, gives nullptr, and callers skip it.
CSkinButton* CZARViewerWnd::Button(int id) const {
    for (const auto& b : m_buttons)
        if (b->GetDlgCtrlID() == id) return b.get();
    return nullptr;
}

// ---- creation and end ----

int CZARViewerWnd::OnCreate() {
    // The base window is made first; -1 stops creation.
    if (CSkinWindow::OnCreate() == -1) return -1;
    EnableToolTips(true);
    m_frames.clear();
    for (int k = 0; k < CPlaybackManager::kEntries; ++k) {
        // nothrow: a failed allocation returns -1 with every buffer made so far freed, instead of
        // throwing. The "()" zero-fills each buffer.
        m_frames.emplace_back(new (std::nothrow) uint8_t[kPanePictureBytes]());
        if (!m_frames.back()) {
            m_frames.clear();
            return -1;
        }
        // The entry holds only a raw pointer, so m_frames must outlive its use; OnDestroy unbinds
        // the pointers before it clears the vector.
        m_manager.Entry(k).frameBuffer = m_frames.back().get();
    }
    // Sized to kVideoRect, 640x480, and started black.
    m_video = std::make_unique<plat::Surface>(kVideoRect.Width(), kVideoRect.Height(), plat::Rgb(0, 0, 0));

    CreateControls();
    plat::SetWindowIcon(*this, kova_viewer::IDI_MAINFRAME);
    // Both picture sliders run 0-255 and start at the profile values, which Load has already
    // clamped.
    m_brightness.SetRange(255);
    m_brightness.SetPos(m_settings.brightness);
    m_contrast.SetRange(255);
    m_contrast.SetPos(m_settings.contrast);
    // Disabled until ShowOpenedFiles has a range to give it.
    if (m_position.IsWindow()) m_position.EnableWindow(false);
    // No entry has a reader yet, so every camera button starts disabled.
    EnableCameraButtons();

    // The clock ticks at the fastest period, 66 ms. The status timer redraws the date and time
    // once a second.
    SetTimer(kClockTimer, kFastestPeriodMs);
    SetTimer(kStatusTimer, 1000);
    CenterWindow();

    // ShowOpenedFiles runs only when the command line named a file and OpenFile returned zero or
    // more; it starts at the range's start.
    if (m_settings.openFile && m_manager.OpenFile(m_settings.fileToOpen) >= 0) ShowOpenedFiles(m_manager.RangeStart());
    m_speedLabel = "15X";
    return 0;
}

void CZARViewerWnd::ControlFailed() {
    // Called once for each control that fails, so several failures show several boxes.
    plat::MessageBoxById(nullptr, kova_viewer::IDS_CONTROL_FAILED, kova_viewer::IDS_CONTROL_FAILED_CAPTION,
                         plat::MB_OK | plat::MB_ICONSTOP);
}

bool CZARViewerWnd::CreateControls() {
    // Creation goes on past a failure, so one bad control does not stop the rest; OnCreate does
    // not check the result.
    bool all = true;
    for (const auto& s : viewer_skin::kButtons) {
        auto button = std::make_unique<CSkinButton>();
        if (!button->Create(s.x, s.y, s.width, s.height, s.id, this, static_cast<uint32_t>(s.image), true, true,
                            "WNDDATA", KeyOf(s.key), s.tolerance, true, &KovaViewerResources())) {
            ControlFailed();
            all = false;
            // A failed button is not kept, so Button() returns nullptr for its id.
            continue;
        }
        m_buttons.push_back(std::move(button));
    }
    // One table, so the three sliders share a single Create call.
    const std::pair<CSkinSlider*, const viewer_skin::SliderSpec*> sliders[] = {
        {&m_brightness, &viewer_skin::kBrightnessSlider},
        {&m_contrast, &viewer_skin::kContrastSlider},
        {&m_position, &viewer_skin::kPositionSlider},
    };
    for (const auto& [slider, s] : sliders) {
        if (!slider->Create(s->x, s->y, s->width, s->height, s->thumbWidth, s->thumbHeight, this,
                            static_cast<uint32_t>(s->id), static_cast<uint32_t>(s->thumbImage), s->travelLeft,
                            s->travelTop, s->travelRight, s->travelBottom, CSkinSlider::kHorizontal, KeyOf(s->key),
                            &KovaViewerResources(), "WNDDATA")) {
            ControlFailed();
            all = false;
        }
    }
    return all;
}

void CZARViewerWnd::OnDestroy() {
    // A slider is read back only if its window exists; otherwise the loaded value is written back
    // unchanged.
    if (m_brightness.IsWindow()) m_settings.brightness = m_brightness.GetPos();
    if (m_contrast.IsWindow()) m_settings.contrast = m_contrast.GetPos();
    // Saved only when AutoSave is nonzero; a failed save is not reported.
    if (m_settings.autoSave) {
        plat::Profile profile(ViewerSettings::kProfileKey);
        m_settings.Save(profile);
    }
    // Files are closed, then every entry's buffer pointer is cleared, then the buffers are freed.
    // No entry keeps a pointer to freed memory.
    m_manager.CloseAll();
    for (int k = 0; k < CPlaybackManager::kEntries; ++k) m_manager.Entry(k).frameBuffer = nullptr;
    m_frames.clear();
    // Both timers stop before the base window goes.
    KillTimer(kClockTimer);
    KillTimer(kStatusTimer);
    CSkinWindow::OnDestroy();
}

void CZARViewerWnd::PostNcDestroy() {
    // Only now, with the window gone: a program asked to end while its window still stands
    // would first ask that window to close.
    if (m_onEnd) m_onEnd();
}

// ---- opening, layouts ----

void CZARViewerWnd::ShowOpenedFiles(int64_t clock) {
    m_clock.SetRange(m_manager.RangeStart(), m_manager.RangeEnd(), m_manager.RangeSpan());
    m_clock.SetClock(clock);
    // The slider offset: for a range start of 1000, a clock of 1500 and a span of 3600, the offset
    // is 500. A clock before the start gives 0, and one past the end gives 3600.
    const int64_t at = clock - m_manager.RangeStart();
    m_clock.SetSliderPosition(static_cast<int>(std::clamp<int64_t>(at, 0, m_manager.RangeSpan())));
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
        PlaybackEntry& e = m_manager.Entry(i);
        // Only entries with a reader are moved to the frame for `clock`.
        if (e.reader) e.currentFrame = m_manager.FindFrameByTime(i, clock);
    }
    if (m_position.IsWindow()) {
        // The slider reads its maximum as one less, so its range is one past the span: the
        // last second of the recordings stays in reach.
        m_position.SetRange(static_cast<int>(std::min<int64_t>(int64_t{m_manager.RangeSpan()} + 1, INT32_MAX)));
        m_position.SetPos(m_clock.SliderPosition());
        m_position.EnableWindow(true);
    }
    // The layout follows the number of open files and replaces any layout chosen before.
    ApplyLayout(LayoutForFileCount(m_manager.CountOpen()));
    EnableCameraButtons();
    DrawStatus();
}

void CZARViewerWnd::ApplyLayout(int layoutId) {
    // The pane count kept in m_view is what the pane gestures work from.
    m_view.paneCount = m_manager.SetLayout(layoutId);
    // Cleared first, so nothing of the previous layout's panes stays where no pane is drawn now.
    ClearVideo();
    DrawPanes();
}

void CZARViewerWnd::EnableCameraButtons() {
    // Button k belongs to entry k: kCameraButtons[10] is 224, for entry 10. A button is enabled
    // only while its entry has a reader.
    for (size_t k = 0; k < viewer_skin::kCameraButtons.size(); ++k)
        if (CSkinButton* b = Button(viewer_skin::kCameraButtons[k]))
            b->EnableWindow(m_manager.Entry(static_cast<int>(k)).reader != nullptr);
}

void CZARViewerWnd::ClearVideo() {
    if (!m_video) return;
    // The counter changes with every clear and goes into each PaneView that PaneRepaint is given.
    ++m_videoClears;
    plat::Dc dc(*m_video);
    dc.FillSolidRect({0, 0, m_video->width(), m_video->height()}, plat::Rgb(0, 0, 0));
    // Only invalidated; OnPaint copies the surface to the window.
    InvalidateRect(kVideoRect);
}

// ---- drawing ----

void CZARViewerWnd::DrawPanes() {
    if (!m_video) return;
    // One context and one font for all the panes: making them is a good part of a small
    // pane's cost.
    plat::Dc dc(*m_video);
    // Font and transparent text mode are set once here, so each DrawPane inherits them.
    dc.SelectFont(kOverlayFont);
    dc.SetBkMode(plat::TRANSPARENT);
    bool any = false;
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
        const PlaybackEntry& e = m_manager.Entry(i);
        if (!e.reader || !e.shown) {
            m_repaint[i].Forget();  // another pane may draw where it was
            continue;
        }
        DrawPane(dc, i);
        any = true;
    }
    // Invalidated only if some pane was drawn.
    if (any) InvalidateRect(kVideoRect);
}

void CZARViewerWnd::DrawPane(plat::Dc& dc, int entry) {
    PlaybackEntry& e = m_manager.Entry(entry);
    // Before its file's first frame a pane has nothing of that time to show: neither the
    // picture it showed last nor the time of a frame that lies ahead.
    const bool beforeFirst = e.currentFrame < 0;
    if (!beforeFirst) m_manager.ReadCurrentFrame(entry, true);  // a frame that cannot be read leaves the last picture
    // m_bAdjustRedraw is true only inside OnPictureSlider, so timer-driven draws show unadjusted
    // frames.
    if (m_bAdjustRedraw && !beforeFirst) {
        // Adjusted in the pane's own buffer: the reader's picture is what the next frame is
        // decoded onto.
        if (e.readerPicture) {
            std::memcpy(e.frameBuffer, e.readerPicture, kPanePictureBytes);
            e.readerPicture = nullptr;
        }
        AdjustContrastBrightness(e.frameBuffer, AdjustedBytes(e.header.width, e.header.height, kPanePictureBytes),
                                 m_settings.brightness, m_settings.contrast);
    }
    // The zoom window, held inside the picture whatever the zoom commands left.
    const int zw = std::clamp(e.zoomWidth, 1, kPanePictureWidth);
    const int zh = std::clamp(e.zoomHeight, 1, kPanePictureHeight);
    const int zx = std::clamp(e.zoomX, 0, kPanePictureWidth - zw);
    const int zy = std::clamp(e.zoomY, 0, kPanePictureHeight - zh);
    // The window is stretched straight from the pane's picture: no copy of it on the way.
    const uint8_t* window = e.Picture() + (static_cast<size_t>(zy) * kPanePictureWidth + zx) * 3;

    // The pane's client position is moved into surface coordinates: a paneX of 14 becomes x 0.
    const int x = e.paneX - kVideoRect.left, y = e.paneY - kVideoRect.top, w = e.paneWidth, h = e.paneHeight;
    const plat::Rect pane{x, y, x + w, y + h};
    // The next frame of a recording played on changes only the blocks its record carries:
    // those and the texts over the last frame are drawn again, the rest is left as it is.
    const PaneView view{m_videoClears, pane, zx, zy, zw, zh};
    PaneRepaint& repaint = m_repaint[static_cast<size_t>(entry)];
    // Before the first frame the pane is filled black. When PaneRepaint plans a partial redraw,
    // the stretch is clipped to each dirty rectangle. Otherwise the whole pane is stretched.
    if (beforeFirst) {
        dc.SetClipRect(pane);
        dc.FillSolidRect(pane, plat::Rgb(0, 0, 0));
    } else if (e.readerPicture && repaint.Plan(view, *e.reader, &m_dirty)) {
        for (const plat::Rect& r : m_dirty) {
            dc.SetClipRect(r);
            dc.StretchRgb(pane, zw, zh, window, kPanePictureWidth * 3);
        }
    } else {
        dc.SetClipRect(pane);
        dc.StretchRgb(pane, zw, zh, window, kPanePictureWidth * 3);
    }
    // Clipped to the pane again, so the overlay texts cannot spill into a neighbouring pane.
    dc.SetClipRect(pane);
    // The three text rectangles are recorded with Drawn, so the next partial redraw also repaints
    // over them.
    std::array<plat::Rect, PaneRepaint::kTexts> texts;
    dc.SetTextColor(kLabelColour);
    texts[0] = dc.DrawFrameText(e.label, {x, y, x + 100, y + 31}, plat::DT_LEFT);
    // Empty before the first frame, so no time is shown for a frame that lies ahead.
    e.overlayText = beforeFirst ? std::string() : FrameTimeText(e.header);
    texts[1] = dc.DrawFrameText(e.overlayText, {x - 25, y + h - 18, x + 113, y + h + 13}, plat::DT_CENTER);
    dc.SetTextColor(kPositionColour);
    // A currentFrame of -1, before the first frame, shows as position 0.
    texts[2] = dc.DrawFrameText(PositionText(std::max(e.currentFrame, 0), e.frameCount),
                                {x + w - 50, y + h - 18, x + w, y + h + 13}, plat::DT_CENTER);
    // An adjusted or empty picture is no reader's: the next frame draws the whole pane.
    repaint.Drawn(view, e.readerPicture && !beforeFirst ? e.reader->PictureRead() : 0, texts);
}

// Only invalidated; the texts are drawn in OnPaint.
void CZARViewerWnd::DrawStatus() { InvalidateRect(kStatusRect); }

void CZARViewerWnd::OnPaint(plat::Dc& dc) {
    // The surface is shown only while some file is open; otherwise the skin's background stays
    // visible.
    if (m_manager.AnyOpen() && m_video) dc.DrawSurface(kVideoRect.left, kVideoRect.top, *m_video);
    // One timestamp for both texts, so the date and the time always agree.
    const int64_t now = plat::TimeNow();
    dc.SelectFont(kStatusFont);
    dc.SetBkColor(plat::Rgb(0, 0, 0));
    // An opaque black background, so each new text covers the last one drawn in its box.
    dc.SetBkMode(plat::OPAQUE);
    dc.SetTextColor(kStatusColour);
    DrawStatusText(dc, plat::FormatLocalTime("%m/%d", now), viewer_skin::kDateText);
    DrawStatusText(dc, plat::FormatLocalTime("%H:%M:%S", now), viewer_skin::kTimeText);
    dc.SetTextColor(kSpeedColour);
    DrawStatusText(dc, m_speedLabel, viewer_skin::kSpeedText);
    if (!m_logo.empty())
        dc.StretchDib({viewer_skin::kLogoX, viewer_skin::kLogoY, viewer_skin::kLogoX + viewer_skin::kLogoWidth,
                       viewer_skin::kLogoY + viewer_skin::kLogoHeight},
                      viewer_skin::kLogoWidth, viewer_skin::kLogoHeight, m_logo.data());
}

// ---- clock and commands ----

void CZARViewerWnd::OnTimer(uint32_t id) {
    if (id == kClockTimer) {
        m_clock.Tick(m_manager, *this);
        // The position slider follows the clock, except while the span is zero.
        if (m_position.IsWindow() && m_clock.Span() != 0) m_position.SetPos(m_clock.SliderPosition());
    } else if (id == kStatusTimer) {
        DrawStatus();
    }
}

bool CZARViewerWnd::OnCommand(int id) {
    // No clock tick runs while a command (and any dialog it opens) is under way; the
    // transport commands change what is put back.
    if (id < kExit || id > kContrast) return RunCommand(id);
    const bool playing = m_clock.Playing();
    m_clock.SetPlaying(false);
    // By default the clock goes back to the state it had before the command.
    bool resume = playing;
    bool handled = true;
    switch (id) {
        case kPlay:
            m_clock.SetDirection(CPlaybackClock::kForward);
            // Play starts only when a file is open; otherwise the earlier state is kept.
            if (m_manager.AnyOpen()) resume = true;
            break;
        case kPlayBackward:
            m_clock.SetDirection(CPlaybackClock::kBackward);
            // The jog directions resume whether or not any file is open.
            resume = true;
            break;
        case kPlayForward:
            m_clock.SetDirection(CPlaybackClock::kForward);
            resume = true;
            break;
        case kPause:
            // Pause stops only when a file is open; otherwise the earlier state is kept.
            if (m_manager.AnyOpen()) resume = false;
            break;
        case kToStart:
            BackToStart();
            // Back to start always leaves the clock stopped.
            resume = false;
            break;
        default:
            handled = RunCommand(id);
            break;
    }
    // A command that ended the window leaves no clock to resume.
    if (IsWindow()) m_clock.SetPlaying(resume);
    return handled;
}

bool CZARViewerWnd::RunCommand(int id) {
    // The ranges are tested before the switch: speeds 193-201, cameras 213-229 (223 included) and
    // the layout ids.
    if (id >= kFirstSpeed && id <= kLastSpeed) {
        OnSpeed(id);
        return true;
    }
    if (id >= kFirstCamera && id <= kLastCamera) {
        OnCameraSelect(id);
        return true;
    }
    if (id >= kFirstLayoutId && id <= kLastLayoutId) {
        ApplyLayout(id);
        return true;
    }
    switch (id) {
        case kExit: OnExit(); return true;
        case kGoToTime: OnTimeSearch(); return true;
        case kAbout: OnAbout(); return true;
        case kMinimise: OnMinimise(); return true;
        case kPrint: OnPrint(); return true;
        case kZoomOut: OnZoomOut(); return true;
        case kZoomIn: OnZoomIn(); return true;
        case kZoomOff: OnZoomOff(); return true;
        case kBrightness:
        case kContrast: OnPictureSlider(); return true;
        case kPosition: OnPositionSlider(); return true;
        case kOpenRecordings: OnOpenRecordings(); return true;
        case kBmpSnapshot: OnSnapshotBmp(); return true;
        case kJpegSnapshot: OnSnapshotJpeg(); return true;
        case kAviExport: OnAviExport(); return true;
        // An unknown id returns false so the caller can treat it as unhandled.
        default: return false;
    }
}

void CZARViewerWnd::BackToStart() {
    // Every open entry goes to frame 0; the overlay text is cleared for all sixteen entries, open
    // or not.
    m_clock.SetClock(m_clock.RangeStart());
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
        PlaybackEntry& e = m_manager.Entry(i);
        if (e.reader) e.currentFrame = 0;
        e.overlayText.clear();
    }
    DrawPanes();
    DrawStatus();
    // The clock's slider offset and the position slider both go back to 0.
    m_clock.SetSliderPosition(0);
    if (m_position.IsWindow()) m_position.SetPos(0);
}

void CZARViewerWnd::OnPictureSlider() {
    m_settings.brightness = m_brightness.GetPos();
    m_settings.contrast = m_contrast.GetPos();
    // The flag is set only around this one DrawPanes, so only this redraw applies the new values.
    m_bAdjustRedraw = true;
    DrawPanes();
    m_bAdjustRedraw = false;
}

// ---- mouse ----

void CZARViewerWnd::OnLButtonDown(uint32_t, plat::Point p) {
    if (viewer_skin::kForwardJog.Contains(p.x, p.y)) OnCommand(kPlayForward);
    if (viewer_skin::kBackwardJog.Contains(p.x, p.y)) OnCommand(kPlayBackward);
    // The entry under the press: the drag source for a gesture when not zoomed, or the pane to pan
    // when zoomed.
    m_dragSource = m_manager.EntryAt(p.x, p.y);
    if (m_dragSource >= 0 && m_bZoom) {
        // Mouse capture keeps moves and the release coming while the pointer is outside the
        // window.
        SetCapture();
        m_lastPoint = p;
        m_bPanning = true;
        SetCursor(Cursor::kSizeAll);
    }
}

void CZARViewerWnd::OnLButtonUp(uint32_t, plat::Point p) {
    // Any release over a jog area pauses, wherever the press began.
    if (viewer_skin::kForwardJog.Contains(p.x, p.y) || viewer_skin::kBackwardJog.Contains(p.x, p.y)) OnCommand(kPause);
    if (viewer_skin::kLogoArea.Contains(p.x, p.y)) OnCommand(kAbout);
    // A command above may have ended the window; nothing more then runs on it.
    if (!IsWindow()) return;
    if (m_dragSource >= 0 && !m_bZoom) {
        // The gesture runs from the pressed entry to the release point. A swap redraws the panes,
        // and a new layout clears the surface first because the panes have moved.
        const PaneGesture g = FinishPaneGesture(m_manager, m_dragSource, p.x, p.y, m_view);
        m_dragSource = -1;
        if (g == PaneGesture::kSwapped) {
            DrawPanes();
        } else if (g == PaneGesture::kNewLayout) {
            ClearVideo();
            DrawPanes();
        }
    }
    // Panning ends with every release: capture is released and the arrow cursor returns.
    if (m_bPanning) {
        ReleaseCapture();
        m_bPanning = false;
        SetCursor(Cursor::kArrow);
    }
}

void CZARViewerWnd::OnMouseMove(uint32_t, plat::Point p) {
    // The pane is panned only at a zoom step above 0. The last point is updated on every move,
    // panning or not, for the next PanZoomPane.
    if (m_bPanning && m_bZoom && m_nZoomStep > 0) PanZoomPane(p);
    m_lastPoint = p;
}
