/*
 * Serves one settings connection. OnReceive reads no more than the gatherer wants and feeds it in.
 * On a complete request it asks the handler for an answer, copies the handler's login state and
 * sends the reply. IsIdle adds a per-request deadline that starts at the request's first byte.
 */
#include "server/net/remote_setting_session.h"

#include <algorithm>

#include "server/net/remote_server.h"

using namespace settings_protocol;

CRemoteSettingSession::CRemoteSettingSession(CRemoteServer& server)
    : CRemoteSession(server, Kind::Settings), handler_(server) {}

bool CRemoteSettingSession::IsIdle(plat::Tick now, uint32_t idleMs) const {
    // The deadline runs from requestStart_, which is set when a request's first byte arrives, not
    // from the accept.
    if (gatherer_.Started() && plat::TicksSince(now, requestStart_) >= server_.Options().requestDeadlineMs) return true;
    return CRemoteSession::IsIdle(now, idleMs);
}

void CRemoteSettingSession::OnReceive() {
    uint8_t buffer[16384];
    // Each read is capped at the 16384-byte stack buffer and at what the gatherer reports it still
    // wants.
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
            // Before a login, the line goes through the server's pre-login log path together with
            // the peer address.
            if (LoggedIn()) server_.Log(CRemoteServer::kRemoteLog, line);
            else server_.LogBeforeLogin(PeerAddress(), line);
            End();
            return;
        }
        case SettingsGatherer::State::Complete: {
            RequestDone();
            const CSettingsRequestHandler::Answer answer = handler_.Handle(PeerAddress(), gatherer_);
            // The login state is taken after every request, so a refused login clears what an
            // earlier one granted.
            SetLoggedIn(handler_.LoggedIn());
            if (answer.end) {
                End();
                return;
            }
            // The gatherer is reset only when the send left the connection up; on false the
            // session may already be gone.
            if (StartSend(handler_.Reply(), answer.size)) gatherer_.Reset();
            return;
        }
    }
}
