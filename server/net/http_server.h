#pragma once
// The web page server on TCP 80: the listener (the object itself) and its connections, each
// answering one request and closing. The head of a request must arrive whole within 10 s of
// the accept, or the connection is closed; a head over 8 KB gets the 400 answer. After its
// answer the server ends its side and reads what the peer still sends until the peer closes
// (or the 10 s are over), so no answer is lost to a reset. At most 32 connections, 8 from
// one address (see connection_limits.h). Logins are those of the video port, through its
// throttle. The page names the address the browser reached, or the configured public
// address.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/connection_listener.h"

class CRemoteServer;
class CRemoteVideoSource;
class CHttpConnection;

struct HttpServerOptions {
    int port = -1;  // -1: 80 shifted by KOVA_PORT_OFFSET; 0: any free port (tests)
    int maxConnections = 32;
    int maxPerAddress = 8;
    uint32_t headDeadlineMs = 10000;
    uint32_t checkMs = 500;
};

class CHttpServer : public plat::ConnectionListener<CHttpConnection> {
public:
    static constexpr int kPort = 80;
    static constexpr int kBacklog = 5;

    // The public address of the moment: empty when the option is off.
    using PublicAddress = std::function<std::string()>;

    // Everything given must outlive the server. Call on the UI thread.
    CHttpServer(CRemoteServer& logins, const CRemoteVideoSource& users, PublicAddress publicAddress,
                const HttpServerOptions& options = HttpServerOptions());
    ~CHttpServer() override;

    bool Start();
    int Port() const { return LocalPort(); }

protected:
    std::shared_ptr<CHttpConnection> MakeConnection() override;
    Verdict Admit(const CHttpConnection& newcomer) override;
    bool Expired(const CHttpConnection& connection, plat::Tick now) const override;

private:
    friend class CHttpConnection;

    CRemoteServer& logins_;
    const CRemoteVideoSource& users_;
    PublicAddress publicAddress_;
    HttpServerOptions options_;
};
