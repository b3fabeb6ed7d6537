/*
 * Passes the modem link's frame callbacks to the client's live display and its recorder. Each
 * frame is stored in its camera, recorded when the link has a folder, then drawn. A call's end
 * flushes the recorder and runs the lost handler only for a lost call.
 */
#include "monitor/modem_frame_show.h"

#include "monitor/modem/modem_site_link.h"
#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "server/display/dvr_system.h"

CModemFrameShow::CModemFrameShow(CDvrSystem& system, const monitor::CModemRemoteLink& link,
                                 std::function<void()> lost)
    : m_system(system), m_link(link), m_onLost(std::move(lost)) {}

void CModemFrameShow::OnModemFrame(int index, const uint8_t* picture, const std::string& name, bool alarm,
                                   const plat::SYSTEMTIME&) {
    CCamera* camera = m_system.GetCamera(index);
    // A frame for an index the system has no camera for is dropped.
    if (!camera) return;
    camera->StoreFrame(picture);
    camera->SetName(name);
    const std::string folder = m_link.RecordingFolder();
    // Recorded under the name the camera holds after SetName.
    if (!folder.empty()) m_recorder.Record(folder, index, camera->GetName(), picture, plat::TimeNow());
    m_system.EnableChannel(index, 1);
    camera->SetAlarmActive(alarm);
    m_system.GetLiveDisplay().DrawChannel(*camera, index, static_cast<int>(plat::TickCount()));
}

void CModemFrameShow::OnModemNoFrame(int index) {
    CCamera* camera = m_system.GetCamera(index);
    if (!camera) return;
    m_system.EnableChannel(index, 0);
    camera->SetAlarmActive(false);
}

void CModemFrameShow::OnModemCallEnded(bool lost) {
    // The recorder is flushed on every call end, lost or not, so no batch waits for a next call.
    m_recorder.Flush();
    if (lost && m_onLost) m_onLost();
}
