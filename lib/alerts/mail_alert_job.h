#pragma once
// The mail alert job: mails the alarming camera's snapshot to a list of recipients. The
// camera fills each copy it posts with the alarm's time, its own name and the snapshot
// file, which the run deletes whatever the outcome.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/alerts/alert_job.h"
#include "platform/net/blocking_socket.h"

struct MailAlertSettings {
    std::string server;                   // SMTP server: host name or dotted address
    std::string sender;                   // sender address
    std::vector<std::string> recipients;  // in order

    // Texts of at most 255 bytes, no more than CAlertJob::kMaxEntries recipients.
    bool Valid() const;
};

class CMailAlertJob : public CSettingsAlertJob<MailAlertSettings> {
public:
    static constexpr int kSmtpPort = 25;

    CMailAlertJob();
    ~CMailAlertJob() override;

    // Mails the snapshot through the SMTP server (connect, send, quit; the outcome is not
    // reported), then deletes the snapshot whatever happened. Every network step is bounded
    // by the time-outs and ends when the stop event is set. Returns 1.
    int Run(plat::Event& stop) override;

    // The subject and the text of the mail of an alarm at `time` (seconds since 1970, shown
    // in local time) on camera `cameraName`.
    static std::string Subject(const std::string& cameraName);
    static std::string Text(int64_t time, const std::string& cameraName);

    // Mail goes to port 25; tests point copies elsewhere. Copies keep both settings.
    void SetSmtpPort(int port) {
        std::lock_guard<std::mutex> hold(lock_);
        smtpPort_ = port;
    }
    void SetTimeouts(const plat::SocketTimeouts& timeouts) {
        std::lock_guard<std::mutex> hold(lock_);
        timeouts_ = timeouts;
    }

    // Enabled flag, server, sender, recipients and time; the attachment and the camera name
    // are left empty for the poster (SetAlarm).
    std::unique_ptr<CMailAlertJob> Clone() const;

    // The alarm a posted copy reports: when (seconds since 1970), the snapshot file and the
    // camera's name.
    void SetAlarm(int64_t time, std::string attachmentPath, std::string cameraName);
    int64_t Time() const;
    std::string AttachmentPath() const;
    std::string CameraName() const;

protected:
    bool LoadSettingsLocked(BlobReader& in) override;
    void SaveSettingsLocked(BlobWriter& out) const override;
    // Server and sender stay; only the recipients are what Load appends to.
    void ClearLocked() override { settings_.recipients.clear(); }

private:
    // Deletes the snapshot file, once.
    void RemoveAttachment();

    int64_t time_ = 0;
    int smtpPort_ = kSmtpPort;
    plat::SocketTimeouts timeouts_;
    std::string attachmentPath_;
    std::string cameraName_;
};
