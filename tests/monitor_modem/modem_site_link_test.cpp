// The monitoring client's modem link calling a site over the telephone line program, the
// site being the server's own modem link: the login brings the cameras in turn, a refused
// login ends the call without a word, settings go both ways, a broken call can be dialled
// again, and two threads ticking at once stay apart.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lib/protocol/settings_protocol.h"
#include "line_timings.h"
#include "modem_site_link.h"
#include "phone_line_process.h"
#include "platform/base/folders.h"
#include "platform/base/little_endian.h"
#include "pty_head.h"
#include "recording_sink.h"
#include "served_site.h"

namespace {

using monitor::CModemRemoteLink;


// The client with its timer thread ticking the link.
class SiteClient {
public:
    SiteClient() {
        link.SetFrameSink(&sink);
        timer_ = std::thread([this] {
            while (!stop_) {
                link.Tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~SiteClient() {
        stop_ = true;
        timer_.join();
    }
    int Dial(const std::string& user, const std::string& password) {
        return link.DialSite("Line B", "100", user, password, "");
    }

    CModemRemoteLink link{LineTimings()};
    kova_test::RecordingSink sink;

private:
    std::atomic<bool> stop_{false};
    std::thread timer_;
};

class ModemSiteLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(line.ok()) << line.ModemList();
        ASSERT_TRUE(site.opened);
    }
    // Waits until the sink holds `count` events.
    bool WaitForEvents(SiteClient& c, size_t count) {
        return WaitUntil([&] { return c.sink.Count() >= count; }, 30000);
    }

    kova_test::TempDir dir;
    std::string tracePath = dir.file("line.trace");
    kova_test::PhoneLineProcess line{PHONE_LINE_PROGRAM, FastLineArgs({"--trace", tracePath})};
    kova_test::ServedSite site;
};

TEST_F(ModemSiteLinkTest, ADialBringsTheCamerasInTurn) {
    SiteClient client;
    ASSERT_EQ(client.Dial("viewer", "see"), 1);
    EXPECT_EQ(client.Dial("viewer", "see"), 0) << "a dial is under way";
    ASSERT_TRUE(WaitForEvents(client, 3));
    const auto events = client.sink.Events();
    // Camera 1 is disabled; after the last camera the first comes again.
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"frame 0 GATE", "none 1", "frame 0 GATE"}));
    const std::vector<uint8_t> picture = client.sink.LastPicture();
    EXPECT_NE(std::count(picture.begin(), picture.end(), 0), static_cast<long>(picture.size())) << "a decoded picture";
    EXPECT_EQ(client.link.DialSite("Line B", "100", "viewer", "see", ""), 0) << "the line carries a call";
    EXPECT_FALSE(client.link.IsLoginRefused());
    EXPECT_EQ(client.link.DamagedReplies(), 0);

    // The user cancels and dials at once: the new call follows the hang-up.
    client.link.Close();
    ASSERT_EQ(client.Dial("viewer", "see"), 1);
    ASSERT_TRUE(WaitUntil([&] { return site.link.Line().AnswersSent() == 2 && site.link.IsConnected(); }))
        << kova_test::ReadWholeFile(tracePath);
    const size_t before = client.sink.Count();
    ASSERT_TRUE(WaitForEvents(client, before + 1));
}

TEST_F(ModemSiteLinkTest, ARefusedLoginEndsTheCallAndTheNextCallIsAnswered) {
    SiteClient client;
    ASSERT_EQ(client.Dial("viewer", "wrong"), 1);
    ASSERT_TRUE(WaitUntil([&] { return client.link.IsLoginRefused(); }, 30000));
    client.link.WaitForLine();
    EXPECT_FALSE(client.link.Line().IsOpen()) << "the client closed its line";
    ASSERT_TRUE(WaitUntil([&] { return !site.link.IsConnected(); }));
    EXPECT_EQ(client.sink.Count(), 0u);

    ASSERT_EQ(client.Dial("viewer", "see"), 1);
    ASSERT_TRUE(WaitForEvents(client, 1));
    EXPECT_EQ(client.sink.Events()[0], "frame 0 GATE");
    EXPECT_FALSE(client.link.IsLoginRefused());
    EXPECT_EQ(site.link.Line().AnswersSent(), 2);
}

TEST_F(ModemSiteLinkTest, CarrierLossMidCallIsSeenAndTheClientDialsAgain) {
    SiteClient client;
    ASSERT_EQ(client.Dial("viewer", "see"), 1);
    ASSERT_TRUE(WaitForEvents(client, 1));
    line.Fault();
    ASSERT_TRUE(WaitUntil([&] { return !client.link.IsConnected() && !site.link.IsConnected(); }));
    client.link.WaitForLine();
    const size_t before = client.sink.Count();
    ASSERT_EQ(client.Dial("viewer", "see"), 1);
    ASSERT_TRUE(WaitForEvents(client, before + 2));
    EXPECT_EQ(site.link.Line().AnswersSent(), 2);
}

