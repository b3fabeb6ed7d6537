#include "server/modem/modem_remote_link.h"

#include <cstdio>
#include <vector>

#include "lib/models/user_list.h"
#include "lib/persistence/log_writer.h"
#include "platform/base/text.h"
#include "platform/modem/modem_devices.h"
#include "platform/modem/modem_probe.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/net/remote_settings_check.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"
#include "lib/protocol/settings_protocol.h"
#include "lib/protocol/video_protocol.h"
#include "server/net/video_reply_coder.h"

namespace {

void Log(const std::string& text) { AppendLogLine(CModemRemoteLink::kLogFile, text.c_str()); }

}  // namespace

CModemRemoteLink::CModemRemoteLink(ModemTimings timings)
    : line_(timings),
      coder_(std::make_unique<CVideoReplyCoder>()),
      request_(std::make_unique<uint8_t[]>(settings_protocol::kBufferBytes)),
      reply_(std::make_unique<uint8_t[]>(settings_protocol::kBufferBytes)) {}

CModemRemoteLink::~CModemRemoteLink() { Close(); }

bool CModemRemoteLink::StartOpen(const std::string& modemName, const Services& services) {
    JoinOpener();
    if (active_) return true;
    bool known = false;
    for (const plat::ModemDevice& d : plat::ReadModemList()) known = known || d.name == modemName;
    if (!known) return false;
    opener_ = std::thread([this, modemName, services] {
        plat::JoinModemProbe();  // the list may still learn what the modem carries
        if (!Open(modemName, services)) Log("Modem " + modemName + " does not answer; modem calls are not taken");
    });
    return true;
}

void CModemRemoteLink::JoinOpener() {
    if (opener_.joinable()) opener_.join();
}

bool CModemRemoteLink::Open(const std::string& modemName, const Services& services) {
    if (active_) return true;
    services_ = services;
    if (line_.IsConnected()) {
        active_ = true;
        return true;
    }
    if (!line_.OpenByName(modemName, 0, 0, plat::kMediaData) || !line_.SetAutoAnswer(kAnswerRings)) {
        line_.Close();
        active_ = false;
        return false;
    }
    active_ = true;
    return true;
}

void CModemRemoteLink::Close() {
    JoinOpener();
    if (!active_) return;
    line_.Close();  // hangs up a call first
    active_ = false;
}

bool CModemRemoteLink::Tick(int tick) {
    if (!active_) return false;
    if (!line_.IsConnected()) {
        firstRequest_ = true;
        return false;
    }
    const bool applied = line_.HasLinkMessage(kSettingsChannel) && ServeSettings();
    if (line_.HasLinkMessage(kVideoChannel)) ServeVideo(tick);
    return applied;
}

void CModemRemoteLink::Send(const uint8_t* data, size_t size, int channel) {
    line_.SendLinkMessage(data, size, channel, 1, plat::kPacketDataAck);
}

std::vector<std::string> CModemRemoteLink::VoiceModemNames() {
    std::vector<std::string> names;
    EnumTapiDevices(names, plat::kMediaVoice);
    return names;
}

bool CModemRemoteLink::ServeSettings() {
    using namespace settings_protocol;
    const size_t n = line_.ReceiveLinkMessage(request_.get(), kBufferBytes, 0, kSettingsChannel);
    // Every request stands on its own: nothing of an earlier one (its login, its camera)
    // is used for a message that is cut short.
    const SettingsHead head = n >= kGetRequestBytes ? ParseHead(request_.get()) : SettingsHead();
    const int64_t blobSize = head.length;
    if (n < kGetRequestBytes || blobSize < 0 || blobSize > static_cast<int64_t>(n - kGetRequestBytes)) {
        Log("Remote Setting refused - damaged request of " + std::to_string(n) + " bytes");
        return false;
    }
    if (head.slot < 0 || head.slot >= services_.channels) return false;
    CRemoteSettingsSource& source = *services_.settings;
    if (!source.MaySetup(head.name, head.password) || !source.IsSlotEnabled(head.slot)) return false;
    const uint8_t* blob = request_.get() + kHeadBytes;
    if (head.IsSet()) {
        // The same checks as a set over TCP: the blob parses whole, names nothing unsafe and
        // gives no camera a name whose day files are another's.
        std::string reason = "no settings";
        std::vector<uint8_t> tidied;
        if (blobSize == 0 || !source.CheckSet(head.slot, blob, static_cast<size_t>(blobSize), &reason, &tidied)) {
            Log("Remote Setting refused - Name :" + plat::ReplaceControlBytes(head.name, '?') + ", Camera Index: " + std::to_string(head.slot) +
                ", " + reason);
            return false;
        }
        if (source.CanView(head.name))
            Log("Remote Setting - Name :" + plat::ReplaceControlBytes(head.name, '?') + ", Camera Index: " + std::to_string(head.slot));
        if (source.Apply(head.slot, tidied.data(), tidied.size())) return true;
        Log("Remote Setting not applied - Camera Index:" + std::to_string(head.slot));
        return false;
    }
    const size_t size = source.WriteGetReply(head.slot, reply_.get(), kBufferBytes);
    if (size > 0) Send(reply_.get(), size, kSettingsChannel);
    return false;
}

void CModemRemoteLink::ServeVideo(int tick) {
    using namespace video_protocol;
    // One byte more than a request, so a longer message is told from a whole one.
    uint8_t request[kRequestBytes + 1];
    const size_t n = line_.ReceiveLinkMessage(request, sizeof request, 0, kVideoChannel);
    if (n != kRequestBytes) return;
    const VideoRequest r = ParseRequest(request);
    const bool accepted = services_.video->MayView(r.name, r.password);
    if (firstRequest_) {
        // The call's first request is logged by the account it names, refused or not, so the
        // log shows who called even when the password was wrong. Only a known account name is
        // written: anything else typed there could be a password.
        firstRequest_ = false;
        if (services_.users && services_.users->CanView(r.name)) Log("Remote connect - Name :" + r.name);
        // A new caller has none of the pictures an earlier call's delta frames build on:
        // every camera starts again with a key frame, as on a new LAN connection.
        coder_ = std::make_unique<CVideoReplyCoder>();
    }
    uint8_t small[kNoFrameReplyBytes];
    if (!accepted) {
        Send(small, WriteNoFrameReply(small, sizeof small, kRefused), kVideoChannel);
        return;
    }
    // The playback channel is not served over the modem.
    if (r.channel < 0 || r.channel >= services_.channels || !services_.video->IsServed(r.channel)) {
        Send(small, WriteNoFrameReply(small, sizeof small, r.channel), kVideoChannel);
        return;
    }
    const size_t size = coder_->CodeReply(*services_.video, r.channel, tick);
    Send(coder_->Reply(), size, kVideoChannel);
}
