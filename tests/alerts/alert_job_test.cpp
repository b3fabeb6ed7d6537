// What the four alert jobs keep besides their blobs: settings checks, what a clone carries,
// and clones taken while the job changes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lib/alerts/alarm_notify_job.h"
#include "lib/alerts/alert_job_queue.h"
#include "lib/alerts/mail_alert_job.h"
#include "lib/alerts/pager_alert_job.h"
#include "lib/alerts/voice_dial_alarm.h"
#include "tests/support/blob_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kova_test::SaveAll;

// Each refused call must leave the settings set just before it in place, as the reads after each
// group check.
TEST(AlertJobSettings, OutOfRangeSettingsAreRefusedAndChangeNothing) {
    const std::string longText(256, 'x');
    CAlarmNotifyJob notice;
    ASSERT_TRUE(notice.SetSettings({{{"keep", 6}}}));
    const std::vector<AlarmNotifySettings> badNotices = {
        {{{"h", 7}}},
        {{{longText, 1}}},
        {std::vector<NoticeHost>(CAlertJob::kMaxEntries + 1, NoticeHost{"h", 1})},
    };
    for (const auto& s : badNotices) EXPECT_FALSE(notice.SetSettings(s));
    EXPECT_EQ(notice.GetSettings().hosts, (std::vector<NoticeHost>{{"keep", 6}}));

    CMailAlertJob mail;
    ASSERT_TRUE(mail.SetSettings({"smtp", "me@x", {"you@x"}}));
    EXPECT_FALSE(mail.SetSettings({longText, "me@x", {}}));
    EXPECT_FALSE(mail.SetSettings({"smtp", longText, {}}));
    EXPECT_FALSE(mail.SetSettings({"smtp", "me@x", {longText}}));
    EXPECT_FALSE(mail.SetSettings({"smtp", "me@x", std::vector<std::string>(CAlertJob::kMaxEntries + 1, "a")}));
    EXPECT_EQ(mail.GetSettings().recipients, std::vector<std::string>{"you@x"});

    CPagerAlertJob pager;
    ASSERT_TRUE(pager.SetSettings({"modem", {{"1234", "77", "9"}}}));
    EXPECT_FALSE(pager.SetSettings({longText, {}}));
    EXPECT_FALSE(pager.SetSettings({"modem", {{"1", "2", longText}}}));
    EXPECT_EQ(pager.GetSettings().entries, (std::vector<PagerEntry>{{"1234", "77", "9"}}));

    CVoiceDialAlarm voice;
    ASSERT_TRUE(voice.SetSettings({"modem", {{"555", "/a.wav"}}}));
    EXPECT_FALSE(voice.SetSettings({"modem", {{longText, "/a.wav"}}}));
    EXPECT_FALSE(voice.SetSettings({"modem", std::vector<VoiceEntry>(CAlertJob::kMaxEntries + 1)}));
    // Only the modem name is read back for voice, so its entries are not compared here.
    EXPECT_EQ(voice.GetSettings().modem, "modem");
}

// Stop disables both jobs; mail loses only its recipients, while the pager loses its modem name
// and its entries.
TEST(AlertJobSettings, StopKeepsTheMailServerAndSenderButEmptiesTheModemJobs) {
    CMailAlertJob mail;
    mail.SetSettings({"smtp", "me@x", {"you@x"}});
    mail.SetEnabled(true);
    mail.Stop();
    EXPECT_FALSE(mail.IsEnabled());
    const MailAlertSettings m = mail.GetSettings();
    EXPECT_EQ(m.server, "smtp");
    EXPECT_EQ(m.sender, "me@x");
    EXPECT_TRUE(m.recipients.empty());

    CPagerAlertJob pager;
    pager.SetSettings({"modem", {{"1", "2", "3"}}});
    pager.SetEnabled(true);
    pager.Stop();
    EXPECT_FALSE(pager.IsEnabled());
    EXPECT_EQ(pager.GetSettings().modem, "");
    EXPECT_TRUE(pager.GetSettings().entries.empty());
}

TEST(AlarmNotifyJob, CopyCarriesTheCameraNameOfItsAlarm) {
    std::string name = "CH3";
    // The name function is called when the name is asked for, so the job's name follows changes to
    // `name`.
    CAlarmNotifyJob job([&name] { return name; });
    job.SetSettings({{{"desk", 1}}});
    job.SetEnabled(true);
    EXPECT_EQ(job.CameraName(), "CH3");

    // The clone holds the name as it was when cloned: after `name` becomes "Gate", the job reports
    // "Gate" but the copy still "CH3".
    auto copy = job.Clone();
    name = "Gate";
    EXPECT_EQ(job.CameraName(), "Gate");
    EXPECT_EQ(copy->CameraName(), "CH3");
    EXPECT_EQ(copy->GetSettings().hosts, job.GetSettings().hosts);
    // A copy of a copy keeps it too.
    EXPECT_EQ(copy->Clone()->CameraName(), "CH3");
}

