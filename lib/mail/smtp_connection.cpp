/*
 * Sends alert mails over SMTP. Connect opens the SmtpSession, checks the 220 greeting and sends
 * HELO. SendMail refuses a mail with no To recipient or with line breaks in its header texts.
 * Otherwise it prepares the mail and passes the sender, every recipient, and the header plus body
 * to the session's Transfer. Judge checks each reply code against a kSmtpReplies row chosen by
 * index.
 */
#include "lib/mail/smtp_connection.h"

#include "lib/mail/mail_text.h"
#include "lib/mail/outgoing_mail.h"

namespace {

// Each row pairs an expected code with the text set as the last error when a different code
// arrives, for example "550:SMTP server error" for row kOk.
constexpr SmtpReplyRule kSmtpReplies[] = {
    {250, "SMTP server error"},
    {220, "SMTP server not available"},
    {354, "SMTP server not ready for data"},
    {221, "SMTP server didn't terminate session"},
};

enum { kOk = 0, kGreeting = 1, kQuit = 3 };

}  // namespace

CSmtpConnection::CSmtpConnection(std::string server, int port) : port_(port), server_(std::move(server)) {}

CSmtpConnection::~CSmtpConnection() { Disconnect(); }

bool CSmtpConnection::Judge(int code, int index) {
    return JudgeSmtpReply(code, kSmtpReplies[index], "Socket Error", lastError_);
}

bool CSmtpConnection::CheckReply(int index) { return Judge(session_.ReadReply(), index); }

bool CSmtpConnection::Command(const std::string& text, int index) { return Judge(session_.Exchange(text), index); }

std::string CSmtpConnection::LastErrorWithReason() const {
    return mail::WithReason(lastError_, session_.LastReason());
}

int CSmtpConnection::Connect() {
    if (connected_) return 1;
    if (!session_.Open(server_, port_)) {
        lastError_ = "Unable to connect to server";
        return 0;
    }
    if (!CheckReply(kGreeting)) {
        lastError_ = "Server didn't respond.";
        session_.Close();
        return 0;
    }
    if (!Command("HELO " + mail::HeloName() + "\r\n", kOk)) {
        session_.Close();
        return 0;
    }
    connected_ = true;
    return 1;
}

bool CSmtpConnection::CheckRecipients(COutgoingMail& mail) {
    if (mail.GetRecipientCount(COutgoingMail::kTo) == 0) {
        lastError_ = "No Recipients";
        return false;
    }
    if (mail.HasLineBreakInHeaderText()) {
        lastError_ = "Line break in an address, name or subject";
        return false;
    }
    mail.Prepare();
    return true;
}

bool CSmtpConnection::Transmit(COutgoingMail& mail) {
    std::vector<std::string> recipients;
    // Cc and Bcc addresses join the To addresses in the envelope, so all three lists receive the
    // mail.
    for (int kind : {COutgoingMail::kTo, COutgoingMail::kCc, COutgoingMail::kBcc}) {
        std::string address, name;
        for (int i = 0; mail.GetRecipient(i, address, name, kind); ++i) recipients.push_back(address);
    }
    return session_.Transfer(mail.Sender(), recipients, mail.Header() + mail.Body(),
                             [this](int code, int index) { return Judge(code, index); });
}

int CSmtpConnection::SendMail(COutgoingMail& mail) {
    if (!connected_) {
        lastError_ = "Must be connected";
        return 0;
    }
    if (!CheckRecipients(mail)) return 0;
    return Transmit(mail) ? 1 : 0;
}

int CSmtpConnection::Disconnect() {
    if (!connected_) return 1;
    // The session is closed and connected_ cleared whatever QUIT's reply was; only the return
    // value reports it.
    const bool quit = Command("QUIT\r\n", kQuit);
    session_.Close();
    connected_ = false;
    return quit ? 1 : 0;
}
