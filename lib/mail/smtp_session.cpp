/*
 * Carries an SMTP conversation over one blocking socket. Open connects, ReadReply returns the next
 * reply's code or -1 with reason_ set, and Send writes text. Transfer runs MAIL, RCPT and DATA,
 * then sends the data with its end mark, letting a caller's judge decide on each code. Bytes
 * received past one reply stay in pending_ for the next ReadReply, and Close drops them together
 * with the socket.
 */
#include "lib/mail/smtp_session.h"

#include <cstdio>
#include <memory>

#include "lib/mail/mail_text.h"
#include "lib/mail/smtp_reply.h"

bool SmtpSession::Open(const std::string& server, int port) {
    Close();
    reason_.clear();
    socket_ = std::make_unique<plat::BlockingSocket>(stop_);
    if (socket_->Connect(server, port, timeouts_.connectMs) == plat::BlockingSocket::Result::Ok) return true;
    reason_ = socket_->LastError();
    Close();
    return false;
}

void SmtpSession::Close() {
    socket_.reset();
    pending_.clear();
}

int SmtpSession::ReadReply() {
    lastReply_.clear();
    if (!IsOpen()) {
        reason_ = "not connected";
        return -1;
    }
    SmtpReplyParser parser;
    size_t used = 0;
    // Leftover bytes are parsed first; when they already hold a whole reply, the socket is not
    // read at all.
    parser.Feed(pending_.data(), pending_.size(), &used);
    pending_.erase(0, used);
    char buffer[1024];
    while (parser.state() == SmtpReplyParser::State::NeedMore) {
        size_t got = 0;
        if (socket_->Receive(buffer, sizeof buffer, &got, timeouts_.replyMs) != plat::BlockingSocket::Result::Ok) {
            reason_ = socket_->LastError();
            return -1;
        }
        parser.Feed(buffer, got, &used);
        // A server that pipelines more than asked keeps its next reply for the next read.
        pending_.append(buffer + used, got - used);
    }
    lastReply_ = parser.text();
    if (parser.state() == SmtpReplyParser::State::Complete) return parser.code();
    reason_ = "the reply is not SMTP";
    return -1;
}

bool SmtpSession::Send(const std::string& text) {
    if (!IsOpen()) {
        reason_ = "not connected";
        return false;
    }
    if (socket_->SendAll(text.data(), text.size(), timeouts_.replyMs) == plat::BlockingSocket::Result::Ok) return true;
    reason_ = socket_->LastError();
    return false;
}

bool SmtpSession::SendData(const std::string& data) {
    // The end mark is a line of its own: after data that ends its last line, only ".\r\n",
    // so the mail does not gain an empty line.
    const bool lineEnded = data.size() >= 2 && data.compare(data.size() - 2, 2, "\r\n") == 0;
    return Send(mail::DotStuff(data) + (lineEnded ? ".\r\n" : "\r\n.\r\n"));
}

bool SmtpSession::Transfer(const std::string& sender, const std::vector<std::string>& recipients,
                           const std::string& data, const std::function<bool(int, int)>& judge) {
    if (!judge(Exchange("MAIL From: <" + sender + ">\r\n"), kExpectOk)) return false;
    for (const std::string& r : recipients) {
        const int code = Exchange("RCPT TO: <" + r + ">\r\n");
        // A refused recipient is recorded by judge but does not end the transfer; only a failed
        // connection (a code below 0) does.
        if (!judge(code, kExpectOk) && code < 0) return false;
    }
    if (!judge(Exchange("DATA\r\n"), kExpectData)) return false;
    // When the data cannot be sent, the judge gets -1, so it reports a socket error instead of a
    // reply code.
    return judge(SendData(data) ? ReadReply() : -1, kExpectOk);
}

bool JudgeSmtpReply(int code, const SmtpReplyRule& rule, const char* socketError, std::string& error) {
    if (code < 0) {
        error = socketError;
        return false;
    }
    if (code == rule.code) return true;
    char text[128];
    // Example: code 550 with rule {250, "SMTP server error"} gives "550:SMTP server error".
    std::snprintf(text, sizeof text, "%d:%s", code, rule.text);
    error = text;
    return false;
}
