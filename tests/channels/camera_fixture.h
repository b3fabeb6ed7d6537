#pragma once
// What the camera tests share: a pinned zone and clocks the test moves, a camera whose alarm
// jobs are recorded instead of queued, and a camera with every setting changed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/base/event.h"
#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "server/channels/camera.h"
#include "lib/alerts/alert_job_queue.h"

namespace camera_test {

// Guards a wait that should end soon against a hang; never a measurement.
constexpr uint32_t kHangGuardMs = 60000;

// Ticks and wall clock of the process while a test runs; wall time follows the tick.
struct TestClock {
    // Ticks start far from 0 so that "now - interval" never needs the wrap.
    static constexpr uint32_t kStartTick = 5000000;
    static inline std::atomic<uint32_t> tick{kStartTick};
    static inline int64_t startSeconds = 0;  // wall time at kStartTick
    static plat::WallTime Wall() {
        const uint32_t t = tick.load() - kStartTick;
        return plat::WallTime{startSeconds + t / 1000, static_cast<int>(t % 1000)};
    }
};

class CameraTestBase : public ::testing::Test {
protected:
    static constexpr uint32_t kStartTick = TestClock::kStartTick;

    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        TestClock::tick = kStartTick;
        TestClock::startSeconds = plat::MakeLocalTime(2024, 5, 6, 12, 0, 0);  // a Monday
        plat::SetTickSourceForTest([] { return static_cast<plat::Tick>(TestClock::tick.load()); });
        plat::SetClockForTest([] { return TestClock::Wall(); });
    }
    void TearDown() override {
        plat::SetTickSourceForTest(nullptr);
        plat::SetClockForTest(nullptr);
    }
    static void SetTick(uint32_t t) { TestClock::tick = t; }
};

// The jobs an alarm posts, by kind, in posting order; mail copies are kept for a look.
class RecordingCamera : public CCamera {
public:
    using CCamera::CCamera;

    std::vector<std::string> Posted() {
        std::lock_guard<std::mutex> hold(lock_);
        return posted_;
    }
    std::vector<std::unique_ptr<CMailAlertJob>> TakeMail() {
        std::lock_guard<std::mutex> hold(lock_);
        return std::move(mail_);
    }
    plat::Event& PostedEvent() { return postedEvent_; }

protected:
    void PostJob(std::unique_ptr<CAlertJob> job) override {
        std::lock_guard<std::mutex> hold(lock_);
        const CAlertJob& j = *job;
        if (typeid(j) == typeid(CPagerAlertJob)) posted_.push_back("pager");
        else if (typeid(j) == typeid(CVoiceDialAlarm)) posted_.push_back("voice");
        else if (typeid(j) == typeid(CAlarmNotifyJob)) posted_.push_back("notice");
        else if (typeid(j) == typeid(CMailAlertJob)) {
            posted_.push_back("mail");
            mail_.emplace_back(static_cast<CMailAlertJob*>(job.release()));
        } else posted_.push_back("other");
        postedEvent_.Set();
    }

private:
    std::mutex lock_;
    std::vector<std::string> posted_;
    std::vector<std::unique_ptr<CMailAlertJob>> mail_;
    plat::Event postedEvent_;
};

// A frame the motion detectors take for the capture layer's test pattern, which fires them
// at once (blue 192, green 0, red 0 everywhere).
inline std::vector<uint8_t> MotionFrame() {
    std::vector<uint8_t> f(CCamera::kFrameBytes);
    for (size_t i = 0; i < f.size(); i += 3) {
        f[i] = 192;
        f[i + 1] = 0;
        f[i + 2] = 0;
    }
    return f;
}

// One region of all 400 cells and an OR rule over it.
inline void WatchWholePicture(CMotionRuleSet& m) {
    std::vector<MotionCell> cells;
    for (int r = 0; r < CMotionRuleSet::kGridSize; ++r)
        for (int c = 0; c < CMotionRuleSet::kGridSize; ++c) cells.push_back({c, r});
    MotionRegion* region = m.AddRegion(0, 20, cells);
    ASSERT_NE(region, nullptr);
    m.AddRule(MotionRule::kOr, {region->id});
}

