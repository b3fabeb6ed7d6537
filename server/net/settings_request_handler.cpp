#include "server/net/settings_request_handler.h"

#include <map>

#include "platform/base/little_endian.h"
#include "server/net/remote_server.h"
#include "server/net/remote_settings_source.h"

using namespace settings_protocol;

CSettingsRequestHandler::CSettingsRequestHandler(CRemoteServer& server) : server_(server) {}

CSettingsRequestHandler::Answer CSettingsRequestHandler::NoSettings(int32_t slot) {
    return {false, WriteNoSettingsReply(reply_.data(), reply_.size(), slot)};
}

CSettingsRequestHandler::Answer CSettingsRequestHandler::Handle(const std::string& peer,
                                                                const SettingsGatherer& request) {
    const SettingsHead& head = request.Head();
    CRemoteSettingsSource& source = server_.Settings();
    if (reply_.empty()) reply_.resize(kBufferBytes);
    loggedIn_ = server_.AdmitLogin(peer, head.name, [&] { return source.CheckSetup(head.name, head.password); });
    if (!loggedIn_) return NoSettings(kRefused);
    if (!source.IsSlotEnabled(head.slot)) return NoSettings(head.slot);
    if (head.IsSet()) {
        // A set without settings changes nothing; like every set it is not answered.
        if (head.length == 0) return {true, 0};
        return Set(peer, request);
    }
    const size_t size = source.WriteGetReply(head.slot, reply_.data(), reply_.size());
    if (size != 0) return {false, size};
    server_.Log(CRemoteServer::kRemoteLog,
                "Remote Setting - the settings of camera " + std::to_string(head.slot) + " do not fit a reply");
    return NoSettings(head.slot);
}

CSettingsRequestHandler::Answer CSettingsRequestHandler::Set(const std::string& peer,
                                                             const SettingsGatherer& request) {
    const SettingsHead& head = request.Head();
    const std::string name = CRemoteServer::LogText(head.name);
    const std::string who = "Name :" + name + ", IP Address: " + peer + ", Camera Index:" + std::to_string(head.slot);
    std::string reason;
    std::vector<uint8_t> tidied;
    if (!server_.Settings().CheckSet(head.slot, request.Blob(), static_cast<size_t>(head.length), &reason,
                                     &tidied)) {
        server_.Log(CRemoteServer::kRemoteLog, "Remote Setting refused - " + who + ", " + reason);
        return {true, 0};
    }
    // What waits to be applied counts too: the file must still hold every setting once all
    // are in, or no change made later would ever be written.
    std::map<int, size_t> sizes = server_.Pending().BlobSizes();
    sizes[head.slot] = tidied.size();
    if (!server_.Settings().FitsConfig(sizes)) {
        server_.Log(CRemoteServer::kRemoteLog,
                    "Remote Setting refused - " + who + ", the configuration file would grow past its bound");
        return NoSettings(kRefused);
    }
    // The request as sent, carrying the settings as the setup screens would have left them.
    std::vector<uint8_t> queued(request.Bytes(), request.Bytes() + kHeadBytes);
    plat::StoreLe32(queued.data() + kLengthOffset, static_cast<uint32_t>(tidied.size()));
    queued.insert(queued.end(), tidied.begin(), tidied.end());
    const uint8_t* trail = request.Bytes() + request.Size() - kTrailBytes;
    queued.insert(queued.end(), trail, trail + kTrailBytes);
    if (!server_.Pending().Push(queued.data(), queued.size()))
        server_.Log(CRemoteServer::kRemoteLog, "Remote Setting refused - " + who + ", too many settings waiting");
    else
        server_.Log(CRemoteServer::kRemoteLog, "Remote Setting - " + who);
    // A set is never answered: the client learns of the end of the connection.
    return {true, 0};
}
