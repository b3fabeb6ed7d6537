/*
 * Keeps one video connection to a site and asks for its channels in turn, with one request open at
 * a time. OnConnect sends the first request, and each request sets up a new reply gatherer.
 * OnReceive passes bytes to Take, which feeds that gatherer. A whole reply goes to UseReply, which
 * decodes the frame into the camera, records and draws it, then asks for the next channel. Any end
 * of the connection goes through OnClose, which disables every channel and calls the end handler.
 */
#include "monitor/remote_video_client.h"

#include <cstring>

#include "lib/persistence/log_writer.h"
#include "platform/base/systime.h"
#include "server/display/dvr_system.h"

namespace vp = video_protocol;

namespace {
constexpr const char* kLog = "Remote.log";
// One decoded picture's size; the fallback buffer holds one per decoder, used when the system has
// no camera for a channel.
constexpr size_t kPictureBytes = static_cast<size_t>(kFrameBytes);
constexpr uint32_t kPaceTimer = 1;
}  // namespace

CRemoteVideoClient::CRemoteVideoClient(CDvrSystem& system, std::string userName, std::string password,
                                       std::string folder)
    : m_system(system),
      m_strUserName(std::move(userName)),
      m_strPassword(std::move(password)),
      m_strFolder(std::move(folder)),
      m_read(kReadBytes),
      m_pace([this](uint32_t id) {
          m_pace.KillTimer(id);
          if (IsOpen() && m_bConnected && !m_pReply) SendNextRequest();
      }) {}

CRemoteVideoClient::~CRemoteVideoClient() = default;

bool CRemoteVideoClient::ConnectTo(const std::string& address, int port) {
    m_strSite = address;
    return Connect(address, port);
}

void CRemoteVideoClient::OnConnect(int error) {
    if (error != 0) {
        // The progress dialog waits until the user gives up; the log says why.
        AppendLogLine(kLog, ("Video connection to " + m_strSite + " failed: " + plat::AsyncSocket::LastError()).c_str());
        return;
    }
    m_bConnected = 1;
    SendNextRequest();
}

void CRemoteVideoClient::SendRequest(int channel) {
    uint8_t request[vp::kRequestBytes];
    vp::WriteRequest(request, m_strUserName, m_strPassword, channel);
    m_nAsked = channel;
    m_pReply = std::make_unique<vp::ReplyGatherer>(channel);
    m_nLastRequest = Now();
    SendAll(request, sizeof request);
}

// Round robin with a minimum gap per channel. If channel 3 was asked 40 ms ago and the gap is 100
// ms, a 60 ms timer is set and m_nNextCamera stays 3, so the same channel is tried next.
void CRemoteVideoClient::SendNextRequest() {
    const int channel = m_nNextCamera;
    const size_t at = static_cast<size_t>(channel);
    const plat::Tick now = plat::TickCount();
    const int32_t since = plat::TickDiff(now, m_lastAsked[at]);
    // since >= 0 lets a tick count that reads earlier than the last ask send at once.
    if (m_everAsked[at] && since >= 0 && since < m_nMinAskMs) {
        m_pace.SetTimer(kPaceTimer, static_cast<uint32_t>(m_nMinAskMs - since));
        return;
    }
    m_lastAsked[at] = now;
    m_everAsked[at] = true;
    m_nNextCamera = (m_nNextCamera + 1) % kChannels;
    SendRequest(channel);
}

void CRemoteVideoClient::OnReceive() {
    const long n = Receive(m_read.data(), m_read.size());
    if (n <= 0) return;
    Take(m_read.data(), static_cast<size_t>(n));
}

