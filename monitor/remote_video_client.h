#pragma once
// The monitoring client's video connection to a site's TCP 912: asks for the frames of the
// sixteen cameras in turn, draws each reply into the live display and, with a recording
// folder, keeps it in the local day file of its camera. Every reply is checked before use
// (video_protocol::ReplyGatherer); one that cannot be used ends the connection. A camera is
// asked again no sooner than kMinAskMs after its last request: the site's cameras bring a
// new picture no faster, and asking sooner only brings replies in which nothing changed.
//
// Threads: everything on the user-interface thread, except IsLoginRefused, which any
// thread may read.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/codec/block_frame_codec.h"
#include "lib/protocol/video_reply_gatherer.h"
#include "monitor/client_socket.h"
#include "monitor/received_frame_recorder.h"
#include "platform/base/tick.h"
#include "platform/loop/timer_set.h"

class CCamera;
class CDvrSystem;

class CRemoteVideoClient : public CClientSocket {
public:
    static constexpr int kChannels = 16;
    static constexpr int kDecodeQuality = 50;
    static constexpr int kRepeatAfterMs = 60000;
    static constexpr size_t kReadBytes = 65536;
    static constexpr int kMinAskMs = 100;

    // `system` is the channel set the frames go to; an empty `folder` records nothing.
    CRemoteVideoClient(CDvrSystem& system, std::string userName, std::string password, std::string folder);
    ~CRemoteVideoClient() override;

    // Starts connecting to the site's video port; false when no attempt could start.
    bool ConnectTo(const std::string& address, int port);

    int IsConnected() const { return m_bConnected; }
    int IsLoginRefused() const { return m_bLoginRefused.load(); }
    // The local time of the last frame received (zero before any).
    const plat::SYSTEMTIME& LastReceivedTime() const { return m_lastTime; }
    // Why the connection was ended by this side (empty when it was not).
    const std::string& LastError() const { return m_strError; }
    // Frames drawn so far, and the frame recorder (its last file).
    uint64_t FramesReceived() const { return m_nFrames; }
    CReceivedFrameRecorder& Recorder() { return m_recorder; }

    // Called on a refused login, once the socket is closed (the owner reports it).
    void SetRefusedHandler(std::function<void()> handler) { m_onRefused = std::move(handler); }
    // Called when the connection ended (by the site, a bad reply or a refusal).
    void SetEndHandler(std::function<void()> handler) { m_onEnd = std::move(handler); }

    // How soon a camera may be asked again (kMinAskMs unless set; 0 asks as soon as the last
    // reply is in: the bench's baseline).
    void SetMinAskMs(int ms) { m_nMinAskMs = ms; }

    // Test seam: the tick count used for the repeat of a request.
    void SetClockForTest(std::function<plat::Tick()> clock) { m_clock = std::move(clock); }

protected:
    void OnConnect(int error) override;
    void OnReceive() override;
    void OnClose() override;

private:
    void SendRequest(int channel);
    // Asks for the next camera, or, when it was asked less than kMinAskMs ago, once that
    // time is up.
    void SendNextRequest();
    // Takes bytes of one read; false when the connection was ended.
    bool Take(const uint8_t* data, size_t size);
    // A whole, checked reply; false when the connection was ended.
    bool UseReply(const video_protocol::ReplyGatherer& reply);
    // Shows a decoded frame of `camera` and records it.
    void UseFrame(CCamera& camera, int channel, const video_protocol::ReplyHead& head);
    // Closes and switches the cameras off; `why` goes to the log when not empty.
    void End(const std::string& why);
    plat::Tick Now() const { return m_clock ? m_clock() : plat::TickCount(); }

    CDvrSystem& m_system;
    std::string m_strUserName;
    std::string m_strPassword;
    std::string m_strFolder;
    std::string m_strSite;  // the address ConnectTo was given
    std::array<CBlockFrameCodec, 18> m_decoders;
    // What a channel's next delta frame builds on is its camera's frame, decoded into in
    // place (CCamera::ChangeFrame); these are the last pictures of channels without a
    // camera, made when one is first needed.
    std::vector<uint8_t> m_pictures;
    std::unique_ptr<video_protocol::ReplyGatherer> m_pReply;
    std::vector<uint8_t> m_read;
    int m_nNextCamera = 0;
    std::array<plat::Tick, kChannels> m_lastAsked{};
    std::array<bool, kChannels> m_everAsked{};
    plat::TimerSet m_pace;
    int m_nMinAskMs = kMinAskMs;
    int m_nAsked = 0;
    plat::Tick m_nLastRequest = 0;
    int m_bConnected = 0;
    std::atomic<int> m_bLoginRefused{0};
    plat::SYSTEMTIME m_lastTime{};
    uint64_t m_nFrames = 0;
    std::string m_strError;
    CReceivedFrameRecorder m_recorder;
    std::function<void()> m_onRefused;
    std::function<void()> m_onEnd;
    std::function<plat::Tick()> m_clock;
};
