#pragma once
// The SMTP client of the alert mails: hands a prepared mail to a mail server for the
// recipients of all three lists. Blocking; used by one thread from construction to the end.
// Every step is bounded (connect 10 s, each reply 30 s) and ends at once when the stop
// event is set. Failures leave their text in LastError(); nothing is shown or logged.
#include <string>

#include "lib/mail/smtp_session.h"

class COutgoingMail;

class CSmtpConnection {
public:
    CSmtpConnection(std::string server, int port);
    // Quits first when still connected.
    virtual ~CSmtpConnection();
    CSmtpConnection(const CSmtpConnection&) = delete;
    CSmtpConnection& operator=(const CSmtpConnection&) = delete;

    void SetStopEvent(plat::Event* stop) { session_.SetStopEvent(stop); }
    void SetTimeouts(const plat::SocketTimeouts& t) { session_.SetTimeouts(t); }

    // 1 when connected (at once when already), else 0 with the last error set.
    int Connect();
    // 1 when the server accepted the mail.
    int SendMail(COutgoingMail& mail);
    // 1 when not connected; else the result of the QUIT reply check.
    int Disconnect();

    bool IsConnected() const { return connected_; }
    const std::string& LastError() const { return lastError_; }
    // LastError with the connection's reason in brackets when a connection step failed
    // ("Socket Error (Connection reset by peer)"), for log lines.
    std::string LastErrorWithReason() const;

protected:
    // "No Recipients" without a To recipient; a mail whose header texts hold a line break is
    // refused too. Else prepares the mail.
    virtual bool CheckRecipients(COutgoingMail& mail);
    virtual bool Transmit(COutgoingMail& mail);

private:
    // Compares a reply's code (-1: the connection failed) with the one of `index`, setting
    // the last error when they differ.
    bool Judge(int code, int index);
    bool CheckReply(int index);
    bool Command(const std::string& text, int index);

    std::string lastError_ = "OK";
    bool connected_ = false;
    int port_;
    std::string server_;
    SmtpSession session_;
};
