/*
 * Opens up to kMaxGraphs capture devices, each carrying two inputs, numbers their channels once
 * all are known, and routes picture settings to the input carrying a channel. Opened graphs are
 * owned raw pointers packed in the first m_nGraphs slots. The open flag makes repeated OpenAll or
 * CloseAll calls do nothing, and the destructor closes.
 */
#include "server/capture/capture_card_set.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/capture/channel_numbering.h"

CCaptureCardSet::~CCaptureCardSet() { CloseAll(); }

int CCaptureCardSet::OpenAll() {
    if (m_bOpen) return 1;
    int count = 0;
    for (int j = 0; j < kMaxGraphs; ++j) {
        char name[32];
        std::snprintf(name, sizeof name, "BT878 Capture %d", j);
        auto* graph = new CCaptureGraph(plat::kCaptureWidth, plat::kCaptureHeight);
        // A device that fails to start is deleted and skipped, so slots stay packed and the count
        // grows by two only per opened device.
        if (!graph->Start(name, j)) {
            delete graph;
            continue;
        }
        m_pGraph[m_nGraphs++] = graph;
        // Waits as long as the graph asks after opening before the next device is tried.
        if (int ms = graph->SettleMsAfterOpen(); ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        count += 2;
    }
    // Channels depend on which devices opened, so they are handed out once all are known;
    // frames that arrive before are dropped. The channel count is published first, so a
    // capture thread that delivers a frame always sees it.
    g_nChannels = count;
    std::vector<int> devices;
    for (int k = 0; k < m_nGraphs; ++k) devices.push_back(m_pGraph[k]->DeviceNumber());
    const auto numbers = plat::NumberChannels(devices);
    for (int k = 0; k < m_nGraphs; ++k) {
        m_channels[k] = numbers[k];
        m_pGraph[k]->SetDelivery(m_pSink, numbers[k][0], numbers[k][1], count);
    }
    // With no device opened the set stays closed, so a later OpenAll tries again; the channel
    // count of 0 is still published.
    if (count == 0) return 0;
    m_bOpen = true;
    return 1;
}

void CCaptureCardSet::CloseAll() {
    if (!m_bOpen) return;
    for (int k = 0; k < m_nGraphs; ++k) {
        // Delivery is detached before the graph is stopped and deleted.
        m_pGraph[k]->ClearDelivery();
        m_pGraph[k]->Stop();
        delete m_pGraph[k];
        m_pGraph[k] = nullptr;
    }
    m_nGraphs = 0;
    m_bOpen = false;
}

CCaptureGraph* CCaptureCardSet::GetGraph(int slot) const {
    return slot >= 0 && slot < m_nGraphs ? m_pGraph[slot] : nullptr;
}

void CCaptureCardSet::SetVideoStandard(long bit) {
    for (int k = 0; k < m_nGraphs; ++k) m_pGraph[k]->SetVideoStandard(bit);
}

void CCaptureCardSet::SetPicture(plat::PictureControl control, int level, int channel) {
    // Levels are clamped to 0..255 and scaled, so 200 is sent as 200 * 10000 / 255 = 7843; a
    // channel matching no input changes nothing.
    if (level < 0) level = 0;
    if (level > 255) level = 255;
    for (int k = 0; k < m_nGraphs; ++k)
        for (int input = 0; input < 2; ++input)
            if (m_channels[k][input] == channel) m_pGraph[k]->SetPictureLevel(input, control, level * 10000 / 255);
}

void CCaptureCardSet::SetBrightness(int level, int channel) {
    SetPicture(plat::PictureControl::kBrightness, level, channel);
}
void CCaptureCardSet::SetContrast(int level, int channel) {
    SetPicture(plat::PictureControl::kContrast, level, channel);
}
void CCaptureCardSet::SetHue(int level, int channel) { SetPicture(plat::PictureControl::kHue, level, channel); }
void CCaptureCardSet::SetSaturation(int level, int channel) {
    SetPicture(plat::PictureControl::kSaturation, level, channel);
}
