#include "lib/alerts/mail_alert_job.h"

#include <unistd.h>

#include <utility>

bool MailAlertSettings::Valid() const {
    if (server.size() > CAlertJob::kMaxText || sender.size() > CAlertJob::kMaxText ||
        recipients.size() > CAlertJob::kMaxEntries)
        return false;
    for (const std::string& r : recipients)
        if (r.size() > CAlertJob::kMaxText) return false;
    return true;
}

CMailAlertJob::CMailAlertJob() = default;

// A copy that is dropped without running (queue stopped or destroyed) still owns its
// snapshot, a private temporary file that must not outlive the alarm.
CMailAlertJob::~CMailAlertJob() { RemoveAttachment(); }

void CMailAlertJob::RemoveAttachment() {
    std::string path;
    {
        std::lock_guard<std::mutex> hold(lock_);
        path.swap(attachmentPath_);
    }
    if (!path.empty()) unlink(path.c_str());
}

// Sending the mail comes with the SMTP client; until then a run only removes the snapshot,
// which must not outlive its alarm either way.
int CMailAlertJob::Run(plat::Event&) {
    RemoveAttachment();
    return 1;
}

std::unique_ptr<CMailAlertJob> CMailAlertJob::Clone() const {
    auto copy = std::make_unique<CMailAlertJob>();
    std::lock_guard<std::mutex> hold(lock_);
    copy->enabled_ = enabled_;
    copy->settings_ = settings_;
    copy->time_ = time_;
    return copy;
}

void CMailAlertJob::SetAlarm(int64_t time, std::string attachmentPath, std::string cameraName) {
    std::lock_guard<std::mutex> hold(lock_);
    time_ = time;
    attachmentPath_ = std::move(attachmentPath);
    cameraName_ = std::move(cameraName);
}

int64_t CMailAlertJob::Time() const {
    std::lock_guard<std::mutex> hold(lock_);
    return time_;
}

std::string CMailAlertJob::AttachmentPath() const {
    std::lock_guard<std::mutex> hold(lock_);
    return attachmentPath_;
}

std::string CMailAlertJob::CameraName() const {
    std::lock_guard<std::mutex> hold(lock_);
    return cameraName_;
}

bool CMailAlertJob::LoadSettingsLocked(BlobReader& in) {
    std::string server, sender;
    size_t count = 0;
    if (!in.ReadString(server, kMaxText) || !in.ReadString(sender, kMaxText) ||
        !ReadEntryCount(in, kStringBytes, count))
        return false;
    std::vector<std::string> recipients(count);
    for (std::string& r : recipients)
        if (!in.ReadString(r, kMaxText)) return false;
    int time = 0;
    if (!in.ReadInt(time)) return false;
    settings_.server = std::move(server);
    settings_.sender = std::move(sender);
    for (std::string& r : recipients) settings_.recipients.push_back(std::move(r));
    time_ = time;
    return true;
}

void CMailAlertJob::SaveSettingsLocked(BlobWriter& out) const {
    out.WriteString(settings_.server);
    out.WriteString(settings_.sender);
    out.WriteInt(static_cast<int>(settings_.recipients.size()));
    for (const std::string& r : settings_.recipients) out.WriteString(r);
    // The blob keeps the time as 32 bits; it is only informative, each alarm sets its own.
    out.WriteInt(static_cast<int>(time_));
}
