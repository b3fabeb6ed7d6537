#pragma once
// The alarm notice job: tells operators elsewhere on the network that a camera alarmed, one
// notice to each listed host in list order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/alerts/alert_job.h"
#include "platform/net/blocking_socket.h"

struct NoticeHost {
    std::string host;       // host name or dotted address, at most 255 bytes
    uint32_t attempts = 0;  // connection tries, 0-6 (0 and 1 both mean one try)

    bool operator==(const NoticeHost&) const = default;
};

struct AlarmNotifySettings {
    std::vector<NoticeHost> hosts;  // in sending order

    // Texts fit, attempts within 0-6, no more than CAlertJob::kMaxEntries hosts.
    bool Valid() const;
};

class CAlarmNotifyJob : public CSettingsAlertJob<AlarmNotifySettings> {
public:
    static constexpr uint32_t kMaxAttempts = 6;
    // The notice receivers' port (shifted by KOVA_PORT_OFFSET like the servers' ports).
    static constexpr int kNoticePort = 914;

    // `cameraName` gives the owning camera's name now; the notices carry it.
    using NameSource = std::function<std::string()>;
    explicit CAlarmNotifyJob(NameSource cameraName = {});
    ~CAlarmNotifyJob() override;

    // For each host in list order, up to max(1, attempts) tries to connect and send the
    // 144-byte notice; a failed connection or send spends the try. Each try is bounded by the
    // time-outs, and the stop event ends the run between and during tries. Returns 1.
    int Run(plat::Event& stop) override;

    // Where and how long the notices go; copies keep them. Port 0: the notice port.
    void SetPort(int port) { port_ = port; }
    void SetTimeouts(const plat::SocketTimeouts& timeouts) { timeouts_ = timeouts; }

    // Enabled flag and a deep copy of the hosts. The copy carries the camera's name as it
    // is now instead of a way back to the camera, so a copy waiting in the queue never
    // reaches into a camera that may have gone.
    std::unique_ptr<CAlarmNotifyJob> Clone() const;

    // The name the notices carry.
    std::string CameraName() const;

protected:
    bool LoadSettingsLocked(BlobReader& in) override;
    void SaveSettingsLocked(BlobWriter& out) const override;
    void ClearLocked() override { settings_.hosts.clear(); }

private:
    // One try: connect, send the whole record, close. False when the try is spent.
    bool SendNotice(const std::string& host, int port, const std::string& name, plat::Event& stop) const;

    NameSource nameSource_;
    std::string fixedName_;  // a copy's camera name
    int port_ = 0;
    plat::SocketTimeouts timeouts_;
};
