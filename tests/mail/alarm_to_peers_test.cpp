// A camera's alarm, through the running job queue, reaches real peers: the notice a loopback
// receiver, the mail with the camera's picture a mail server (aiosmtpd); the snapshot is gone
// afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "../channels/camera_fixture.h"
#include "lib/alerts/alarm_notice_record.h"
#include "lib/alerts/alert_job_queue.h"
#include "server/channels/camera.h"
#include "smtp_peer.h"
#include "tests/support/loopback_listener.h"

namespace {

// Empty fixture; the tests use the base's camera setup, along with SetTick and kStartTick.
class AlarmToPeers : public camera_test::CameraTestBase {};

TEST_F(AlarmToPeers, NoticeAndMailWithTheSnapshotArrive) {
    // The listener hands each accepted connection to this callback. The test thread reads notices
    // afterwards, so every access holds this mutex.
    std::mutex lock;
    std::vector<std::string> notices;
    kova_test::LoopbackListener receiver([&](int fd) {
        const std::string bytes = kova_test::ReadToEnd(fd, 5000);
        std::lock_guard<std::mutex> hold(lock);
        notices.push_back(bytes);
    });
    mail_test::SmtpPeer mailServer;

    CAlertJobQueue queue;
    ASSERT_EQ(queue.Start(), 1);
    {
        CCamera camera(0);
        camera.SetEnabled(1);
        camera_test::WatchWholePicture(camera.GetAlarmMotion());
        CAlarmNotifyJob& notice = camera.GetAlarmNotifyJob();
        // A single notice target at 127.0.0.1. The next line replaces its port with the
        // receiver's, so the notice reaches this test's listener.
        ASSERT_TRUE(notice.SetSettings({{{"127.0.0.1", 2}}}));
        notice.SetPort(receiver.port());
        notice.SetEnabled(true);
        CMailAlertJob& mail = camera.GetMailJob();
        ASSERT_TRUE(mail.SetSettings({"localhost", "kova@site.example", {"ops@x.example"}}));
        mail.SetSmtpPort(mailServer.port());
        mail.SetEnabled(true);
        // The camera posts its alarm jobs to this queue. The queue is detached again before the
        // camera leaves scope at the end of the block.
        camera.SetJobQueue(&queue);

        // One motion frame, then the tick moved 1000 past the start. Evaluating at that tick is
        // what raises the alarm and posts both jobs.
        camera.StoreFrame(camera_test::MotionFrame().data());
        SetTick(kStartTick + 1000);
        camera.EvaluateAlarm(static_cast<int>(kStartTick + 1000));
        camera.SetJobQueue(nullptr);
    }
    // Waits at most 1000 × 20 ms = 20 s for the mail. The queue is stopped only after that wait.
    for (int i = 0; i < 1000 && mailServer.Mails().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.Stop();

    {
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(notices.size(), 1u);
        ASSERT_EQ(notices[0].size(), AlarmNoticeRecord::kSize);
        // Twelve bytes from offset 16 of the fixed-size record hold the channel text together with
        // its terminating NUL.
        EXPECT_EQ(notices[0].substr(16, 12), std::string("Alarm : CH1\0", 12));
    }
    ASSERT_EQ(mailServer.Mails().size(), 1u);
    const mail_test::ParsedMail parsed = mail_test::ParseMail(mailServer.Mails()[0]);
    EXPECT_EQ(parsed.fields.at("subject"), "Camera Alert - CH1");
    ASSERT_EQ(parsed.parts.size(), 2u);
    EXPECT_EQ(parsed.parts[0].bytes, "2024/05/06  12:00:01 - CH1");
    EXPECT_EQ(parsed.parts[1].fileName.substr(0, 5), "alarm");
    EXPECT_EQ(parsed.parts[1].bytes.substr(0, 2), "\xFF\xD8") << "a JPEG picture";
    // The snapshot folder sits under TMPDIR and is named per effective user id. It must be empty
    // once the mail job has run.
    const std::string folder = std::string(std::getenv("TMPDIR")) + "/kova-alarm-" + std::to_string(geteuid());
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "the snapshot was removed";
}

}  // namespace