// One read may hold the end of one reply and the start of the next, so the loop passes the rest to
// the gatherer that UseReply's next request made.
bool CRemoteVideoClient::Take(const uint8_t* data, size_t size) {
    while (size > 0) {
        if (!m_pReply) {
            // Also reached when the next request is waiting on the pace timer, since no gatherer
            // exists then.
            End("bytes arrived that no request asked for");
            return false;
        }
        size_t used = 0;
        const vp::ReplyGatherer::State state = m_pReply->Add(data, size, &used);
        data += used;
        size -= used;
        if (state == vp::ReplyGatherer::State::NeedMore) {
            // A reply that lags far behind its request is asked for again, as the site may
            // have lost it; the bytes of the part already here still count.
            if (plat::TickDiff(Now(), m_nLastRequest) > kRepeatAfterMs) {
                uint8_t request[vp::kRequestBytes];
                vp::WriteRequest(request, m_strUserName, m_strPassword, m_nAsked);
                m_nLastRequest = Now();
                SendAll(request, sizeof request);
            }
            return true;
        }
        // Moved out first because UseReply's SendNextRequest replaces m_pReply, and the reply must
        // stay alive while it is used.
        std::unique_ptr<vp::ReplyGatherer> reply = std::move(m_pReply);
        if (!UseReply(*reply)) return false;
    }
    return true;
}

bool CRemoteVideoClient::UseReply(const vp::ReplyGatherer& reply) {
    switch (reply.state()) {
        case vp::ReplyGatherer::State::Bad:
            End("the site's video reply was refused: " + reply.Error());
            return false;
        case vp::ReplyGatherer::State::Refused: {
            m_bLoginRefused.store(1);
            m_bConnected = 0;
            Close();
            if (m_onRefused) m_onRefused();
            return false;
        }
        default:
            break;
    }
    const vp::ReplyHead& head = reply.Head();
    const int channel = head.channel;
    CCamera* camera = m_system.GetCamera(channel);
    // A reply without a picture turns the channel off and clears its alarm.
    if (head.imageFlag == 1) {
        const FrameCodecHeader& coded = head.header;
        const std::vector<uint8_t>& frame = reply.Frame();
        bool decoded = false;
        auto decode = [&](uint8_t* picture) {
            decoded = m_decoders[static_cast<size_t>(channel)].Decode(&coded, kDecodeQuality, picture, frame.data(),
                                                                     static_cast<int>(frame.size()), picture);
        };
        // Straight into the camera's frame: a delta frame changes a few blocks of it, and a
        // picture of the client's own would cost a copy of the whole picture per frame.
        if (camera) {
            camera->ChangeFrame(decode);
        } else {
            // Allocated on first use, with one slot per decoder, indexed by channel.
            if (m_pictures.empty()) m_pictures.assign(kPictureBytes * m_decoders.size(), 0);
            decode(m_pictures.data() + kPictureBytes * static_cast<size_t>(channel));
        }
        if (!decoded) {
            End("a frame of channel " + std::to_string(channel) + " does not decode");
            return false;
        }
        // Name, record, draw and enable happen only after a successful decode.
        if (camera) UseFrame(*camera, channel, head);
    } else if (camera) {
        m_system.EnableChannel(channel, 0);
        camera->SetAlarmActive(false);
    }
    SendNextRequest();
    // False once the connection has closed, which stops Take.
    return IsOpen();
}

void CRemoteVideoClient::UseFrame(CCamera& camera, int channel, const vp::ReplyHead& head) {
    camera.SetName(head.name);
    if (!m_strFolder.empty()) {
        const CCamera::FrameView picture = camera.GetFrame();
        m_recorder.Record(m_strFolder, channel, camera.GetName(), picture.data(), plat::TimeNow(),
                          head.header.blockMap);
    }
    m_lastTime = head.time;
    m_system.EnableChannel(channel, 1);
    camera.SetAlarmActive(head.alarmFlag != 0);
    m_system.GetLiveDisplay().DrawChannel(camera, channel, static_cast<int>(plat::TickCount()));
    ++m_nFrames;
}

void CRemoteVideoClient::End(const std::string& why) {
    if (!why.empty()) {
        m_strError = why;
        AppendLogLine(kLog, ("Video connection to " + PeerAddress() + " ended: " + why).c_str());
    }
    OnClose();
}

// Also reached through End. Killing the pace timers keeps any request from going out after the
// close, and the recorder is flushed before the end handler runs.
void CRemoteVideoClient::OnClose() {
    Close();
    m_pace.KillAll();
    m_recorder.Flush();
    m_bConnected = 0;
    m_pReply.reset();
    for (int i = 0; i < kChannels; ++i) m_system.EnableChannel(i, 0);
    m_system.RedrawVideoArea();
    if (m_onEnd) m_onEnd();
}
