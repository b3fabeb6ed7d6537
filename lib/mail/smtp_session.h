#pragma once
// The socket side that both SMTP clients share: the connection with its time-outs and stop
// event, whole replies, commands, and the mail data with dot-stuffing and its end mark.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/blocking_socket.h"

namespace plat {
class Event;
}

// What a client expects of one reply, and the text it keeps when the reply is another.
struct SmtpReplyRule {
    int code;
    const char* text;
};

// True when `code` is the rule's; else `error` becomes "code:text", or `socketError` when the
// connection failed (code -1).
bool JudgeSmtpReply(int code, const SmtpReplyRule& rule, const char* socketError, std::string& error);

class SmtpSession {
public:
    SmtpSession() = default;
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // Every later wait also ends when `stop` is set (null: no stop event).
    void SetStopEvent(plat::Event* stop) { stop_ = stop; }
    void SetTimeouts(const plat::SocketTimeouts& t) { timeouts_ = t; }
    const plat::SocketTimeouts& Timeouts() const { return timeouts_; }

    // False when no connection was made within the connect time-out.
    bool Open(const std::string& server, int port);
    void Close();
    bool IsOpen() const { return socket_ && socket_->IsOpen(); }

    // Reads one whole reply (each wait bounded by the reply time-out); its code, or -1 when
    // the connection failed, closed, timed out, was stopped or the reply was not SMTP.
    int ReadReply();
    // Why the latest step of the connection failed, in the system's words ("Connection
    // refused", "timed out after 300 ms", "the reply is not SMTP"); empty when none failed
    // since Open began.
    const std::string& LastReason() const { return reason_; }
    // The first 1,024 bytes of the last reply.
    const std::string& LastReply() const { return lastReply_; }
    // Sends all of `text`; false when the connection failed.
    bool Send(const std::string& text);
    // The mail data after DATA: dot-stuffed, then the end mark "." on a line of its own.
    bool SendData(const std::string& data);
    // Sends `text` and reads the reply: its code, -1 when the connection failed.
    int Exchange(const std::string& text) { return Send(text) ? ReadReply() : -1; }

    // Which reply a step of a transfer expects; the clients' tables agree on these two.
    enum Expect { kExpectOk = 0, kExpectData = 2 };
    // One mail: MAIL, RCPT for each recipient (a refused recipient does not stop the
    // others), DATA, the data and its end mark. `judge(code, expect)` rules on each reply
    // (-1: the connection failed); true when the server accepted the mail.
    bool Transfer(const std::string& sender, const std::vector<std::string>& recipients, const std::string& data,
                  const std::function<bool(int code, int expect)>& judge);

private:
    plat::Event* stop_ = nullptr;
    plat::SocketTimeouts timeouts_;
    std::unique_ptr<plat::BlockingSocket> socket_;
    std::string pending_;  // bytes received past the last reply
    std::string lastReply_;
    std::string reason_;
};
