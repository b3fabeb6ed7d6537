#include "server/net/remote_setting_session.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/base/little_endian.h"

#include "server/net/remote_server.h"
#include "server/net/remote_settings_source.h"

using namespace settings_protocol;

CRemoteSettingSession::CRemoteSettingSession(CRemoteServer& server) : CRemoteSession(server, Kind::Settings) {}

bool CRemoteSettingSession::IsIdle(plat::Tick now, uint32_t idleMs) const {
    if (gatherer_.Started() && plat::TicksSince(now, requestStart_) >= server_.Options().requestDeadlineMs) return true;
    return CRemoteSession::IsIdle(now, idleMs);
}

void CRemoteSettingSession::OnReceive() {
    uint8_t buffer[16384];
    const size_t wanted = std::min(sizeof buffer, gatherer_.Wanted());
    const long n = Receive(buffer, wanted);
    if (n <= 0) return;  // nothing now, or the end (OnClose follows)
    Touch();
    if (!gatherer_.Started()) requestStart_ = plat::TickCount();
    switch (gatherer_.Add(buffer, static_cast<size_t>(n))) {
        case SettingsGatherer::State::NeedMore:
            return;
        case SettingsGatherer::State::Bad: {
            const std::string line = "Remote Setting refused - IP Address: " + PeerAddress() + ", " + gatherer_.Reason();
            if (LoggedIn()) server_.Log(CRemoteServer::kRemoteLog, line);
            else server_.LogBeforeLogin(PeerAddress(), line);
            End();
            return;
        }
        case SettingsGatherer::State::Complete:
            RequestDone();
            if (HandleRequest()) gatherer_.Reset();
            return;
    }
}

bool CRemoteSettingSession::HandleRequest() {
    const SettingsHead& head = gatherer_.Head();
    CRemoteSettingsSource& source = server_.Settings();
    if (reply_.empty()) reply_.resize(kBufferBytes);
    const bool accepted =
        server_.AdmitLogin(PeerAddress(), head.name, [&] { return source.CheckSetup(head.name, head.password); });
    SetLoggedIn(accepted);
    if (!accepted) {
        const size_t size = WriteNoSettingsReply(reply_.data(), reply_.size(), kRefused);
        return StartSend(reply_.data(), size);
    }
    if (!source.IsSlotEnabled(head.slot)) {
        const size_t size = WriteNoSettingsReply(reply_.data(), reply_.size(), head.slot);
        return StartSend(reply_.data(), size);
    }
    if (head.IsSet()) {
        // A set without settings changes nothing; like every set it is not answered.
        if (head.length == 0) {
            End();
            return false;
        }
        return HandleSet();
    }
    size_t size = source.WriteGetReply(head.slot, reply_.data(), reply_.size());
    if (size == 0) {
        server_.Log(CRemoteServer::kRemoteLog,
                    "Remote Setting - the settings of camera " + std::to_string(head.slot) + " do not fit a reply");
        size = WriteNoSettingsReply(reply_.data(), reply_.size(), head.slot);
    }
    return StartSend(reply_.data(), size);
}

bool CRemoteSettingSession::HandleSet() {
    const SettingsHead& head = gatherer_.Head();
    const std::string name = CRemoteServer::LogText(head.name);
    const std::string peer = PeerAddress();
    const std::string who = "Name :" + name + ", IP Address: " + peer + ", Camera Index:" + std::to_string(head.slot);
    std::string reason;
    std::vector<uint8_t> tidied;
    if (!server_.Settings().CheckSet(head.slot, gatherer_.Blob(), static_cast<size_t>(head.length), &reason,
                                     &tidied)) {
        server_.Log(CRemoteServer::kRemoteLog, "Remote Setting refused - " + who + ", " + reason);
        End();
        return false;
    }
    // What waits to be applied counts too: the file must still hold every setting once all
    // are in, or no change made later would ever be written.
    std::map<int, size_t> sizes = server_.Pending().BlobSizes();
    sizes[head.slot] = tidied.size();
    if (!server_.Settings().FitsConfig(sizes)) {
        server_.Log(CRemoteServer::kRemoteLog,
                    "Remote Setting refused - " + who + ", the configuration file would grow past its bound");
        const size_t size = WriteNoSettingsReply(reply_.data(), reply_.size(), kRefused);
        return StartSend(reply_.data(), size);
    }
    // The request as sent, carrying the settings as the setup screens would have left them.
    std::vector<uint8_t> request(gatherer_.Bytes(), gatherer_.Bytes() + kHeadBytes);
    plat::StoreLe32(request.data() + kLengthOffset, static_cast<uint32_t>(tidied.size()));
    request.insert(request.end(), tidied.begin(), tidied.end());
    const uint8_t* trail = gatherer_.Bytes() + gatherer_.Size() - kTrailBytes;
    request.insert(request.end(), trail, trail + kTrailBytes);
    if (!server_.Pending().Push(request.data(), request.size()))
        server_.Log(CRemoteServer::kRemoteLog, "Remote Setting refused - " + who + ", too many settings waiting");
    else
        server_.Log(CRemoteServer::kRemoteLog, "Remote Setting - " + who);
    // A set is never answered: the client learns of the end of the connection.
    End();
    return false;
}
