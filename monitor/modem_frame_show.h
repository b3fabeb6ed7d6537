#pragma once
// Shows what the modem link receives in the monitoring client's live display, as the LAN
// video client does: the camera takes the picture, the site's name and alarm state, its
// channel is switched on and drawn at once; a camera the site does not serve is switched off.
// Frames are recorded into the link's recording folder when one is set.
//
// Threads: called by the link's tick (the timer thread, or the user-interface thread while a
// settings wait runs it), never by two at once.
#include <functional>
#include <string>

#include "monitor/modem/modem_frame_sink.h"
#include "monitor/received_frame_recorder.h"

class CDvrSystem;
namespace monitor {
class CModemRemoteLink;
}

class CModemFrameShow : public monitor::ModemFrameSink {
public:
    // `lost` runs on the tick's thread when a call ends that this side did not end.
    CModemFrameShow(CDvrSystem& system, const monitor::CModemRemoteLink& link, std::function<void()> lost = {});

    void OnModemFrame(int index, const uint8_t* picture, const std::string& name, bool alarm,
                      const plat::SYSTEMTIME& time) override;
    void OnModemNoFrame(int index) override;
    // Hands every camera's batch to the day files.
    void OnModemCallEnded(bool lost) override;
    const CReceivedFrameRecorder& Recorder() const { return m_recorder; }

private:
    CDvrSystem& m_system;
    const monitor::CModemRemoteLink& m_link;
    std::function<void()> m_onLost;
    CReceivedFrameRecorder m_recorder;
};
