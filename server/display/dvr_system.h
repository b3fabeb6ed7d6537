#pragma once
// The server's channel set: the eighteen cameras with their frames, the title and playback
// turn and the recording catalogue (CChannelBank), and the live display they are drawn in. It
// draws into the main window's back buffer on the capture threads and the core tick thread,
// and turns the main window's mouse events on the video area into selection, zoom, channel
// swaps, snapshots and the channel popup menu. The dialogs that the menu opens are the main
// window's (IDvrSystemHost).
//
// Threads: DeliverCameraFrame on the capture threads, Process on the core tick thread, the
// rest on the user-interface thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/channels/channel_bank.h"
#include "server/display/live_display.h"
#include "lib/persistence/persistent.h"

namespace plat {
class BackBuffer;
}
class IDvrSystemHost;

class CDvrSystem : public CPersistent, public CChannelBank {
public:
    // Mouse events of the main window on its client area.
    enum MouseEvent {
        kMouseMove = 0,
        kLeftButtonDown = 1,
        kLeftButtonUp = 2,
        kRightButtonDown = 4,
        kRightButtonUp = 5,
        kMiddleButtonUp = 6,
        kMiddleButtonDown = 7,
        kRightDoubleClick = 8,
    };
    // Popup menu commands: rename, camera setup, picture, clear the cell, then one per channel.
    static constexpr int kFirstMenuCommand = 1093;
    static constexpr int kLastMenuCommand = 1113;
    static constexpr int kVideoWidth = 640;
    static constexpr int kVideoHeight = 480;

    // `buffer` is the main window's back buffer, whose lock is the display lock; it must
    // outlive the channel set. `captureSet` may be null.
    CDvrSystem(CCaptureCardSet* captureSet, plat::BackBuffer& buffer);
    // The display goes first, then the cameras (their alarm threads are stopped).
    ~CDvrSystem() override;

    // The display's blob, then the eighteen camera blobs. A damaged blob changes nothing.
    int Load(const uint8_t* data, size_t size) override;
    // The display's blob (exactly `displayBytes`), then camera i from blob i; a camera whose
    // blob is empty keeps its settings. A damaged blob changes nothing; false then.
    bool LoadWithCameraBlobs(const uint8_t* display, size_t displayBytes, const CameraBlobs& blobs);
    int Save(uint8_t* data, size_t capacity) override;
    // One turn step per core tick (when capture exists).
    int Process(int tick) override;
    // Starts the capture cameras' alarm threads, once.
    int Start() override { return StartCameras(); }
    int Stop() override { return StopCameras(); }
    int Reset() override { return NothingToDo(); }

    // A captured frame: into its camera, then drawn in every cell that shows it.
    void DeliverCameraFrame(int channel, const uint8_t* data) override;
    // One step of the title and playback turn; the title channel is drawn.
    void RefreshNextSlot(int tick);

    CLiveDisplay& GetLiveDisplay() { return *m_pDisplay; }
    void SetDisplayOrigin(int x, int y);
    void GetDisplayOrigin(int& x, int& y) const;
    // Switches the layout and redraws the video area.
    void SetLayoutMode(int mode);
    // Redraws every cell from the cameras' current frames (after the layout changed).
    void RedrawVideoArea();

    // The popup menu asks for the administrator password (CPasswordDlg) first while set (the
    // main window copies the protection flag on every mouse move).
    void SetMenuProtected(int flag) { m_bMenuProtected = flag != 0; }
    int IsMenuProtected() const { return m_bMenuProtected; }
    // The main window's side of the menu and its dialogs; null: no menu owner, no dialogs,
    // and a protected menu stays closed.
    void SetHost(IDvrSystemHost* host) { m_pHost = host; }

    // A main-window mouse event at client point (x, y).
    void OnMouseEvent(int event, int x, int y);
    // A popup menu command for the cell the menu was opened on; true when it changed
    // something (a dialog that was cancelled or is not there changes nothing).
    bool OnChannelMenuCommand(int command);
    // Asks for a file name and saves the channel's picture as a 640x480 BMP; true when written.
    bool SaveChannelSnapshot(int channel);

private:
    // Loads the display's blob from `data`, then the cameras through `loadCameras` (given
    // the display blob's size; 0 when refused), putting the display back when they refuse.
    int LoadDisplayAnd(const uint8_t* data, size_t size, const std::function<int(size_t shown)>& loadCameras);
    // The administrator password prompt; true when it ended with OK and the right entry.
    bool AdminPasswordGiven();
    void ToggleZoom(int cell);
    void ShowChannelMenu(int cell, int x, int y);
    void OnMiddleButtonUp(int cell);
    bool RunCameraSetup(int channel);

    std::unique_ptr<CLiveDisplay> m_pDisplay;
    IDvrSystemHost* m_pHost = nullptr;
    int m_nOriginX = 0;
    int m_nOriginY = 0;
    bool m_bMenuProtected = false;
    int m_nDragStartCell = -1;
    int m_nMenuCell = -1;
};
