#pragma once
// TLS over a connected BlockingSocket, for clients that upgrade a plain connection (POP3's
// STLS): the handshake, then sending and receiving through the encryption. Every step keeps
// the socket's time-outs and its stop event, since the bytes still go through the socket.
//
// The server is checked in one of two ways and never accepted unchecked: by default its
// certificate must chain to an authority the system trusts and name the host asked for;
// with a pin, the server must show exactly the pinned certificate (for a server with a
// certificate of its own making), whatever signed it.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/net/blocking_socket.h"

namespace plat {

struct TlsPeerCheck {
    // Empty: the system's trusted authorities and the host name. Else the SHA-256 digest of
    // the one certificate accepted, as hexadecimal text (upper or lower case, colons between
    // the bytes allowed).
    std::string pinnedSha256;
};

class TlsStream {
public:
    using Result = BlockingSocket::Result;

    // `socket` is connected and outlives the stream.
    explicit TlsStream(BlockingSocket& socket);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // The client handshake for `host`; `timeoutMs` bounds each wait for the server. Ok, or
    // Failed (also for a server that does not pass the check), TimedOut, Stopped, Closed.
    Result Handshake(const std::string& host, const TlsPeerCheck& check, uint32_t timeoutMs);
    // As the socket's, once the handshake succeeded.
    Result SendAll(const void* data, size_t size, uint32_t timeoutMs);
    Result Receive(void* data, size_t size, size_t* received, uint32_t timeoutMs);

    // Why the last step failed (the certificate check's reason among them).
    const std::string& LastError() const { return error_; }

    // The pin text of a certificate in PEM form (64 hex digits, lower case); empty when the
    // text holds no certificate.
    static std::string CertificateSha256(const std::string& pem);

    // The engine's state, which the socket glue in the source file reaches too.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace plat
