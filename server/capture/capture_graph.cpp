/*
 * Wraps one platform capture device. Start opens it by name and registers OnCaptureFrame with this
 * graph as its user pointer, and Stop joins the streaming and releases it. The video standard and
 * picture calls pass through to the device and do nothing, or return 0, when none is open.
 * SetDelivery publishes the sink, the two channels and the limit through atomics that the
 * streaming thread reads for every frame, so routing can change while the device runs.
 * ClearDelivery silences frames without stopping the device.
 */
#include "server/capture/capture_graph.h"

#include <cstring>
#include <iterator>

#include "platform/capture/video_standard.h"
#include "server/capture/video_standard_names.h"
#include "server/channels/camera_frame_sink.h"

CCaptureGraph::CCaptureGraph(int width, int height) : m_nWidth(width), m_nHeight(height) {}

CCaptureGraph::~CCaptureGraph() { Stop(); }

std::unique_ptr<plat::CaptureDevice> CCaptureGraph::FindCaptureDevice(const char* name) {
    if (name == nullptr) return nullptr;
    return plat::OpenCaptureDevice(name);
}

int CCaptureGraph::Start(const char* deviceName, int deviceNumber) {
    m_nDevice = deviceNumber;
    // Releases any earlier device before another is opened; m_nDevice is kept even when this start
    // then fails.
    Stop();
    // Devices deliver 320x240 only.
    if (m_nWidth != plat::kCaptureWidth || m_nHeight != plat::kCaptureHeight) return 0;
    m_device = FindCaptureDevice(deviceName);
    if (!m_device || !m_device->Start(OnCaptureFrame, this)) {
        // A device that opened but would not start is released here, so a failed Start keeps
        // nothing.
        Stop();
        return 0;
    }
    m_bRunning = true;
    return 1;
}

int CCaptureGraph::Stop() {
    if (m_device) {
        m_device->Stop();  // joins the streaming thread
        m_device.reset();
    }
    m_bRunning = false;
    return 1;
}

long CCaptureGraph::GetVideoStandard() {
    return m_device ? static_cast<long>(m_device->GetVideoStandard()) : 0;
}

long CCaptureGraph::SetVideoStandard(long bit) {
    if (!m_device) return 0;
    const long previous = static_cast<long>(m_device->GetVideoStandard());
    // A current standard that reads as 0 returns 0 without attempting the set, so 0 covers both
    // that case and a failed set.
    if (previous == 0 || !m_device->SetVideoStandard(static_cast<uint32_t>(bit))) return 0;
    return previous;
}

int CCaptureGraph::ListVideoStandards(std::vector<std::string>& names) {
    names.clear();
    if (!m_device) return 0;
    const uint32_t available = m_device->AvailableVideoStandards();
    names.emplace_back("None");
    for (const VideoStandardEntry& e : kVideoStandards)
        if (e.bit != 0 && (available & static_cast<uint32_t>(e.bit))) names.emplace_back(e.name);
    return static_cast<int>(names.size());
}

long CCaptureGraph::VideoStandardFromName(const char* name) { return ::VideoStandardFromName(name); }

bool CCaptureGraph::VideoStandardName(long bit, std::string& name) { return ::VideoStandardName(bit, name); }

void CCaptureGraph::SetPictureLevel(int input, plat::PictureControl control, int level) {
    if (m_device) m_device->SetPictureLevel(input, control, level);
}

void CCaptureGraph::SetDelivery(ICameraFrameSink* sink, int channel0, int channel1, int channelLimit) {
    m_channel[0].store(channel0);
    m_channel[1].store(channel1);
    m_channelLimit.store(channelLimit);
    // The sink is stored after the channels and the limit, which the callback reads only once it
    // has seen a non-null sink.
    m_sink.store(sink);
}

void CCaptureGraph::ClearDelivery() {
    m_sink.store(nullptr);
    // The limit 0 also drops the frames of a callback that loaded the sink just before it was
    // cleared.
    m_channelLimit.store(0);
}

int OnCaptureFrame(const uint8_t* frame, const uint8_t* input, void* user) {
    auto* graph = static_cast<CCaptureGraph*>(user);
    ICameraFrameSink* sink = graph->m_sink.load();
    if (sink == nullptr || frame == nullptr || input == nullptr) return 0;
    // The low bit of the input byte picks the slot; for example, input 3 uses m_channel[1].
    const int channel = graph->m_channel[*input & 1].load();
    if (channel < 0 || channel >= graph->m_channelLimit.load()) return 0;
    sink->DeliverCameraFrame(channel, frame);
    return 0;
}
