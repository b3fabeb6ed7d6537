/*
 * Drives the client side of a dialled modem call. DialSite stores the login and posts the open and
 * dial to the worker. Close raises a generation counter and posts the hang-up, so a dial posted
 * before a close cannot mark the link active. Tick, guarded by a try-lock, requests one camera at
 * a time in turn, and asks again after each accepted reply or a silence of kAskAgainMs. Video
 * replies are checked, decoded with a codec kept per camera and handed to the sink, while settings
 * replies are checked and held under replyLock_ for the user-interface thread.
 */
#include "modem_site_link.h"

#include <algorithm>
#include <utility>

#include "lib/persistence/log_writer.h"
#include "lib/protocol/settings_protocol.h"
#include "lib/protocol/video_protocol.h"
#include "lib/protocol/video_reply_gatherer.h"
#include "platform/modem/modem_devices.h"
#include "server/channels/channel_count.h"
#include "settings_reply_check.h"

namespace monitor {
namespace {

void Log(const std::string& text) { AppendLogLine(CModemRemoteLink::kLogFile, text.c_str()); }

}  // namespace

CModemRemoteLink::CModemRemoteLink(ModemTimings timings)
    : line_(timings),
      received_(video_protocol::kReplyBufferBytes + 1),  // one more: a longer message is told apart
      settingsReply_(settings_protocol::kBufferBytes) {}

CModemRemoteLink::~CModemRemoteLink() {
    // Drain waits for the posted close, and for any dial queued before it, while line_ still
    // exists.
    Close();
    worker_.Drain();
}

// g_nChannels is clamped to 1..16, so the modulo in AskForCamera never divides by zero and camera
// indexes stay within coders_. For example, 0 becomes 1 and 20 becomes 16.
int CModemRemoteLink::Channels() const { return std::clamp(g_nChannels, 1, kCameras); }

int CModemRemoteLink::DialSite(const std::string& modemName, const std::string& number, const std::string& user,
                               const std::string& password, const std::string& recordingFolder) {
    // A call being closed (the link no longer active) does not count: the new dial follows
    // its close on the worker.
    if ((active_.load() && line_.IsConnected()) || dialing_.load()) return 0;
    bool known = false;
    // An unknown modem name refuses the dial before any state changes.
    for (const plat::ModemDevice& d : plat::ReadModemList()) known = known || d.name == modemName;
    if (!known) return 0;
    {
        std::lock_guard<std::mutex> hold(loginLock_);
        user_ = user;
        password_ = password;
        folder_ = recordingFolder;
    }
    // This is cleared before the dial is posted, so a wait started now does not see the previous
    // call's refusal.
    loginRefused_ = false;
    dialing_ = true;
    // The generation is captured now; a Close before the job runs raises it, and the job then
    // leaves active_ false.
    const int generation = generation_.load();
    worker_.Post([this, modemName, number, generation] {
        // Close sets this event, so it must be reset or a dial after a close would give up at
        // once.
        abortDial_.Reset();
        // The link serves the new call only: a call being closed gets no more ticks. A close
        // asked for since this dial keeps it inactive.
        if (generation_.load() == generation) active_ = true;
        newCall_ = true;  // the call starts with its own first request
        if (!line_.OpenByName(modemName, 2, 3, plat::kMediaData)) {
            Log("Modem " + modemName + " cannot be opened");
        } else if (!line_.Dial(number, plat::kMediaData, {&abortDial_})) {
            Log("Modem dial of the site failed");
        }
        // This is cleared whether the open and dial worked or not, so a later DialSite is not
        // refused.
        dialing_ = false;
    });
    return 1;
}

void CModemRemoteLink::Close() {
    // The generation is raised before the close is posted, so a dial job already queued sees the
    // change.
    ++generation_;
    abortDial_.Set();  // a dial under way gives up
    active_ = false;
    // The close is queued behind any pending dial, so the worker hangs up after that dial.
    worker_.Post([this] { line_.Close(); });
}

std::string CModemRemoteLink::RecordingFolder() const {
    std::lock_guard<std::mutex> hold(loginLock_);
    return folder_;
}

plat::SYSTEMTIME CModemRemoteLink::LastFrameTime() const {
    std::lock_guard<std::mutex> hold(replyLock_);
    return lastTime_;
}

int CModemRemoteLink::RequestSiteSettings(int camera) {
    std::vector<uint8_t> request;
    {
        std::lock_guard<std::mutex> hold(loginLock_);
        // The login is read under loginLock_ because DialSite writes it from another thread.
        request = settings_protocol::BuildRequest(settings_protocol::kGetKind, user_, password_, camera);
    }
    {
        std::lock_guard<std::mutex> hold(replyLock_);
        // Any older reply is dropped here, and the awaited camera is recorded so
        // CheckSettingsReply can tell stale answers.
        settingsLength_ = 0;
        settingsAsked_ = camera;
    }
    // With no call up no reply can come, so the wait fails at once; TickLocked also sets this
    // whenever the call is down.
    settingsFailed_ = !line_.IsConnected();
    return line_.SendLinkMessage(request.data(), request.size(), kSettingsChannel, 1, plat::kPacketDataAck);
}

int CModemRemoteLink::SendSiteSettings(int camera, const uint8_t* blob, size_t size) {
    if (size > settings_protocol::kMaxBlobBytes) return 0;
    std::vector<uint8_t> request;
    {
        std::lock_guard<std::mutex> hold(loginLock_);
        request = settings_protocol::BuildRequest(settings_protocol::kSetKind, user_, password_, camera,
                                                  std::vector<uint8_t>(blob, blob + size));
    }
    return line_.SendLinkMessage(request.data(), request.size(), kSettingsChannel, 1, plat::kPacketDataAck);
}

size_t CModemRemoteLink::GetSettingsReplyLength() const {
    std::lock_guard<std::mutex> hold(replyLock_);
    return settingsLength_;
}

int CModemRemoteLink::CopySettingsReply(uint8_t* destination, size_t capacity) {
    std::lock_guard<std::mutex> hold(replyLock_);
    if (settingsLength_ == 0) return 0;
    // At most capacity bytes are copied, and the reply is forgotten either way, so a short buffer
    // loses the rest.
    std::copy_n(settingsReply_.begin(), std::min(capacity, settingsLength_), destination);
    settingsLength_ = 0;
    return 1;
}

void CModemRemoteLink::Tick() {
    // A tick that finds the other thread's tick inside leaves the work to it.
    std::unique_lock<std::mutex> hold(tickLock_, std::try_to_lock);
    if (hold.owns_lock()) TickLocked();
}

void CModemRemoteLink::TickLocked() {
    const bool active = active_.load();
    if (!active || !line_.IsConnected()) {
        // The end of a call that brought frames is told once, whoever ended it.
        if (std::exchange(inCall_, false)) {
            // Still active means this side did not close the call, so the end is reported as lost.
            // After Close, active_ is false and the sink hears false.
            if (active) Log("Remote call lost - the site hung up or the line broke");
            if (sink_) sink_->OnModemCallEnded(active);
        }
        // While the call is still wanted, the next connected tick sends a fresh request at once.
        if (active) firstRequest_ = true;
        settingsFailed_ = true;  // no reply comes without a call
        return;
    }
    if (newCall_.exchange(false)) {
        // If a previous call was still marked when a new dial connected, its end is reported as
        // this side's own, before the new call starts.
        if (std::exchange(inCall_, false) && sink_) sink_->OnModemCallEnded(false);
        firstRequest_ = true;
    }
    inCall_ = true;
    const plat::Tick now = clock_ ? clock_() : plat::TickCount();
    if (firstRequest_) {
        firstRequest_ = false;
        AskForCamera(now);
        // The first tick of a call only sends the request; replies are read from the next tick on.
        return;
    }
    if (line_.HasLinkMessage(kSettingsChannel)) TakeSettingsReply();
    if (line_.HasLinkMessage(kVideoChannel)) TakeVideoReply(now);
    // The call is checked again because a reply just taken may have ended it through EndCall. A
    // new request goes out when none has been sent for more than 60000 ms.
    if (active_ && line_.IsConnected() && plat::TicksSince(now, lastRequest_) > kAskAgainMs) AskForCamera(now);
}

void CModemRemoteLink::AskForCamera(plat::Tick now) {
    uint8_t request[video_protocol::kRequestBytes];
    {
        std::lock_guard<std::mutex> hold(loginLock_);
        video_protocol::WriteRequest(request, user_, password_, camera_);
    }
    line_.SendLinkMessage(request, sizeof request, kVideoChannel, 1, plat::kPacketDataAck);
    asked_ = camera_;
    // With 4 channels, camera_ runs 0,1,2,3,0, while asked_ keeps the camera just requested.
    camera_ = (camera_ + 1) % Channels();
    lastRequest_ = now;
}

void CModemRemoteLink::EndCall() {
    // The next call starts again from camera 0, and -1 matches no reply channel.
    camera_ = 0;
    asked_ = -1;
    Close();
}

void CModemRemoteLink::TakeSettingsReply() {
    // received_ is one byte larger than the largest reply, so an over-long message fills it and
    // fails the check.
    const size_t n = line_.ReceiveLinkMessage(received_.data(), received_.size(), 0, kSettingsChannel);
    if (n == 0) return;
    // The lock is held through the check because settingsAsked_ and settingsReply_ are shared with
    // the user-interface thread.
    std::lock_guard<std::mutex> hold(replyLock_);
    std::string why;
    switch (CheckSettingsReply(received_.data(), n, settingsAsked_, &why)) {
        case SettingsReplyCheck::Use:
            std::copy_n(received_.begin(), n, settingsReply_.begin());
            settingsLength_ = n;
            break;
        case SettingsReplyCheck::Stale:
            break;  // answers a request the user gave up waiting for
        case SettingsReplyCheck::Damaged:
            Log("Remote Setting reply refused - " + why);
            ++damaged_;
            settingsFailed_ = true;
            EndCall();
            break;
    }
}

void CModemRemoteLink::TakeVideoReply(plat::Tick now) {
    using namespace video_protocol;
    const size_t n = line_.ReceiveLinkMessage(received_.data(), received_.size(), 0, kVideoChannel);
    if (n == 0) return;
    // A whole reply for another camera answers a request made before the last one (asked
    // again after a silence); it is checked as that one's and left unused.
    ReplyHead peek;
    int answering = asked_;
    // The reply's channel is used only within 0..15; otherwise the reply is checked as the asked
    // camera's.
    if (ReadReplyHead(received_.data(), n, &peek) && peek.channel >= 0 && peek.channel < kCameras) answering = peek.channel;
    ReplyGatherer reply(answering);
    size_t used = 0;
    const ReplyGatherer::State state = reply.Add(received_.data(), n, &used);
    if (state == ReplyGatherer::State::Refused) {
        // Told after the close is asked for: whoever sees the refusal finds the call ending.
        EndCall();
        loginRefused_ = true;
        return;
    }
    // Anything short of one whole reply counts as damaged, including trailing bytes; for example,
    // a complete reply that used 100 of 120 bytes is refused.
    if (state != ReplyGatherer::State::Complete || used != n) {
        Log("Remote video reply refused - " + (reply.Error().empty() ? std::to_string(n) + " bytes" : reply.Error()));
        ++damaged_;
        EndCall();
        return;
    }
    // A reply to an earlier request is dropped without a new request, so the outstanding request
    // still waits for its answer or for the silence timer.
    if (answering != asked_) return;
    const ReplyHead& head = reply.Head();
    const int index = head.channel;
    if (head.imageFlag == 1) {
        // The codec and a zeroed picture buffer are made on a camera's first picture and kept for
        // later calls. The buffer is passed to Decode both as its input picture and as its output.
        if (!coders_[index]) {
            coders_[index] = std::make_unique<CBlockFrameCodec>();
            pictures_[index].assign(kFrameBytes, 0);
        }
        uint8_t* picture = pictures_[index].data();
        if (coders_[index]->Decode(&head.header, kDecodeQuality, picture, reply.Frame().data(),
                                   static_cast<int>(reply.Frame().size()), picture)) {
            {
                std::lock_guard<std::mutex> hold(replyLock_);
                // The frame time moves only when the decode succeeded.
                lastTime_ = head.time;
            }
            if (sink_) sink_->OnModemFrame(index, picture, head.name, head.alarmFlag != 0, head.time);
        }
    } else if (sink_) {
        sink_->OnModemNoFrame(index);
    }
    // Each accepted reply for the asked camera, with or without a picture, sends the request for
    // the next camera at once.
    AskForCamera(now);
}

}  // namespace monitor
