#pragma once
// The capture devices of the server: opens "BT878 Capture 0" to "BT878 Capture 7", gives
// each input of each opened device its channel, sets the program-wide channel count and
// routes picture values and the video standard to the devices.
//
// Channels: every input keeps its classic number when it lies below g_nChannels; the
// inputs of other sets of devices that it would put at or above are placed on the free
// numbers below (see platform/capture/channel_numbering.h).
#include <array>

#include "server/capture/capture_graph.h"
#include "server/channels/channel_count.h"

class ICameraFrameSink;

class CCaptureCardSet {
public:
    static constexpr int kMaxGraphs = 8;

    CCaptureCardSet() = default;
    ~CCaptureCardSet();
    CCaptureCardSet(const CCaptureCardSet&) = delete;
    CCaptureCardSet& operator=(const CCaptureCardSet&) = delete;

    // Where frames go; set before OpenAll. The sink must outlive the open devices.
    void SetFrameSink(ICameraFrameSink* sink) { m_pSink = sink; }

    // 1 when at least one device is open (also when already open), 0 when none opened.
    int OpenAll();
    // Stops and deletes every graph (no frame arrives after it returns); g_nChannels keeps
    // its value.
    void CloseAll();
    bool IsOpen() const { return m_bOpen; }

    void SetVideoStandard(long bit);
    // Level 0-255 for one channel; sent to its device input as level * 10000 / 255.
    void SetBrightness(int level, int channel);
    void SetContrast(int level, int channel);
    void SetHue(int level, int channel);
    void SetSaturation(int level, int channel);

    // Graph of slot k (the k-th opened device), null when none.
    CCaptureGraph* GetGraph(int slot) const;
    int GraphCount() const { return m_nGraphs; }

private:
    void SetPicture(plat::PictureControl control, int level, int channel);

    CCaptureGraph* m_pGraph[kMaxGraphs] = {};
    std::array<int, 2> m_channels[kMaxGraphs] = {};  // channel of each slot's two inputs
    int m_nGraphs = 0;
    bool m_bOpen = false;
    ICameraFrameSink* m_pSink = nullptr;
};
