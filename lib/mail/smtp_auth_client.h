#pragma once
// The SMTP client of the address announcements, with an optional login (AUTH LOGIN). It
// builds the simple message's header itself. Blocking, bounded and stoppable as the alert
// mail's client; failures leave their text in LastError(), nothing is shown or logged, and
// the login values are never kept or logged.
#include <string>

#include "lib/mail/smtp_session.h"

class CSimpleMailMessage;

class CSmtpAuthClient {
public:
    CSmtpAuthClient(std::string server, int port);
    virtual ~CSmtpAuthClient();
    CSmtpAuthClient(const CSmtpAuthClient&) = delete;
    CSmtpAuthClient& operator=(const CSmtpAuthClient&) = delete;

    void SetStopEvent(plat::Event* stop) { session_.SetStopEvent(stop); }
    void SetTimeouts(const plat::SocketTimeouts& t) { session_.SetTimeouts(t); }

    // 1 when connected (and logged in when a user name or password is given).
    int Connect(const std::string& userName, const std::string& password);
    // 1 when the server accepted the message.
    int SendMail(CSimpleMailMessage& message);
    // 1 when not connected; else the result of the QUIT reply check.
    int Disconnect();

    bool IsConnected() const { return connected_; }
    const std::string& LastError() const { return lastError_; }
    // LastError with the connection's reason in brackets when a connection step failed
    // ("Socket Error (Connection reset by peer)"), for log lines.
    std::string LastErrorWithReason() const;

protected:
    // "No Recipients..." without a recipient; a message whose header texts hold a line break
    // is refused too. Else dates the message now and builds its header.
    virtual bool PrepareMessage(CSimpleMailMessage& message);

private:
    bool Judge(int code, int index);
    bool Command(const std::string& text, int index);
    bool Login(const std::string& userName, const std::string& password);

    bool connected_ = false;
    std::string lastError_ = "OK";
    std::string mailer_ = "Didudero Varuro";
    std::string server_;
    int port_;
    SmtpSession session_;
};
