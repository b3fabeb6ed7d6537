#pragma once
// The viewer's one window: the 800x600 skinned window whose background carries the whole
// user interface. It owns the playback manager and the sixteen frame buffers, creates the
// skinned buttons and sliders, draws the panes of the layout with their overlays into the
// video surface, runs the playback clock (66 ms) and the status display (1 s), handles play,
// pause and direction, the pane gestures and the logo. The commands of speed, zoom,
// pictures, snapshots, printing, opening and the camera buttons are the On... members below.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/skin/skin_slider.h"
#include "lib/skin/skin_window.h"
#include "viewer/playback/pane_gestures.h"
#include "viewer/playback/pane_repaint.h"
#include "viewer/playback/playback_clock.h"
#include "viewer/playback/playback_manager.h"
#include "viewer/window/viewer_settings.h"

class CSkinButton;
namespace plat {
class Surface;
}

class CZARViewerWnd : public CSkinWindow, private IPaneDrawer {
public:
    enum TimerId : uint32_t { kClockTimer = 8192, kStatusTimer = 1025 };
    static constexpr uint32_t kFastestPeriodMs = 66;
    enum Command {
        kExit = 110, kGoToTime = 111, kAbout = 114, kPlay = 115, kPlayBackward = 116, kPlayForward = 117,
        kPause = 118, kToStart = 119, kMinimise = 120, kPrint = 122, kZoomOut = 123, kZoomIn = 124,
        kBrightness = 125, kPosition = 126, kZoomOff = 128, kOpenRecordings = 191, kFirstSpeed = 193,
        kLastSpeed = 201, kContrast = 204, kFirstCamera = 213, kLastCamera = 229, kBmpSnapshot = 32771,
        kJpegSnapshot = 32772, kAviExport = 32773,
    };

    // `settings` must outlive the window; the window reads the file to open and the picture
    // values from it and writes the sliders' values back.
    // `onEnd` runs when the window has ended (the program then ends).
    explicit CZARViewerWnd(ViewerSettings& settings, std::function<void()> onEnd = {});
    ~CZARViewerWnd() override;

    // Creates the skinned window (background 134 of the program's resources) with `title`.
    bool CreateViewer(const std::string& title);

    // After files were opened into the manager: the range into the window, the clock at
    // `clock`, every pane at its frame for that time, the position slider, the layout for
    // the number of files and the camera buttons; then the panes are drawn.
    void ShowOpenedFiles(int64_t clock);

    // Handlers (public so tests drive them as the loop would).
    bool OnCommand(int id) override;
    void OnTimer(uint32_t id) override;
    void OnLButtonDown(uint32_t flags, plat::Point p) override;
    void OnLButtonUp(uint32_t flags, plat::Point p) override;
    void OnMouseMove(uint32_t flags, plat::Point p) override;

    // IPaneDrawer: the shown panes into the video surface; the status texts.
    void DrawPanes() override;
    void DrawStatus() override;

    CPlaybackManager& Manager() { return m_manager; }
    CPlaybackClock& Clock() { return m_clock; }
    const PaneViewState& View() const { return m_view; }
    // The video area as drawn: 640x480, its (0, 0) at the client's (14, 12).
    const plat::Surface& VideoSurface() const { return *m_video; }
    CSkinSlider& BrightnessSlider() { return m_brightness; }
    CSkinSlider& ContrastSlider() { return m_contrast; }
    CSkinSlider& PositionSlider() { return m_position; }
    CSkinButton* Button(int id) const;
    const std::string& SpeedLabel() const { return m_speedLabel; }
    bool HasLogo() const { return !m_logo.empty(); }
    // Reads the logo drawn beside the panel (the program folder's "logo.jpg" at the start).
    // Only a 96x54 picture is taken; any other, or a file that does not decode, leaves no logo.
    bool LoadLogo(const std::string& path);
    int DragSource() const { return m_dragSource; }

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(plat::Dc& dc) override;
    // Runs the end handler; the application object deletes the window object.
    void PostNcDestroy() override;

    // Commands whose dialogs and logic live with the other commands of the window.
    virtual void OnExit();
    virtual void OnMinimise();
    virtual void OnAbout();
    virtual void OnOpenRecordings();
    virtual void OnTimeSearch();
    virtual void OnSpeed(int id);
    virtual void OnZoomIn();
    virtual void OnZoomOut();
    virtual void OnZoomOff();
    virtual void OnPrint();
    virtual void OnSnapshotBmp();
    virtual void OnSnapshotJpeg();
    virtual void OnAviExport();
    virtual void OnCameraSelect(int id);
    virtual void OnPositionSlider();
    // Brightness or contrast moved: the panes are drawn once with the adjustment.
    virtual void OnPictureSlider();

    // State the commands share.
    ViewerSettings& m_settings;
    CPlaybackManager m_manager;
    CPlaybackClock m_clock;
    PaneViewState m_view;
    std::string m_speedLabel = "15X";
    bool m_bZoom = false;
    int m_nZoomPane = -1;
    int m_nZoomStep = 0;
    bool m_bPanning = false;
    plat::Point m_lastPoint{};
    bool m_bAdjustRedraw = false;  // only while a picture slider's move redraws the panes

private:
    bool CreateControls();
    void ControlFailed();
    void ClearVideo();
    void DrawPane(plat::Dc& dc, int entry);
    void ApplyLayout(int layoutId);
    void EnableCameraButtons();
    void BackToStart();
    bool RunCommand(int id);
    // Commands of one camera: the entry the user picks in the camera select, -1 for none
    // (after telling that no recording is open when none is).
    int ChooseCamera();
    void ZoomCommand(bool in);
    void PanZoomPane(plat::Point p);
    void SaveSnapshot(bool jpeg);
    // The picture pane k shows, for a snapshot or a print.
    const uint8_t* ShownPicture(int k);

    std::vector<std::unique_ptr<uint8_t[]>> m_frames;  // the sixteen panes' pictures
    std::unique_ptr<plat::Surface> m_video;
    uint64_t m_videoClears = 0;
    std::array<PaneRepaint, CPlaybackManager::kEntries> m_repaint;  // what each entry's pane shows
    std::vector<plat::Rect> m_dirty;  // a pane's rectangles to draw again, kept for its room
    std::vector<std::unique_ptr<CSkinButton>> m_buttons;
    CSkinSlider m_brightness, m_contrast, m_position;
    std::vector<uint8_t> m_logo;  // 96x54 DIB, empty when none
    int m_dragSource = -1;
    std::function<void()> m_onEnd;
};
