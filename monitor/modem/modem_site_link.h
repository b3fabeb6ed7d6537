#pragma once
// The monitoring client's side of the modem link: it dials a site's modem, logs in with the
// site's user name and password, asks for the cameras in turn and hands each picture that
// arrives to its sink, and sends the camera settings requests of the setup commands. The
// messages are those of TCP 912 and 913, on channels 1 and 2 of the packet link.
//
// Threads: Tick runs on the timer thread and, while a settings wait is shown, on the
// user-interface thread; the two never run it at once (one that finds the other inside
// returns at once, as the other does the same work). Opening, dialling and closing the modem
// run on a worker thread of the link, so that no caller waits for the modem.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/codec/block_frame_codec.h"
#include "line_worker.h"
#include "modem_frame_sink.h"
#include "platform/base/event.h"
#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "platform/modem/tapi_line.h"
#include "site_watches.h"

namespace monitor {

class CModemRemoteLink : public ConnectionWatch, public SettingsReplyWatch {
public:
    static constexpr int kVideoChannel = 1;
    static constexpr int kSettingsChannel = 2;
    static constexpr int kCameras = 16;
    static constexpr uint32_t kAskAgainMs = 60000;   // no reply this long: ask again
    static constexpr int kDecodeQuality = 50;
    static constexpr const char* kLogFile = "TapiRemote.log";

    explicit CModemRemoteLink(ModemTimings timings = {});
    ~CModemRemoteLink() override;
    CModemRemoteLink(const CModemRemoteLink&) = delete;
    CModemRemoteLink& operator=(const CModemRemoteLink&) = delete;

    // Where received pictures go (not owned; null: nowhere). Set before dialling.
    void SetFrameSink(ModemFrameSink* sink) { sink_ = sink; }
    // The clock the ticks read to ask again after a silence (default: the system's ticks).
    // Set before dialling; tests pass a clock of their own instead of waiting a minute.
    void SetClock(std::function<plat::Tick()> clock) { clock_ = std::move(clock); }

    // Remembers the login and the recording folder, switches to client mode and dials
    // `number` on the named modem. 0 when the line carries a call or a dial is under way, or
    // no modem of the list has that name; 1 otherwise, whatever the call then does (the
    // connection dialog shows it).
    int DialSite(const std::string& modemName, const std::string& number, const std::string& user,
                 const std::string& password, const std::string& recordingFolder);
    // Asks for camera `camera`'s settings; the link's message id, or 0 when it cannot be sent.
    int RequestSiteSettings(int camera);
    // Sends a camera's settings blob to the site; the message id or 0. The site does not reply.
    int SendSiteSettings(int camera, const uint8_t* blob, size_t size);
    // The length of the last settings reply, 0 while none waits.
    size_t GetSettingsReplyLength() const;
    // Copies the reply (at most `capacity` bytes) and forgets it; 1, or 0 when none waited.
    int CopySettingsReply(uint8_t* destination, size_t capacity);

    // The per-tick step of the client side; any thread (see above).
    void Tick();
    // Hangs up and closes the line (on the worker thread; returns at once).
    void Close();

    bool IsConnected() const override { return line_.IsConnected(); }
    bool IsLoginRefused() const override { return loginRefused_.load(); }
    void PollForReply() override { Tick(); }
    bool HasSettingsReply() const override { return GetSettingsReplyLength() != 0; }
    // The settings reply was damaged (the call is ended), or the call ended before it came.
    bool HasFailed() const override { return settingsFailed_.load(); }

    std::string RecordingFolder() const;
    // The frame time of the last picture received (the client's clock shows it).
    plat::SYSTEMTIME LastFrameTime() const;
    // Replies refused as damaged or foreign since the link was built.
    int DamagedReplies() const { return damaged_.load(); }
    // Waits until the worker has done what was asked of it (tests).
    void WaitForLine() { worker_.Drain(); }
    CTapiLine& Line() { return line_; }

private:
    void TickLocked();
    void AskForCamera(plat::Tick now);
    void TakeSettingsReply();
    void TakeVideoReply(plat::Tick now);
    // The call is of no use any more (a refused login, a damaged reply): hang up and close.
    void EndCall();
    int Channels() const;

    CTapiLine line_;
    LineWorker worker_;
    plat::Event abortDial_{true, false};
    std::atomic<bool> dialing_{false};
    std::atomic<bool> active_{false};
    std::atomic<int> generation_{0};  // counts the closes
    std::atomic<bool> newCall_{false};
    std::atomic<bool> loginRefused_{false};
    std::atomic<int> damaged_{0};
    std::atomic<bool> settingsFailed_{false};
    ModemFrameSink* sink_ = nullptr;
    std::function<plat::Tick()> clock_;

    // Set by DialSite, read by the ticks.
    mutable std::mutex loginLock_;
    std::string user_;
    std::string password_;
    std::string folder_;

    // Tick state: only the thread inside the tick touches it.
    std::mutex tickLock_;
    bool firstRequest_ = true;
    bool inCall_ = false;      // a tick found the call up since the sink last heard of an end
    int camera_ = 0;           // the next camera to ask for
    int asked_ = -1;           // the camera of the outstanding request
    plat::Tick lastRequest_ = 0;
    std::array<std::unique_ptr<CBlockFrameCodec>, kCameras> coders_;
    std::array<std::vector<uint8_t>, kCameras> pictures_;
    std::vector<uint8_t> received_;

    // The settings reply, shared by the tick and the user-interface thread.
    mutable std::mutex replyLock_;
    std::vector<uint8_t> settingsReply_;
    size_t settingsLength_ = 0;
    int settingsAsked_ = -1;
    plat::SYSTEMTIME lastTime_{};
};

}  // namespace monitor
