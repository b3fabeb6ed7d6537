#pragma once
// The blocking POP3 client of the announcement mailbox: login, message count, retrieval and
// deletion. Used by one thread from construction to the end. Every step is bounded (connect
// 10 s, each reply 30 s) and ends at once when the stop event is set; a mail larger than
// the bound is skipped, never loaded. Failures leave their text in LastError(); nothing is
// shown or logged, and the password is never logged.
//
// Before the login it asks what the server offers (CAPA); a server that offers STLS gets
// the login and the mail over TLS only, its certificate checked (plat::TlsStream): a failed
// upgrade ends the session and never falls back to plain text. A server that offers no STLS
// is spoken to in plain text, as mailboxes without TLS still are.
#include <memory>
#include <string>

#include "platform/net/blocking_socket.h"
#include "platform/net/tls_stream.h"

class CSimpleMailMessage;

class CPop3Client {
public:
    // The largest mail that Retrieve loads.
    static constexpr size_t kMaxMessageBytes = 256 * 1024;

    // Error texts by step.
    enum Step { kGreeting = 0, kUser, kPass, kStat, kRetr, kDele, kQuit, kStls };
    // The most of a CAPA reply that is read.
    static constexpr size_t kMaxCapabilityBytes = 4096;

    CPop3Client(std::string server, int port, std::string userName, std::string password);
    // Quits first when still connected.
    ~CPop3Client();
    CPop3Client(const CPop3Client&) = delete;
    CPop3Client& operator=(const CPop3Client&) = delete;

    void SetStopEvent(plat::Event* stop) { stop_ = stop; }
    void SetTimeouts(const plat::SocketTimeouts& t) { timeouts_ = t; }
    // How the server's certificate is checked when it offers STLS (default: the system's
    // trusted authorities and the server's name).
    void SetTlsCheck(const plat::TlsPeerCheck& check) { tlsCheck_ = check; }

    // 1 when logged in (at once when already), else 0. A refused step quits and closes.
    int Connect();
    // The number of messages, -1 on failure.
    int GetMessageCount();
    // Fills the message's header and body and its parsed fields; false when the server
    // refused, the connection failed, or the mail is larger than kMaxMessageBytes.
    bool Retrieve(int messageNumber, CSimpleMailMessage& message);
    // Fills the message from a retrieved mail's text (already without its dot-stuffing):
    // header up to the first empty line, body after it, and the header's fields.
    static void ReadRetrievedMail(const std::string& text, CSimpleMailMessage& message);
    // 1 when the server accepted the deletion.
    int Delete(int messageNumber);

    bool IsConnected() const { return connected_; }
    // True once the session runs over TLS.
    bool IsEncrypted() const { return tls_ != nullptr; }
    const std::string& LastError() const { return lastError_; }
    // Why the connection failed in the system's words ("Connection refused", "timed out after
    // 300 ms"), when LastError is "Socket Error" or "Unable to connect to server" of the
    // latest Connect or later; empty otherwise.
    const std::string& LastReason() const { return lastReason_; }
    // LastError with the reason after it in brackets, for log lines.
    std::string LastErrorWithReason() const;
    // The status line of the latest reply.
    const std::string& LastReply() const { return lastReply_; }

private:
    // Reads one status line; true for "+OK". "-ERR" or anything else sets the step's text,
    // a failed, closed or timed-out connection "Socket Error" (and closes it).
    bool CheckReply(int step);
    bool Command(const std::string& text, int step);
    // Asks for the capabilities and, when STLS is among them, upgrades to TLS. False, closed,
    // when the session cannot go on.
    bool StartTlsWhenOffered();
    plat::BlockingSocket::Result Send(const std::string& text);
    plat::BlockingSocket::Result ReceiveSome(char* buffer, size_t size, size_t* got);
    // Feeds the bytes kept from before, then received ones, to `reader` until it needs no
    // more; false, with "Socket Error" and the connection closed, when the connection fails,
    // closes, times out or is stopped first.
    template <class Reader>
    bool Pump(Reader& reader);
    // The size that "LIST n" gives; -1 (the last error set) when the server gives none.
    long long MessageSize(int messageNumber);
    void Quit();
    void Close();
    // Sets `text` as the last error and keeps the socket's reason, then closes.
    void SocketFailed(const char* text);

    std::string lastError_ = "OK";
    std::string lastReason_;
    std::string lastReply_;
    std::string server_;
    int port_;
    std::string userName_;
    std::string password_;
    bool connected_ = false;
    plat::Event* stop_ = nullptr;
    plat::SocketTimeouts timeouts_;
    plat::TlsPeerCheck tlsCheck_;
    std::unique_ptr<plat::BlockingSocket> socket_;
    std::unique_ptr<plat::TlsStream> tls_;  // over socket_, once upgraded
    std::string pending_;  // bytes received past the last reply
};
