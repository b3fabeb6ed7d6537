/*
 * Runs an OpenSSL client session over a BlockingSocket through a custom BIO whose read and write
 * call the socket's Receive and SendAll, using the time-out stored in Impl. Handshake builds the
 * context and the session once. Without a pin it checks the chain and the host name against the
 * system's trusted roots; with a pin it skips the chain and compares the certificate's SHA-256.
 * Every call stores its time-out and resets ioResult before entering OpenSSL, so a socket time-out
 * or stop comes back as itself. Any failed read or write clears `ready`, after which the session
 * refuses further use.
 */
#include "platform/net/tls_stream.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cctype>
#include <climits>

namespace plat {

struct TlsStream::Impl {
    explicit Impl(BlockingSocket& s) : socket(s) {}
    ~Impl() {
        if (ssl) SSL_free(ssl);  // frees the BIO too
        if (ctx) SSL_CTX_free(ctx);
    }
    BlockingSocket& socket;
    uint32_t timeoutMs = 0;
    // What the socket said when the BIO failed: a time-out or a stop is reported as such,
    // not as a TLS failure.
    Result ioResult = Result::Ok;
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    bool ready = false;
};

namespace {

// The BIO under the TLS engine: every byte goes through the blocking socket, with its
// time-out and stop event.
int SocketRead(BIO* bio, char* data, int size) {
    // The data pointer is the Impl that Handshake attaches. The retry flags stay cleared because
    // the socket does its own blocking, so OpenSSL never sees a "try again".
    auto* impl = static_cast<TlsStream::Impl*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (size <= 0) return 0;
    size_t got = 0;
    const BlockingSocket::Result r = impl->socket.Receive(data, static_cast<size_t>(size), &got, impl->timeoutMs);
    if (r == BlockingSocket::Result::Ok) return static_cast<int>(got);
    impl->ioResult = r;
    // Returning 0 on Closed lets OpenSSL see the end of the stream; -1, with ioResult recorded,
    // stands for a time-out, a stop or a failure.
    return r == BlockingSocket::Result::Closed ? 0 : -1;
}

int SocketWrite(BIO* bio, const char* data, int size) {
    auto* impl = static_cast<TlsStream::Impl*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (size <= 0) return 0;
    const BlockingSocket::Result r = impl->socket.SendAll(data, static_cast<size_t>(size), impl->timeoutMs);
    // SendAll either sends every byte or fails, so a partial count never reaches OpenSSL.
    if (r == BlockingSocket::Result::Ok) return size;
    impl->ioResult = r;
    return -1;
}

// Only a flush is acknowledged, since each write has already gone to the socket; every other
// control command gets 0.
long SocketCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

int SocketCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketMethod() {
    static BIO_METHOD* const method = [] {
        // Built once per process and kept for its lifetime; the source-sink type marks this BIO as
        // the end of a chain.
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "blocking socket");
        BIO_meth_set_read(m, SocketRead);
        BIO_meth_set_write(m, SocketWrite);
        BIO_meth_set_ctrl(m, SocketCtrl);
        BIO_meth_set_create(m, SocketCreate);
        return m;
    }();
    return method;
}

std::string OpenSslError() {
    const unsigned long code = ERR_get_error();
    // ERR_get_error returns the oldest queued error; each public step clears the queue first, so
    // that error belongs to the step.
    if (code == 0) return "TLS failure";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// 64 lower-case hex digits, or empty for text that is not a SHA-256 digest.
std::string NormalPin(const std::string& pin) {
    std::string hex;
    for (char c : pin) {
        // Separators are dropped, so 32 colon-joined pairs of upper-case digits become 64
        // lower-case digits; any other character, or any count other than 64, gives an empty
        // string.
        if (c == ':' || c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return hex.size() == 64 ? hex : std::string();
}

std::string Sha256Of(X509* cert) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), digest, &length) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // Each byte becomes two digits, high nibble first and in lower case, which is the same
        // form NormalPin produces, so the two compare with ==.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

bool IsAddressLiteral(const std::string& host) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

TlsStream::TlsStream(BlockingSocket& socket) : impl_(std::make_unique<Impl>(socket)) {}

TlsStream::~TlsStream() {
    if (impl_->ready) {
        // Says goodbye without waiting for the server's own.
        impl_->timeoutMs = 1000;
        SSL_shutdown(impl_->ssl);
    }
}

TlsStream::Result TlsStream::Handshake(const std::string& host, const TlsPeerCheck& check, uint32_t timeoutMs) {
    ERR_clear_error();
    error_.clear();
    // The context, the session and the BIO already exist after a first call, so a second call is
    // refused.
    if (impl_->ssl) {
        error_ = "the handshake runs once";
        return Result::Failed;
    }
    const std::string pin = NormalPin(check.pinnedSha256);
    // A pin that is given but malformed fails here rather than falling back to chain verification.
    if (!check.pinnedSha256.empty() && pin.empty()) {
        error_ = "the pinned certificate is not a SHA-256 digest";
        return Result::Failed;
    }
    impl_->ctx = SSL_CTX_new(TLS_client_method());
    if (!impl_->ctx) {
        error_ = OpenSslError();
        return Result::Failed;
    }
    SSL_CTX_set_min_proto_version(impl_->ctx, TLS1_2_VERSION);
    if (pin.empty()) {
        // These load the system trust store; SSL_VERIFY_PEER makes SSL_connect fail when the
        // chain, or the name set below, does not match.
        SSL_CTX_set_default_verify_paths(impl_->ctx);
        SSL_CTX_set_verify(impl_->ctx, SSL_VERIFY_PEER, nullptr);
    } else {
        // The chain does not matter for a pinned certificate: it is compared whole below,
        // before a byte of the session is sent.
        SSL_CTX_set_verify(impl_->ctx, SSL_VERIFY_NONE, nullptr);
    }
    impl_->ssl = SSL_new(impl_->ctx);
    if (!impl_->ssl) {
        error_ = OpenSslError();
        return Result::Failed;
    }
    const bool literal = IsAddressLiteral(host);
    // The server name extension carries only names, so it is skipped for an address literal, and
    // the check then compares against the certificate's IP entries.
    if (!literal) SSL_set_tlsext_host_name(impl_->ssl, host.c_str());
    if (pin.empty()) {
        X509_VERIFY_PARAM* param = SSL_get0_param(impl_->ssl);
        const int named = literal ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                                  : X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
        if (named != 1) {
            error_ = "the host name cannot be checked: " + host;
            return Result::Failed;
        }
    }
    BIO* bio = BIO_new(SocketMethod());
    if (!bio) {
        error_ = OpenSslError();
        return Result::Failed;
    }
    BIO_set_data(bio, impl_.get());
    // The same BIO serves both directions and belongs to the session from here on.
    SSL_set_bio(impl_->ssl, bio, bio);

    impl_->timeoutMs = timeoutMs;
    impl_->ioResult = Result::Ok;
    if (SSL_connect(impl_->ssl) != 1) {
        // A socket result recorded by the BIO takes precedence, so a time-out or a stop is
        // returned as itself and not as a TLS failure.
        if (impl_->ioResult != Result::Ok) {
            error_ = "the connection failed during the TLS handshake";
            return impl_->ioResult;
        }
        const long verify = SSL_get_verify_result(impl_->ssl);
        error_ = verify != X509_V_OK ? std::string("the server's certificate is not trusted: ") +
                                           X509_verify_cert_error_string(verify)
                                     : OpenSslError();
        return Result::Failed;
    }
    // The pin is compared before `ready` is set, so SendAll and Receive refuse a session whose
    // certificate does not match.
    if (!pin.empty() && Sha256Of(SSL_get0_peer_certificate(impl_->ssl)) != pin) {
        error_ = "the server's certificate is not the pinned one";
        return Result::Failed;
    }
    impl_->ready = true;
    return Result::Ok;
}

TlsStream::Result TlsStream::SendAll(const void* data, size_t size, uint32_t timeoutMs) {
    if (!impl_->ready) return Result::Failed;
    // An empty write returns Ok without touching the session.
    if (size == 0) return Result::Ok;
    ERR_clear_error();
    impl_->timeoutMs = timeoutMs;
    impl_->ioResult = Result::Ok;
    size_t written = 0;
    if (SSL_write_ex(impl_->ssl, data, size, &written) == 1 && written == size) return Result::Ok;
    impl_->ready = false;  // a write cut short leaves the session unusable
    if (impl_->ioResult != Result::Ok) return impl_->ioResult;
    error_ = OpenSslError();
    return Result::Failed;
}

TlsStream::Result TlsStream::Receive(void* data, size_t size, size_t* received, uint32_t timeoutMs) {
    *received = 0;
    if (!impl_->ready) return Result::Failed;
    ERR_clear_error();
    impl_->timeoutMs = timeoutMs;
    impl_->ioResult = Result::Ok;
    if (SSL_read_ex(impl_->ssl, data, size, received) == 1) return Result::Ok;
    // The 0 passed here is the value SSL_read_ex returned on failure.
    const int reason = SSL_get_error(impl_->ssl, 0);
    impl_->ready = false;
    // A close notify from the server is an orderly end; because `ready` is already cleared, any
    // later call fails.
    if (reason == SSL_ERROR_ZERO_RETURN) return Result::Closed;
    if (impl_->ioResult != Result::Ok) return impl_->ioResult;
    error_ = OpenSslError();
    return Result::Failed;
}

std::string TlsStream::CertificateSha256(const std::string& pem) {
    // BIO_new_mem_buf takes an int length, so larger text is refused. A PEM that does not parse
    // leaves the certificate null, and Sha256Of then returns an empty string.
    if (pem.size() > INT_MAX) return {};
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return {};
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    const std::string digest = Sha256Of(cert);
    X509_free(cert);
    return digest;
}

}  // namespace plat
