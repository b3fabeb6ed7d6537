#pragma once
// The layout of the channels in the 640x480 video area of the main window and their drawing.
// Eight layout modes of 16, 13, 10, 9, 8, 6, 4 and 1 cells; each mode keeps which channel
// each cell shows. Every delivered frame is drawn at once into each cell that shows its
// channel, with the channel's name, its recording state and an alarm border or a selection
// frame, into the back buffer of the main window. The display can cycle the channels through
// the layout on its own.
//
// The back buffer's lock is the display lock: drawing and every change of the layout take it,
// so capture threads, the core tick and the user-interface thread never see half a change.
// Camera state is read before the lock is taken (a camera's own locks come after the display
// lock, never before it).
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/draw/geometry.h"
#include "lib/persistence/persistent.h"

namespace plat {
class BackBuffer;
class Dc;
}  // namespace plat
class CCamera;
class CChannelBank;

class CLiveDisplay : public CPersistent {
public:
    static constexpr int kModes = 8;
    static constexpr int kMaxCells = 16;
    static constexpr int kOneCellMode = 7;
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kBlobBytes = 24;
    static constexpr int kMaxAutoCycleSeconds = 60;
    static constexpr int kFirstCycledChannels = 16;  // auto-cycling walks cameras 0-15

    static constexpr plat::COLORREF kWhite = plat::Rgb(255, 255, 255);
    static constexpr plat::COLORREF kGreen = plat::Rgb(50, 255, 50);
    static constexpr plat::COLORREF kRed = plat::Rgb(255, 50, 50);
    static constexpr plat::COLORREF kBlue = plat::Rgb(50, 50, 255);
    static constexpr plat::COLORREF kRecordingText = plat::Rgb(255, 0, 0);
    static constexpr plat::COLORREF kTextOutline = plat::Rgb(0, 0, 0);

    // Mode 3, auto-cycle off with 5 seconds, every mode filled from channel 0.
    CLiveDisplay(CChannelBank& channels, plat::BackBuffer& buffer);
    ~CLiveDisplay() override;
    CLiveDisplay(const CLiveDisplay&) = delete;
    CLiveDisplay& operator=(const CLiveDisplay&) = delete;

    // Six ints: auto-cycle flag, auto-cycle interval, current, previous and user's mode, zoom
    // flag. Values outside their ranges refuse the blob.
    int Load(const uint8_t* data, size_t size) override;
    int Save(uint8_t* data, size_t capacity) override;
    int Process(int tick) override { return NothingToProcess(tick); }
    int Start() override { return NothingToDo(); }
    int Stop() override { return NothingToDo(); }
    int Reset() override { return NothingToDo(); }

    // Cells of a mode and their rectangles in the video area; an empty rectangle for none.
    static int CellCount(int mode);
    static plat::Rect CellRect(int mode, int cell);

    // The cell of the current mode under a point of the video area, or -1.
    int CellAt(int x, int y) const;
    // The channel the cell of the current mode shows, -1 for none or an unknown cell.
    int GetCellChannel(int cell) const;
    // Shows `channel` in the cell of the current mode (-1 empties it) and marks the channel
    // shown (or the cell's old channel not shown); returns the channel's old shown flag.
    int AssignCell(int cell, int channel);
    // Exchanges the channels of two cells of the current mode; false unless both show one.
    bool SwapCells(int a, int b);
    int SetSelectedCell(int cell);
    int GetSelectedCell() const;
    int SetHoverCell(int cell);
    int GetHoverCell() const;
    int GetMode() const;
    int GetPreviousMode() const;
    // Switches the layout; the one-cell mode shows the channel of the selected cell.
    void SetMode(int mode);
    // Cell i of the current mode shows channel i when the channel it showed (its own when it
    // was empty) is marked shown, else nothing.
    void ResetCellChannels();
    // Fills every mode with the enabled cameras among 0-15, starting at `first` and wrapping.
    void AssignChannels(int first);
    // Which channel each cell of every mode shows (-1 none): auto-cycling refills them all,
    // so whoever starts a cycle that is to end as it began keeps the map and puts it back.
    using CellMap = std::array<std::array<int, kMaxCells>, kModes>;
    CellMap GetCellMap() const;
    // Puts back a map from GetCellMap; a channel out of range leaves its cell empty. The
    // caller redraws.
    void SetCellMap(const CellMap& map);

    // Draws the camera's frame into every cell that shows `channel` and takes one auto-cycle
    // step when one is due. Any thread.
    void DrawChannel(CCamera& camera, int channel, int tick);
    // Draws every cell of the current mode from the cameras' current frames (empty cells
    // black), after a change of the layout.
    void DrawAll(int tick);
    // While paused (nobody can see the video area) frames are not drawn; the layout still
    // cycles. DrawAll brings the cells up to date when they show again.
    void PauseDrawing(bool paused) { m_bPaused.store(paused, std::memory_order_relaxed); }
    bool IsDrawingPaused() const { return m_bPaused.load(std::memory_order_relaxed); }

    int GetAutoCycle() const;
    void SetAutoCycle(int flag);
    int GetAutoCycleInterval() const;
    void SetAutoCycleInterval(int seconds);
    int GetLastAutoCycleTick() const;
    int GetUserMode() const;
    void SetUserMode(int mode);
    int GetZoom() const;
    void SetZoom(int flag);
    // The recording mark drawn while a camera records (the main window sets string 1157).
    void SetRecordingMark(const std::string& text);

private:
    struct Look;

    Look LookOf(CCamera& camera, int tick) const;
    bool ShowsChannelLocked(int channel) const;
    void AssignChannelsLocked(int first);
    bool AutoCycleDueLocked(int tick) const;
    // Refills the layout from the channel after the one in cell 0.
    void StepAutoCycleLocked(plat::Dc& dc, int tick);
    void DrawCellLocked(plat::Dc& dc, int cell, const uint8_t* frame, const Look& look, int tick);
    // Draws the recording caption and mark in the cell's text rectangle; the room left for
    // the name.
    int DrawRecordingLocked(plat::Dc& dc, const plat::Rect& text, const Look& look);
    void ClearEmptyCellsLocked(plat::Dc& dc);
    static bool ValidMode(int mode) { return mode >= 0 && mode < kModes; }

    CChannelBank& m_channels;
    plat::BackBuffer& m_buffer;
    std::mutex& m_lock;  // the back buffer's lock

    std::string m_recordingMark;
    int m_bAutoCycle = 0;
    int m_nAutoCycleInterval = 5;
    int m_bZoom = 0;
    int m_nMode = 3;
    int m_nPreviousMode = 3;
    int m_nUserMode = 3;
    CellMap m_cellMap;
    int m_nLastAutoCycle = 0;
    int m_nSelectedCell = 0;
    int m_nHoverCell = 0;
    std::atomic<bool> m_bPaused{false};
};
