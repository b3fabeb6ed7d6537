/*
 * Builds one SMTP mail per alarm and sends it. All fields sit behind lock_: Clone copies the
 * configuration, SetAlarm fills in the alarm, and Run reads both through locked getters. Run then
 * deletes the snapshot. Load and Save move the settings to and from the blob as server, sender,
 * recipient count, recipients and a 32-bit time.
 */
#include "lib/alerts/mail_alert_job.h"


#include <cstdio>
#include <ctime>
#include <utility>

#include "lib/mail/multipart_mail.h"
#include "lib/mail/smtp_connection.h"
#include "platform/base/file_handle.h"
#include "platform/base/systime.h"

bool MailAlertSettings::Valid() const {
    if (server.size() > CAlertJob::kMaxText || sender.size() > CAlertJob::kMaxText ||
        recipients.size() > CAlertJob::kMaxEntries)
        return false;
    // These are the same limits LoadSettingsLocked reads with, so valid settings survive a save
    // and load.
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
        // Swapping empties the member under the lock, so of Run and the destructor only the first
        // finds a path. The file is then removed outside the lock.
        path.swap(attachmentPath_);
    }
    if (!path.empty()) plat::RemoveFile(path);
}

std::string CMailAlertJob::Subject(const std::string& cameraName) { return "Camera Alert - " + cameraName; }

std::string CMailAlertJob::Text(int64_t time, const std::string& cameraName) {
    std::tm tm{};
    plat::LocalTm(time, tm);
    char text[64];
    // The fixed widths give 23 characters for a four-digit year, the trailing " - " included.
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d  %02d:%02d:%02d - ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text + cameraName;
}

int CMailAlertJob::Run(plat::Event& stop) {
    // The run works on its own copy, so settings changed during a long send do not reach this
    // mail.
    const MailAlertSettings settings = GetSettings();
    CMultipartMail mail;
    CSmtpConnection smtp(settings.server, smtpPort_);
    smtp.SetStopEvent(&stop);
    smtp.SetTimeouts(timeouts_);
    mail.SetSender(settings.sender);
    mail.SetSubject(Subject(CameraName()));
    mail.SetBody(Text(Time(), CameraName()));
    for (const std::string& r : settings.recipients) mail.AddRecipient(r, "", COutgoingMail::kTo);
    const std::string path = AttachmentPath();
    if (!path.empty()) mail.AddPart(path, MimePartInfo::kFile, "", 4, 1);
    // Nobody is told of a failure: the alarm itself is in the alarm log already.
    if (smtp.Connect()) {
        smtp.SendMail(mail);
        smtp.Disconnect();
    }
    // This runs whether or not the connection was made.
    RemoveAttachment();
    return 1;
}

std::unique_ptr<CMailAlertJob> CMailAlertJob::Clone() const {
    // The copy is new and unshared, so only the source's lock is taken.
    auto copy = std::make_unique<CMailAlertJob>();
    std::lock_guard<std::mutex> hold(lock_);
    copy->enabled_ = enabled_;
    copy->settings_ = settings_;
    copy->time_ = time_;
    copy->smtpPort_ = smtpPort_;
    copy->timeouts_ = timeouts_;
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
    // Everything is read into locals first, so a blob that breaks off leaves settings_ and time_
    // as they were.
    std::string server, sender;
    size_t count = 0;
    if (!in.ReadString(server, kMaxText) || !in.ReadString(sender, kMaxText) ||
        !ReadEntryCount(in, kStringBytes, count))
        return false;
    std::vector<std::string> recipients(count);
    for (std::string& r : recipients)
        if (!in.ReadString(r, kMaxText)) return false;
    // The time is stored as 32 bits and widened to 64 here.
    int time = 0;
    if (!in.ReadInt(time)) return false;
    settings_.server = std::move(server);
    settings_.sender = std::move(sender);
    // Recipients are appended while server and sender are replaced.
    for (std::string& r : recipients) settings_.recipients.push_back(std::move(r));
    time_ = time;
    return true;
}

void CMailAlertJob::SaveSettingsLocked(BlobWriter& out) const {
    out.WriteString(settings_.server);
    out.WriteString(settings_.sender);
    // The count is written as an int ahead of the texts, which is where the load reads the entry
    // count.
    out.WriteInt(static_cast<int>(settings_.recipients.size()));
    for (const std::string& r : settings_.recipients) out.WriteString(r);
    // The blob keeps the time as 32 bits; it is only informative, each alarm sets its own.
    out.WriteInt(static_cast<int>(time_));
}
