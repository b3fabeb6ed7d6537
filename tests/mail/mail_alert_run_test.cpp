// The mail alert job's run: the alarm's mail with its snapshot reaches a real mail server,
// and the snapshot is gone afterwards whether the mail went out or not.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

#include "lib/alerts/mail_alert_job.h"
#include "platform/base/event.h"
#include "platform/base/systime.h"
#include "smtp_peer.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/temp_dir.h"

namespace {

// access with F_OK checks only that the path exists; it returns 0 when it does.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Sets up a job as a camera would hold it, then clones it. Only the clone gets the alarm, so the
// run shows that server, sender, both recipients, port and timeouts carry over through Clone.
std::unique_ptr<CMailAlertJob> PostedCopy(int port, const std::string& snapshot, int64_t time) {
    CMailAlertJob camerasJob;
    camerasJob.SetSettings({"127.0.0.1", "kova@site.example", {"ops@x.example", "guard@x.example"}});
    camerasJob.SetEnabled(true);
    camerasJob.SetSmtpPort(port);
    camerasJob.SetTimeouts({2000, 2000});
    auto copy = camerasJob.Clone();
    copy->SetAlarm(time, snapshot, "CH3");
    return copy;
}

TEST(MailAlertRun, MailsTheSnapshotAndRemovesIt) {
    // With the zone set to UTC, MakeLocalTime and the text part's date agree on 09:05:03 on any
    // host. The zone is reset right after Run.
    setenv("TZ", "UTC0", 1);
    tzset();
    mail_test::SmtpPeer peer;
    kova_test::TempDir dir;
    const std::string snapshot = dir.file("alarmQ81xZz.jpg");
    std::string jpeg(12000, '\0');
    // 12000 bytes of (i × 7 + 3) mod 256, which are not text. This lets the attachment be compared
    // byte for byte.
    for (size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<char>(i * 7 + 3);
    ASSERT_TRUE(kova_test::WriteWholeFile(snapshot, jpeg));

    // The second argument is the initial set state, as the cases at 547 use it. Here the stop
    // event starts unset.
    plat::Event stop(true, false);
    EXPECT_EQ(PostedCopy(peer.port(), snapshot, plat::MakeLocalTime(2004, 3, 7, 9, 5, 3))->Run(stop), 1);
    unsetenv("TZ");
    tzset();

    EXPECT_FALSE(Exists(snapshot));
    ASSERT_EQ(peer.Mails().size(), 1u);
    // The envelope lists the sender, then each recipient, one per line.
    EXPECT_EQ(peer.Envelopes()[0], "kova@site.example\nops@x.example\nguard@x.example\n");
    const mail_test::ParsedMail mail = mail_test::ParseMail(peer.Mails()[0]);
    EXPECT_EQ(mail.fields.at("from"), "kova@site.example");
    EXPECT_EQ(mail.fields.at("to"), "ops@x.example, guard@x.example") << "both in one To line";
    EXPECT_EQ(mail.fields.at("subject"), "Camera Alert - CH3");
    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_EQ(mail.parts[0].bytes, "2004/03/07  09:05:03 - CH3");
    EXPECT_EQ(mail.parts[1].type, "application/octet-stream");
    EXPECT_EQ(mail.parts[1].fileName, "alarmQ81xZz.jpg");
    EXPECT_TRUE(mail.parts[1].bytes == jpeg);
}

TEST(MailAlertRun, TheSnapshotGoesAlsoWhenTheMailCannotBeSent) {
    kova_test::TempDir dir;
    kova_test::StalledListener downHost;
    // Answers every connection with a 554 greeting and nothing else.
    kova_test::LoopbackListener refusing([](int fd) { kova_test::WriteText(fd, "554 not today\r\n"); });
    struct Case {
        const char* name;
        int port;
        bool stopFirst;
    };
    // Port 1 is the case with no listener at all, so the connection itself fails.
    const Case cases[] = {
        {"server refuses", refusing.port(), false},
        {"server down, stop event set", downHost.port(), true},
        {"nothing listening", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string snapshot = dir.file("alarm1.jpg");
        ASSERT_TRUE(kova_test::WriteWholeFile(snapshot, "JPEG"));
        plat::Event stop(true, c.stopFirst);
        auto job = PostedCopy(c.port, snapshot, 0);
        // When the stop event is set first, the 60 s timeouts leave only that event to end the
        // wait on the stalled host. The other cases use 2 s.
        job->SetTimeouts({60000, 60000});  // only the stop event or the peer can end the wait
        if (!c.stopFirst) job->SetTimeouts({2000, 2000});
        // Run returns 1 even when the mail failed, and the snapshot must still be gone.
        EXPECT_EQ(job->Run(stop), 1);
        EXPECT_FALSE(Exists(snapshot));
    }
}

}  // namespace