// Every job enabled (with no one to call, so their runs reach nothing) and the alarm
// detector watching the whole picture.
inline void ArmAllJobs(CCamera& cam) {
    cam.SetEnabled(1);
    cam.GetPagerJob().SetEnabled(true);
    cam.GetVoiceCallJob().SetEnabled(true);
    cam.GetAlarmNotifyJob().SetEnabled(true);
    cam.GetMailJob().SetEnabled(true);
    WatchWholePicture(cam.GetAlarmMotion());
}

// A camera with every setting and member changed from its defaults.
inline void SetEverything(CCamera& cam, const std::string& folder) {
    cam.SetEnabled(1);
    RecorderSettings rec;
    rec.enabled = 1;
    rec.continuous = 0;
    rec.storageMode = 1;
    rec.frameRate = 3;
    rec.keepDays = 5;
    rec.reserveMb = 7;
    rec.folders = {folder, folder + "/second"};
    ASSERT_TRUE(cam.GetRecorder().SetSettings(rec));

    PagerAlertSettings pager;
    pager.modem = "Modem A";
    pager.entries = {{"5551234", "11", "22"}, {"5559876", "33", "44"}};
    ASSERT_TRUE(cam.GetPagerJob().SetSettings(pager));
    cam.GetPagerJob().SetEnabled(true);
    VoiceDialSettings voice;
    voice.modem = "Modem B";
    voice.entries = {{"5550000", "/clips/alarm.wav"}};
    ASSERT_TRUE(cam.GetVoiceCallJob().SetSettings(voice));
    cam.GetVoiceCallJob().SetEnabled(true);
    AlarmNotifySettings notice;
    notice.hosts = {{"desk1.example", 3}, {"10.0.0.9", 0}};
    ASSERT_TRUE(cam.GetAlarmNotifyJob().SetSettings(notice));
    cam.GetAlarmNotifyJob().SetEnabled(true);
    MailAlertSettings mail;
    mail.server = "mail.example";
    mail.sender = "dvr@example";
    mail.recipients = {"a@example", "b@example"};
    ASSERT_TRUE(cam.GetMailJob().SetSettings(mail));
    cam.GetMailJob().SetEnabled(true);

    cam.GetAlarmSchedule().SetHour(0, 3, 0);
    cam.GetAlarmSchedule().SetHour(6, 23, 0);
    auto entry = std::make_unique<ScheduleEntry>();
    entry->kind = ScheduleEntry::kDayOfMonth;
    entry->value = 0;
    entry->start = TestClock::startSeconds;
    entry->end = TestClock::startSeconds;
    cam.GetAlarmSchedule().AddEntry(std::move(entry));
    cam.GetRecordSchedule().SetHour(2, 12, 0);
    WatchWholePicture(cam.GetAlarmMotion());
    ASSERT_NE(cam.GetRecordMotion().AddRegion(5, 40, {{1, 2}, {3, 4}}), nullptr);

    cam.SetAlarmBorder(0);
    ASSERT_TRUE(cam.SetAlarmInterval(7));
    ASSERT_TRUE(cam.SetName("Gate"));
    cam.SetColor(0x123456);
    cam.SetAlarmSound(1);
    ASSERT_TRUE(cam.SetSoundFile("/sounds/bell.wav"));
    cam.SetShown(1);
}

inline std::vector<uint8_t> SaveBlob(CCamera& cam) {
    std::vector<uint8_t> out(64 * 1024);
    const int n = cam.Save(out.data(), out.size());
    EXPECT_GT(n, 0);
    out.resize(static_cast<size_t>(n > 0 ? n : 0));
    return out;
}

}  // namespace camera_test