// A settings get while only the settings wait's polling drives the link, then a set that the
// site loads into its camera.
TEST_F(ModemSiteLinkTest, SettingsGoThereAndBack) {
    CModemRemoteLink link{LineTimings()};
    ASSERT_EQ(link.DialSite("Line B", "100", "admin", "set", ""), 1);
    ASSERT_TRUE(WaitUntil([&] { return link.IsConnected(); }));
    ASSERT_NE(link.RequestSiteSettings(0), 0);
    ASSERT_TRUE(WaitUntil([&] {
        link.PollForReply();
        return link.HasSettingsReply();
    }, 30000));
    const size_t length = link.GetSettingsReplyLength();
    std::vector<uint8_t> reply(length);
    ASSERT_EQ(link.CopySettingsReply(reply.data(), reply.size()), 1);
    EXPECT_EQ(link.GetSettingsReplyLength(), 0u);
    EXPECT_EQ(link.CopySettingsReply(reply.data(), reply.size()), 0);
    EXPECT_EQ(plat::LoadLe32(reply.data() + 252), 0u);
    std::vector<uint8_t> blob(100000);
    blob.resize(static_cast<size_t>(site.bank.GetCamera(0)->Save(blob.data(), blob.size())));
    ASSERT_GE(reply.size(), 263 + blob.size());
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), reply.begin() + 260));

    // The client's own copy of the camera, renamed, goes back: the site's camera takes it.
    CChannelBank local{nullptr};
    local.EnableChannel(0, 1);
    ASSERT_GT(local.GetCamera(0)->Load(blob.data(), blob.size()), 0);
    local.GetCamera(0)->SetName("YARD");
    std::vector<uint8_t> renamed(100000);
    renamed.resize(static_cast<size_t>(local.GetCamera(0)->Save(renamed.data(), renamed.size())));
    ASSERT_NE(link.SendSiteSettings(0, renamed.data(), renamed.size()), 0);
    EXPECT_TRUE(WaitUntil([&] { return site.bank.GetCamera(0)->GetName() == "YARD"; }, 30000))
        << kova_test::ReadWholeFile(plat::JoinPath(plat::DataFolder(), CModemRemoteLink::kLogFile));
}

// The timer thread and the settings wait tick at the same moment, while the user asks for
// settings: the ticks take turns, every reply is taken once, and the sink never sees two
// threads. Run under ThreadSanitizer too.
TEST_F(ModemSiteLinkTest, ConcurrencyOfTwoTicksAndTheSettingsRequests) {
    SiteClient client;  // its timer thread ticks
    ASSERT_EQ(client.Dial("admin", "set"), 1);
    ASSERT_TRUE(WaitUntil([&] { return client.link.IsConnected(); }));
    std::atomic<bool> stop{false};
    std::thread waitDialog([&] {
        while (!stop) client.link.PollForReply();
    });
    int replies = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_NE(client.link.RequestSiteSettings(0), 0);
        ASSERT_TRUE(WaitUntil([&] { return client.link.HasSettingsReply(); }, 30000)) << round;
        std::vector<uint8_t> reply(settings_protocol::kBufferBytes);
        replies += client.link.CopySettingsReply(reply.data(), reply.size());
    }
    ASSERT_TRUE(WaitForEvents(client, 4));
    stop = true;
    waitDialog.join();
    EXPECT_EQ(replies, 3);
    EXPECT_FALSE(client.sink.Overlapped());
    EXPECT_EQ(client.link.DamagedReplies(), 0);
}

// The caller (the user-interface thread) never waits for the modem: a modem that does not
// answer its set-up leaves DialSite returning at once, the connection dialog waiting, and a
// line in the log; a modem the list does not have is refused at once.
TEST(ModemSiteDialTest, DialSiteLeavesTheModemToTheWorker) {
    kova_test::TempDir dir;
    kova_test::PtyHead silent;
    ASSERT_TRUE(silent.ok());
    const std::string list = dir.file("modems.conf");
    ASSERT_TRUE(kova_test::WriteWholeFile(list, "Silent = " + silent.path() + " data nosignals\n"));
    setenv("KOVA_MODEM_LIST", list.c_str(), 1);
    CModemRemoteLink link{LineTimings()};
    EXPECT_EQ(link.DialSite("Nobody", "100", "viewer", "see", ""), 0);
    EXPECT_EQ(link.DialSite("Silent", "100", "viewer", "see", ""), 1);
    EXPECT_FALSE(link.IsConnected());
    link.WaitForLine();
    EXPECT_FALSE(link.IsConnected());
    const std::string log = kova_test::ReadWholeFile(plat::JoinPath(plat::DataFolder(), CModemRemoteLink::kLogFile));
    EXPECT_NE(log.find("Modem Silent cannot be opened"), std::string::npos) << log;
    unsetenv("KOVA_MODEM_LIST");
}

}  // namespace