TEST(MailAlertJob, CopyLeavesTheAlarmFieldsToThePoster) {
    CMailAlertJob job;
    job.SetSettings({"smtp", "me@x", {"a@x", "b@x"}});
    job.SetAlarm(1078646703, "/tmp/alarm1.jpg", "CH1");
    job.SetEnabled(true);

    // The copy keeps the flag, the time and the recipients, but its snapshot path and camera name
    // are empty.
    auto copy = job.Clone();
    EXPECT_TRUE(copy->IsEnabled());
    EXPECT_EQ(copy->Time(), 1078646703);
    EXPECT_EQ(copy->AttachmentPath(), "");
    EXPECT_EQ(copy->CameraName(), "");
    EXPECT_EQ(copy->GetSettings().recipients, (std::vector<std::string>{"a@x", "b@x"}));

    // Setting the copy's alarm changes only the copy; the original keeps 1078646703.
    copy->SetAlarm(1078646800, "/tmp/alarm2.jpg", "CH3");
    EXPECT_EQ(copy->CameraName(), "CH3");
    EXPECT_EQ(job.Time(), 1078646703);
}

// Run deletes the file at the job's snapshot path and leaves a neighbour in the same folder alone.
TEST(MailAlertJob, RunRemovesTheSnapshot) {
    kova_test::TempDir dir;
    const std::string path = dir.file("alarm1.jpg");
    ASSERT_TRUE(kova_test::WriteWholeFile(path, "jpeg"));
    const std::string other = dir.file("other.jpg");
    ASSERT_TRUE(kova_test::WriteWholeFile(other, "jpeg"));

    CMailAlertJob job;
    job.SetAlarm(0, path, "CH1");
    plat::Event stop;
    EXPECT_EQ(job.Run(stop), 1);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(access(other.c_str(), F_OK), 0);

    // With no alarm set, Run still returns 1.
    CMailAlertJob noSnapshot;  // nothing to remove
    EXPECT_EQ(noSnapshot.Run(stop), 1);
}

// A job destroyed without running still deletes its snapshot, whether it goes out of scope
// directly or is freed by a queue that was never started.
TEST(MailAlertJob, CopyDroppedUnrunRemovesTheSnapshot) {
    kova_test::TempDir dir;
    const std::string single = dir.file("alarm1.jpg"), queued = dir.file("alarm2.jpg");
    ASSERT_TRUE(kova_test::WriteWholeFile(single, "jpeg"));
    ASSERT_TRUE(kova_test::WriteWholeFile(queued, "jpeg"));
    {
        CMailAlertJob job;
        job.SetAlarm(0, single, "CH1");
    }
    EXPECT_NE(access(single.c_str(), F_OK), 0);
    {
        CAlertJobQueue queue;  // never started: its jobs are freed unrun
        auto job = std::make_unique<CMailAlertJob>();
        job->SetAlarm(0, queued, "CH2");
        queue.Post(std::move(job));
    }
    EXPECT_NE(access(queued.c_str(), F_OK), 0);
}

// Process(0) returns 1 for every kind.
TEST(AlertJobSettings, ProcessSlotRunsTheJob) {
    CPagerAlertJob pager;
    CVoiceDialAlarm voice;
    CAlarmNotifyJob notice;
    CMailAlertJob mail;
    for (CAlertJob* job : std::vector<CAlertJob*>{&pager, &voice, &notice, &mail}) EXPECT_EQ(job->Process(0), 1);
}

// A camera clones its job on its alarm thread while a remote setting reloads it (Stop, then
// Load): every copy must be one whole state, never a mixture.
TEST(AlertJobConcurrency, CopiesTakenWhileTheJobIsReloaded) {
    CPagerAlertJob a, b;
    a.SetSettings({"modem A", {{"111", "1", "11"}, {"112", "2", "12"}}});
    a.SetEnabled(true);
    b.SetSettings({"modem B", {{"221", "3", "13"}}});
    b.SetEnabled(true);
    // `disabled` is the 4-zero-byte blob a copy sees between the reloader's Stop and its Load.
    const Bytes blobA = SaveAll(a), blobB = SaveAll(b), disabled(4, 0);

    CPagerAlertJob live;
    live.Load(blobA.data(), blobA.size());
    std::atomic<bool> done{false};
    std::thread reloader([&] {
        for (int i = 0; i < 2000; ++i) {
            const Bytes& blob = i % 2 ? blobA : blobB;
            // Stop then Load, as a remote setting reloads a job; each pass switches between the
            // two blobs.
            live.Stop();
            live.Load(blob.data(), blob.size());
        }
        done = true;
    });
    int copies = 0;
    // Copying goes on until the reloader is done and at least 100 copies are taken, so some are
    // checked even if reloading ends quickly.
    while (!done || copies < 100) {
        const Bytes seen = SaveAll(*live.Clone());
        // A copy that mixed the two states, such as modem A with B's single entry, would match
        // none of the three blobs.
        ASSERT_TRUE(seen == blobA || seen == blobB || seen == disabled);
        ++copies;
    }
    reloader.join();
}

}  // namespace
