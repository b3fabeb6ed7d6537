#include "lib/mail/pop3_client.h"

#include <cstdlib>

#include "lib/mail/mail_text.h"
#include "lib/mail/pop3_reply.h"
#include "lib/mail/simple_mail_message.h"

namespace {

constexpr const char* kStepErrors[] = {
    "Server didn't connect",
    "Bad user name",
    "Invalid username/password combination",
    "STATus couldn't be retrieved",
    "RETRieve failed",
    "Could not DELEte message",
    "Error while QUITting",
    "Secure connection failed",
};

// The decimal number that starts at the first digit of `text` at or after `from`; -1 when
// there is none (or it is absurdly long).
long long NumberFrom(const std::string& text, size_t from) {
    const size_t digit = text.find_first_of("0123456789", from);
    if (digit == std::string::npos) return -1;
    long long value = 0;
    for (size_t i = digit; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > 100000000000LL) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

CPop3Client::CPop3Client(std::string server, int port, std::string userName, std::string password)
    : server_(std::move(server)), port_(port), userName_(std::move(userName)), password_(std::move(password)) {}

CPop3Client::~CPop3Client() {
    if (connected_) Quit();
    Close();
}

void CPop3Client::Close() {
    tls_.reset();
    socket_.reset();
    pending_.clear();
    connected_ = false;
}

void CPop3Client::SocketFailed(const char* text) {
    lastError_ = text;
    lastReason_ = tls_ && !tls_->LastError().empty() ? tls_->LastError() : socket_ ? socket_->LastError() : "";
    Close();
}

std::string CPop3Client::LastErrorWithReason() const { return mail::WithReason(lastError_, lastReason_); }

void CPop3Client::Quit() {
    Command("QUIT\r\n", kQuit);
    Close();
}

template <class Reader>
bool CPop3Client::Pump(Reader& reader) {
    size_t used = 0;
    reader.Feed(pending_.data(), pending_.size(), &used);
    pending_.erase(0, used);
    char buffer[4096];
    while (reader.state() == Reader::State::NeedMore) {
        size_t got = 0;
        if (ReceiveSome(buffer, sizeof buffer, &got) != plat::BlockingSocket::Result::Ok) {
            // Closed, timed out, stopped or failed: the session cannot go on.
            SocketFailed("Socket Error");
            return false;
        }
        reader.Feed(buffer, got, &used);
        // What the server sent past this reply belongs to the next one.
        pending_.append(buffer + used, got - used);
    }
    return true;
}

bool CPop3Client::CheckReply(int step) {
    lastReply_.clear();
    Pop3StatusLine line;
    if (!Pump(line)) return false;
    lastReply_ = line.text();
    if (line.IsOk()) return true;
    lastError_ = kStepErrors[step];
    if (line.state() == Pop3StatusLine::State::Bad) Close();  // not a POP3 server: nothing to say to it
    return false;
}

plat::BlockingSocket::Result CPop3Client::Send(const std::string& text) {
    if (!socket_) return plat::BlockingSocket::Result::Failed;
    return tls_ ? tls_->SendAll(text.data(), text.size(), timeouts_.replyMs)
                : socket_->SendAll(text.data(), text.size(), timeouts_.replyMs);
}

plat::BlockingSocket::Result CPop3Client::ReceiveSome(char* buffer, size_t size, size_t* got) {
    if (!socket_) return plat::BlockingSocket::Result::Failed;
    return tls_ ? tls_->Receive(buffer, size, got, timeouts_.replyMs)
                : socket_->Receive(buffer, size, got, timeouts_.replyMs);
}

bool CPop3Client::StartTlsWhenOffered() {
    if (!Command("CAPA\r\n", kGreeting)) {
        // A server without CAPA offers no STLS either; a refusal leaves a working session.
        if (!socket_) return false;
        lastError_ = "OK";
        return true;
    }
    Pop3MultiLine capabilities(kMaxCapabilityBytes);
    if (!Pump(capabilities)) return false;
    if (!Pop3OffersStls(capabilities.text())) return true;
    if (!Command("STLS\r\n", kStls)) {
        lastError_ = kStepErrors[kStls];
        return false;
    }
    // Bytes that came before the encryption began could be anyone's: they would be taken as
    // the server's first replies inside it.
    if (!pending_.empty()) {
        lastError_ = kStepErrors[kStls];
        Close();
        return false;
    }
    tls_ = std::make_unique<plat::TlsStream>(*socket_);
    if (tls_->Handshake(server_, tlsCheck_, timeouts_.replyMs) != plat::BlockingSocket::Result::Ok) {
        lastError_ = std::string(kStepErrors[kStls]) + ": " + tls_->LastError();
        Close();
        return false;
    }
    return true;
}

bool CPop3Client::Command(const std::string& text, int step) {
    if (Send(text) != plat::BlockingSocket::Result::Ok) {
        SocketFailed("Socket Error");
        return false;
    }
    return CheckReply(step);
}

int CPop3Client::Connect() {
    if (connected_) return 1;
    lastReason_.clear();
    // A line break in a login value would end its command early and send the rest as one
    // of its own.
    if (mail::HasLineBreak(userName_) || mail::HasLineBreak(password_)) {
        lastError_ = kStepErrors[mail::HasLineBreak(userName_) ? kUser : kPass];
        return 0;
    }
    Close();
    socket_ = std::make_unique<plat::BlockingSocket>(stop_);
    if (socket_->Connect(server_, port_, timeouts_.connectMs) != plat::BlockingSocket::Result::Ok) {
        SocketFailed("Unable to connect to server");
        return 0;
    }
    const bool ok = CheckReply(kGreeting) && StartTlsWhenOffered() && Command("USER " + userName_ + "\r\n", kUser) &&
                    Command("PASS " + password_ + "\r\n", kPass);
    if (!ok) {
        // A refusal leaves a working connection: end it politely, keeping the refusal's text.
        if (socket_) {
            const std::string error = lastError_;
            Quit();
            lastError_ = error;
        }
        return 0;
    }
    connected_ = true;
    return 1;
}

int CPop3Client::GetMessageCount() {
    if (!Command("STAT\r\n", kStat)) return -1;
    const long long count = NumberFrom(lastReply_, 0);
    if (count < 0 || count > 0x7fffffff) {
        lastError_ = kStepErrors[kStat];
        return -1;
    }
    return static_cast<int>(count);
}

long long CPop3Client::MessageSize(int messageNumber) {
    if (!Command("LIST " + std::to_string(messageNumber) + "\r\n", kRetr)) return -1;
    // "+OK n size": the number after the message number.
    const size_t number = lastReply_.find_first_of("0123456789");
    const size_t afterNumber = number == std::string::npos ? number : lastReply_.find_first_not_of("0123456789", number);
    const long long size = afterNumber == std::string::npos ? -1 : NumberFrom(lastReply_, afterNumber);
    if (size < 0) lastError_ = kStepErrors[kRetr];
    return size;
}

bool CPop3Client::Retrieve(int messageNumber, CSimpleMailMessage& message) {
    if (!connected_) {
        lastError_ = kStepErrors[kRetr];
        return false;
    }
    // A mail the server says is too large is passed over without loading a byte of it.
    const long long size = MessageSize(messageNumber);
    if (size < 0) return false;
    if (size > static_cast<long long>(kMaxMessageBytes)) {
        lastError_ = "Message too large";
        return false;
    }
    if (!Command("RETR " + std::to_string(messageNumber) + "\r\n", kRetr)) return false;
    Pop3MultiLine reader(kMaxMessageBytes);
    if (!Pump(reader)) return false;
    if (reader.TooLarge()) {
        lastError_ = "Message too large";
        return false;
    }
    // The reader has already undone the server's dot-stuffing of every line.
    ReadRetrievedMail(reader.text(), message);
    return true;
}

void CPop3Client::ReadRetrievedMail(const std::string& text, CSimpleMailMessage& message) {
    const size_t split = text.find("\r\n\r\n");
    if (split == std::string::npos) {
        message.header = text;
        message.body.clear();
    } else {
        // The header keeps its last line's CR LF, so every field ends the same way.
        message.header = text.substr(0, split + 2);
        message.body = text.substr(split + 4);
    }
    message.ParseHeader();
}

int CPop3Client::Delete(int messageNumber) {
    return Command("DELE " + std::to_string(messageNumber) + "\r\n", kDele) ? 1 : 0;
}
