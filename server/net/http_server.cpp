/*
 * Listens for web page requests and keeps one CHttpConnection per accepted socket. Each connection
 * feeds received bytes to a HeadReader and answers once the head is whole. It sends the reply in
 * as many pieces as the socket takes, then ends its sending side and drops what arrives until the
 * peer closes. The server admits connections by the shared connection limits and lets each expire
 * a fixed time after its accept.
 */
#include "server/net/http_server.h"

#include <cstdio>
#include <vector>

#include "lib/persistence/log_writer.h"
#include "platform/base/ports.h"
#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "server/net/connection_limits.h"
#include "server/net/remote_socket.h"
#include "server/net/http_request.h"
#include "server/net/remote_server.h"
#include "server/net/remote_video_source.h"

class CHttpConnection : public CRemoteSocket {
public:
    explicit CHttpConnection(CHttpServer& server) : server_(server), accepted_(plat::TickCount()) {}

    bool IsLate(plat::Tick now) const {
        // Measured from the accept and never reset, so it bounds the whole life of the connection,
        // the wait after the answer included.
        return plat::TicksSince(now, accepted_) >= server_.options_.headDeadlineMs;
    }
    plat::Tick Accepted() const { return accepted_; }

protected:
    void OnReceive() override {
        uint8_t bytes[2048];
        const long n = Receive(bytes, sizeof bytes);
        // Nothing now, or the end (OnClose follows); after the answer, what comes is dropped.
        if (n <= 0 || answered_) return;
        // Bytes after the end of the head in the same read are left unused.
        size_t used = 0;
        switch (head_.Add(bytes, static_cast<size_t>(n), &used)) {
            case http_request::HeadReader::State::NeedMore: return;
            case http_request::HeadReader::State::TooLarge: Send(http_request::BadRequest()); return;
            case http_request::HeadReader::State::Complete: Answer(); return;
        }
    }
    void OnSend() override { SendRest(); }
    void OnClose() override { server_.Remove(this); }

private:
    void Answer() {
        const std::string peer = PeerAddress();
        http_request::Context context;
        const std::string configured = server_.publicAddress_ ? server_.publicAddress_() : std::string();
        context.serverAddress = configured.empty() ? LocalAddress() : configured;
        context.now = static_cast<time_t>(plat::TimeNow());
        // The callback captures locals by reference, so it is valid only while Answer runs; the
        // account check is handed to AdmitLogin together with the peer address and name.
        context.login = [&](const std::string& name, const std::string& password) {
            return server_.logins_.AdmitLogin(peer, name, [&] { return server_.users_.CheckView(name, password); });
        };
        Send(http_request::Answer(head_.Lines(), context));
    }

    void Send(std::string reply) {
        // Set before sending so that any bytes received later are dropped rather than read as a
        // new request.
        answered_ = true;
        reply_ = std::move(reply);
        SendRest();
    }

    void SendRest() {
        const long n = SendWhatFits(reply_.data() + sent_, reply_.size() - sent_);
        if (n < 0) {
            server_.Remove(this);
            return;
        }
        sent_ += static_cast<size_t>(n);
        // Example: a 3000-byte reply of which 2048 fit leaves sent_ at 2048; OnSend then sends the
        // other 952 from there.
        if (sent_ < reply_.size()) {
            WantSend(true);
            return;
        }
        // Every answer ends with the server closing the connection: its sending side now, the
        // rest when the peer has closed too.
        WantSend(false);
        EndSending();
    }

    CHttpServer& server_;
    plat::Tick accepted_;
    http_request::HeadReader head_;
    bool answered_ = false;
    std::string reply_;
    size_t sent_ = 0;
};

CHttpServer::CHttpServer(CRemoteServer& logins, const CRemoteVideoSource& users, PublicAddress publicAddress,
                         const HttpServerOptions& options)
    : logins_(logins), users_(users), publicAddress_(std::move(publicAddress)), options_(options) {}

CHttpServer::~CHttpServer() { CloseAll(); }

bool CHttpServer::Start() {
    if (IsOpen()) return true;
    const std::string why = ListenOrExplain(*this, options_.port, kPort, "Web page server", kBacklog);
    // An empty explanation means listening worked; any other text is written to Control.log.
    if (!why.empty()) {
        AppendLogLine("Control.log", why.c_str());
        return false;
    }
    StartSweeps(options_.checkMs);
    return true;
}

std::shared_ptr<CHttpConnection> CHttpServer::MakeConnection() { return std::make_shared<CHttpConnection>(*this); }

CHttpServer::Verdict CHttpServer::Admit(const CHttpConnection& newcomer) {
    // These Limits give 32 in all, 8 per address and no sharing. No web connection counts as
    // logged in, so when all 32 are taken, the oldest connection of the busiest address can give
    // way to a newcomer from an address that holds fewer.
    const auto [admit, evict] = connection_limits::AdmitAmong(Connections(), newcomer,
                                                              {options_.maxConnections, options_.maxPerAddress},
                                                              [](const CHttpConnection&) { return false; });
    return {admit, evict};
}

bool CHttpServer::Expired(const CHttpConnection& connection, plat::Tick now) const { return connection.IsLate(now); }
