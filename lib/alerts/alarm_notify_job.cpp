/*
 * Sends alarm notices. Run takes one snapshot of the settings and the camera name, then walks the
 * hosts in order; each host gets SendNotice tries up to its clamped attempt count, and the tries
 * stop at the first success. Clone makes a standalone copy for the queue. The Locked load and save
 * read and write the host list that follows the enabled flag CAlertJob handles.
 */
#include "lib/alerts/alarm_notify_job.h"

#include <algorithm>
#include <utility>

#include "lib/alerts/alarm_notice_record.h"
#include "platform/base/event.h"
#include "platform/base/ports.h"
#include "platform/base/systime.h"

// The text and attempt limits match what LoadSettingsLocked accepts; the host-count cap is checked
// only here, since loading bounds the count by the bytes present.
bool AlarmNotifySettings::Valid() const {
    if (hosts.size() > CAlertJob::kMaxEntries) return false;
    for (const NoticeHost& h : hosts)
        if (h.host.size() > CAlertJob::kMaxText || h.attempts > CAlarmNotifyJob::kMaxAttempts) return false;
    return true;
}

CAlarmNotifyJob::CAlarmNotifyJob(NameSource cameraName) : nameSource_(std::move(cameraName)) {}

CAlarmNotifyJob::~CAlarmNotifyJob() = default;

int CAlarmNotifyJob::Run(plat::Event& stop) {
    // A copy taken under the lock, so the settings may change while slow connections run.
    const AlarmNotifySettings settings = GetSettings();
    const std::string name = CameraName();
    // Port 0 selects the notice port as plat::PortNumber maps it.
    const int port = port_ != 0 ? port_ : plat::PortNumber(kNoticePort);
    for (const NoticeHost& host : settings.hosts) {
        // A value from an older file or a remote setting may lie outside the dialog's range.
        const uint32_t tries = std::clamp<uint32_t>(host.attempts, 1, kMaxAttempts);
        for (uint32_t t = 0; t < tries; ++t) {
            // The check comes before every try, so a stop skips the remaining hosts too; Run still
            // returns 1.
            if (stop.IsSet()) return 1;
            if (SendNotice(host.host, port, name, stop)) break;
        }
    }
    return 1;
}

bool CAlarmNotifyJob::SendNotice(const std::string& host, int port, const std::string& name, plat::Event& stop) const {
    plat::BlockingSocket socket(&stop);
    if (socket.Connect(host, port, timeouts_.connectMs) != plat::BlockingSocket::Result::Ok) return false;
    // The time of the connection to this host, as the receivers show it.
    const AlarmNoticeRecord::Bytes record = AlarmNoticeRecord::Build(plat::LocalSystemTime(plat::Now()), name);
    return socket.SendAll(record.data(), record.size(), timeouts_.replyMs) == plat::BlockingSocket::Result::Ok;
}

std::unique_ptr<CAlarmNotifyJob> CAlarmNotifyJob::Clone() const {
    // The copy has no name source, so its CameraName returns fixedName_.
    auto copy = std::make_unique<CAlarmNotifyJob>();
    copy->fixedName_ = CameraName();
    copy->port_ = port_;
    copy->timeouts_ = timeouts_;
    std::lock_guard<std::mutex> hold(lock_);
    copy->enabled_ = enabled_;
    copy->settings_ = settings_;
    return copy;
}

std::string CAlarmNotifyJob::CameraName() const {
    return nameSource_ ? nameSource_() : fixedName_;
}

bool CAlarmNotifyJob::LoadSettingsLocked(BlobReader& in) {
    size_t count = 0;
    // Each entry is at least a 4-byte string length plus a 4-byte attempts value, so 40 bytes left
    // allow at most 5 entries.
    if (!ReadEntryCount(in, kStringBytes + 4, count)) return false;
    // Entries are read into a temporary list and appended only after all of them read well, so a
    // blob that fails halfway leaves settings_ unchanged.
    std::vector<NoticeHost> read(count);
    for (NoticeHost& h : read) {
        int attempts = 0;
        if (!in.ReadString(h.host, kMaxText) || !in.ReadIntClamped(attempts, 0, kMaxAttempts)) return false;
        h.attempts = static_cast<uint32_t>(attempts);
    }
    for (NoticeHost& h : read) settings_.hosts.push_back(std::move(h));
    return true;
}

void CAlarmNotifyJob::SaveSettingsLocked(BlobWriter& out) const {
    // The count comes first, then each host and its attempts, in the order LoadSettingsLocked
    // reads them.
    out.WriteInt(static_cast<int>(settings_.hosts.size()));
    for (const NoticeHost& h : settings_.hosts) {
        out.WriteString(h.host);
        out.WriteInt(static_cast<int>(h.attempts));
    }
}
