#pragma once
// The whole visible viewer: an 800x600 skinned dialog with the video area of one server's
// sixteen channels, its buttons, the speed slider and the clock. It owns the session, drives
// it with its timers and turns clicks on the video area into selection, single view, camera
// swaps and the cell menu. Runs modally on the calling UI thread.
#include <memory>
#include <string>
#include <vector>

#include "lib/skin/skin_button.h"
#include "lib/skin/skin_slider.h"
#include "platform/draw/back_buffer.h"
#include "platform/ui/dialog.h"
#include "platform/ui/full_screen_view.h"
#include "webcontrol/viewer/clock_dlg.h"
#include "webcontrol/viewer/layout_renderer.h"
#include "webcontrol/viewer/session/viewer_session.h"
#include "webcontrol/viewer/skin_static.h"

namespace okarin {

// What the dialog keeps of one viewing: the session, and the renderer drawing its channels.
class CSessionHolder {
public:
    CSessionHolder(SessionHost& host, plat::BackBuffer& buffer, const std::string& profileKey,
                   CWavePlayer::OutputMaker outputs)
        : session(host, profileKey, std::move(outputs)), renderer(session, buffer) {}
    void Poll() { session.PollVideo(); }

    CViewerSession session;
    CLayoutRenderer renderer;
};

class CViewerDlg : public plat::Dialog, private SessionHost {
public:
    static constexpr uint32_t kClockTimer = 1025;
    static constexpr uint32_t kVideoTimer = 1026;
    static constexpr uint32_t kAudioTimer = 1027;
    static constexpr int kRightClickMs = 500;

    // `links` and `outputs` replace the sockets and the sound output (tests); null and empty
    // use the platform's. `profileKey`: where the control keeps its settings.
    CViewerDlg(const std::string& serverAddress, const std::string& profileKey, LinkMaker* links = nullptr,
               CWavePlayer::OutputMaker outputs = {});
    ~CViewerDlg() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnTimer(uint32_t id) override;
    bool OnEraseBkgnd(plat::Dc& dc) override;
    void OnPaint(plat::Dc& dc) override;
    void OnDestroy() override;
    // Enter and Esc do not end the viewer; a close request (the window manager's, or the
    // host's when it is asked to end) ends it as the close button does.
    void OnOK() override {}
    void OnCancel() override {}
    void OnClose() override;
    void OnMouseMove(uint32_t flags, plat::Point p) override;
    void OnLButtonDown(uint32_t flags, plat::Point p) override;
    void OnLButtonUp(uint32_t flags, plat::Point p) override;
    void OnMButtonDown(uint32_t flags, plat::Point p) override;
    void OnMButtonUp(uint32_t flags, plat::Point p) override;
    void OnRButtonDown(uint32_t flags, plat::Point p) override;
    void OnRButtonUp(uint32_t flags, plat::Point p) override;

    // For the control and tests.
    CViewerSession* session() { return holder_ ? &holder_->session : nullptr; }
    bool running() const { return running_; }
    bool fullScreen() const { return holder_ && holder_->session.layout().fullScreen != 0; }
    plat::FullScreenView* fullScreenView() { return view_.get(); }
    CClockDlg& clock() { return clock_; }
    int changeServerFlag = 0;
    CSkinSlider& speedSlider() { return slider_; }

    // Enters full-screen mode with `layout`; `sequence` 0 or 1 sets the sequence (5 s), -1
    // keeps it. Returns 1 when entered.
    int SetFullScreen(int layout, int sequence, int enter);
    void LeaveFullScreen();

private:
    // SessionHost
    std::unique_ptr<Link> MakeLink(LinkEvents* events) override;
    void DrawChannel(int channel) override;
    void Beep() override;
    void ShowMessage(const std::string& text) override;
    void StampAviFrame(uint8_t* dib, const AviFrameSource& source) override;

    void CreateButtons();
    void DrawClock();
    void RedrawVideo();
    int CellAt(plat::Point p) const;
    void ShowCellMenu(int cell, plat::Point p);
    void OnCellMenuCommand(int id);
    void RunAddressBook();
    bool CellHasPicture(int cell);

    std::string address_;
    std::string profileKey_;
    LinkMaker* links_;
    std::unique_ptr<LinkMaker> ownLinks_;
    CWavePlayer::OutputMaker outputs_;
    std::unique_ptr<CSessionHolder> holder_;
    std::vector<std::unique_ptr<CSkinButton>> buttons_;
    CSkinSlider slider_;
    CSkinStatic skin_;
    CClockDlg clock_;
    plat::BackBuffer buffer_;
    std::unique_ptr<plat::FullScreenView> view_;
    bool running_ = false;
    plat::Tick rightDown_ = 0;
    int dragSource_ = -1;
    std::string date_, time_;
};

}  // namespace okarin
