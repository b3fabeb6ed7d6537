#include "lib/alerts/alarm_notify_job.h"

#include <utility>

bool AlarmNotifySettings::Valid() const {
    if (hosts.size() > CAlertJob::kMaxEntries) return false;
    for (const NoticeHost& h : hosts)
        if (h.host.size() > CAlertJob::kMaxText || h.attempts > CAlarmNotifyJob::kMaxAttempts) return false;
    return true;
}

CAlarmNotifyJob::CAlarmNotifyJob(NameSource cameraName) : nameSource_(std::move(cameraName)) {}

CAlarmNotifyJob::~CAlarmNotifyJob() = default;

// Sending the notices comes with the network layer; until then a run does nothing.
int CAlarmNotifyJob::Run(plat::Event&) { return 1; }

std::unique_ptr<CAlarmNotifyJob> CAlarmNotifyJob::Clone() const {
    auto copy = std::make_unique<CAlarmNotifyJob>();
    copy->fixedName_ = CameraName();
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
    if (!ReadEntryCount(in, kStringBytes + 4, count)) return false;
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
    out.WriteInt(static_cast<int>(settings_.hosts.size()));
    for (const NoticeHost& h : settings_.hosts) {
        out.WriteString(h.host);
        out.WriteInt(static_cast<int>(h.attempts));
    }
}
