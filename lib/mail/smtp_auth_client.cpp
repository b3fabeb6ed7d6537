/*
 * Speaks SMTP for the address announcements, with an optional AUTH LOGIN. Connect opens the
 * SmtpSession and checks the greeting. It then greets with HELO or, when a user name or password
 * is given, logs in after EHLO. SendMail builds the message's header and passes the envelope and
 * the data to the session's Transfer, and Disconnect quits. Every reply code goes through Judge,
 * which compares it with a kAuthReplies row picked by index and leaves that row's text, or the
 * socket error, in lastError_.
 */
#include "lib/mail/smtp_auth_client.h"

#include "lib/mail/mail_text.h"
#include "lib/mail/mime_encoder.h"
#include "lib/mail/simple_mail_message.h"
#include "platform/base/systime.h"

namespace {

// Each row pairs an expected code with the text that becomes the last error when a different code
// arrives; the enum below and the indices Transfer passes to the judge callback select rows.
constexpr SmtpReplyRule kAuthReplies[] = {
    {250, "SMTP server error..."},
    {220, "SMTP server not available..."},
    {354, "SMTP server not ready for data..."},
    {221, "SMTP server didn't terminate session..."},
    {334, "Your User Name isn't correct..."},
    {235, "Your Password isn't correct..."},
};

enum { kAuthOk = 0, kAuthGreeting = 1, kAuthQuit = 3, kAuthUserName = 4, kAuthPassword = 5 };

}  // namespace

CSmtpAuthClient::CSmtpAuthClient(std::string server, int port) : server_(std::move(server)), port_(port) {}

CSmtpAuthClient::~CSmtpAuthClient() { Disconnect(); }

bool CSmtpAuthClient::Judge(int code, int index) {
    return JudgeSmtpReply(code, kAuthReplies[index], "Socket Error...", lastError_);
}

bool CSmtpAuthClient::Command(const std::string& text, int index) { return Judge(session_.Exchange(text), index); }

bool CSmtpAuthClient::Login(const std::string& userName, const std::string& password) {
    // AUTH is a service extension: servers take it only after EHLO.
    CBase64Coder base64;
    // AUTH LOGIN must get 334, the Base64 user name 334 again, and the Base64 password 235. A
    // wrong code stops the chain at that step, so the text of the matching row names the value
    // that failed.
    return Command("EHLO " + mail::HeloName() + "\r\n", kAuthOk) && Command("AUTH LOGIN\r\n", kAuthUserName) &&
           Command(base64.Encode(userName) + "\r\n", kAuthUserName) &&
           Command(base64.Encode(password) + "\r\n", kAuthPassword);
}

std::string CSmtpAuthClient::LastErrorWithReason() const {
    return mail::WithReason(lastError_, session_.LastReason());
}

int CSmtpAuthClient::Connect(const std::string& userName, const std::string& password) {
    if (connected_) return 1;
    if (!session_.Open(server_, port_)) {
        lastError_ = "Unable to connect to server...";
        return 0;
    }
    if (!Judge(session_.ReadReply(), kAuthGreeting)) {
        lastError_ = "Server didn't respond...";
        session_.Close();
        return 0;
    }
    // With both values empty no login is tried; a failed HELO or login closes the session, so a
    // later Connect starts fresh.
    const bool ok = userName.empty() && password.empty() ? Command("HELO " + mail::HeloName() + "\r\n", kAuthOk)
                                                         : Login(userName, password);
    if (!ok) {
        session_.Close();
        return 0;
    }
    connected_ = true;
    return 1;
}

bool CSmtpAuthClient::PrepareMessage(CSimpleMailMessage& message) {
    if (message.GetRecipientCount() == 0) {
        lastError_ = "No Recipients...";
        return false;
    }
    std::string to;
    // Sender, subject and every recipient's address and name go into header lines, so a line break
    // in any of them refuses the whole message.
    bool lineBreak = mail::HasLineBreak(message.sender) || mail::HasLineBreak(message.subject);
    std::string address, name;
    for (int i = 0; message.GetRecipient(i, address, name); ++i) {
        lineBreak = lineBreak || mail::HasLineBreak(address) || mail::HasLineBreak(name);
        if (i > 0) to += ',';
        to += mail::AddressText(address, name);
    }
    if (lineBreak) {
        lastError_ = "Line break in an address, name or subject...";
        return false;
    }
    message.date = plat::TimeNow();
    message.header = "Date: " + mail::FormatMailDate(message.date) + "\r\nFrom: " + message.sender + "\r\nTo: " + to +
                     "\r\nSubject: " + mail::HeaderText(message.subject) + "\r\nX-Mailer: <" + mailer_ +
                     ">\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n" +
                     "Content-Transfer-Encoding: " + (mail::IsAscii(message.body) ? "7bit" : "8bit") + "\r\n\r\n";
    message.body = mail::NormaliseLineEnds(message.body);
    // Example: a normalised body "hi" becomes "hi\r\n", so SendData's end mark follows a finished
    // line.
    if (message.body.size() < 2 || message.body.compare(message.body.size() - 2, 2, "\r\n") != 0) message.body += "\r\n";
    return true;
}

int CSmtpAuthClient::SendMail(CSimpleMailMessage& message) {
    if (!connected_) {
        lastError_ = "Must be connected...";
        return 0;
    }
    if (!PrepareMessage(message)) return 0;
    std::vector<std::string> recipients;
    std::string address, name;
    // Only addresses go into the envelope; names appear just in the To header.
    for (int i = 0; message.GetRecipient(i, address, name); ++i) recipients.push_back(address);
    return session_.Transfer(message.sender, recipients, message.header + message.body,
                             [this](int code, int index) { return Judge(code, index); })
               ? 1
               : 0;
}

int CSmtpAuthClient::Disconnect() {
    if (!connected_) return 1;
    const bool quit = Command("QUIT\r\n", kAuthQuit);
    session_.Close();
    connected_ = false;
    return quit ? 1 : 0;
}
