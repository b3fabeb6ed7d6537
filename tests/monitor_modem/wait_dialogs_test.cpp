// The monitoring client's wait dialogs on screen: the connection dialog ends with OK when a
// modem call comes up, reports a refusal that comes while it is open, and otherwise stays
// until the user clicks Cancel; the settings dialog runs the modem link's tick and ends when
// the reply is in.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <atomic>

#include "connect_wait_dlg.h"
#include "line_timings.h"
#include "modem_site_link.h"
#include "phone_line_process.h"
#include "platform/base/little_endian.h"
#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/zelt_remote.h"
#include "served_site.h"
#include "server/channels/channel_count.h"
#include "settings_wait_dlg.h"
#include "ui_support.h"

namespace {

using monitor::CModemRemoteLink;

// A connection whose state the test sets, counting how often the dialog looked.
class FakeConnection : public monitor::ConnectionWatch {
public:
    bool IsConnected() const override {
        ++looks;
        return connected;
    }
    bool IsLoginRefused() const override { return refused; }
    bool connected = false;
    bool refused = false;
    mutable std::atomic<int> looks{0};
};

class WaitDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
        const plat::ResourceModule* m = plat::LoadLanguageResourceDll(plat::kAppMonitor, KOVA_PROGRAM_DIR);
        plat::SetSystemLanguageForTest({});
        ASSERT_NE(m, nullptr);
    }
    // Runs the dialog modally; `whileOpen` acts on it as the user would, then the dialog
    // runs until it ends.
    static int Run(plat::Dialog& dialog, const std::function<void(plat::Dialog&)>& whileOpen = {}) {
        plat::ModalScript script;
        script.Dialog(dialog.TemplateId(), [&](plat::Dialog& d) {
            EXPECT_TRUE(d.GetDlgItem(zeltremote::IDC_WAIT_MESSAGE)->isVisible());
            if (whileOpen) whileOpen(d);
            kova_test::ProcessEventsUntil([&] { return d.IsEnded(); }, std::chrono::seconds(60));
        });
        return dialog.DoModal();
    }
    static void ClickCancel(plat::Dialog& d) { QTest::mouseClick(d.GetDlgItem(plat::IDCANCEL), Qt::LeftButton); }
};

TEST_F(WaitDialogsTest, TheConnectionDialogWaitsUntilTheUserCancels) {
    FakeConnection connection;
    CConnectWaitDlg dialog(connection);
    const int result = Run(dialog, [&](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(zeltremote::IDC_WAIT_MESSAGE), plat::LoadResString(zeltremote::IDS_CONNECTING));
        // Several of its looks pass without an end of their own.
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return connection.looks >= 3; }));
        EXPECT_FALSE(d.IsEnded());
        ClickCancel(d);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
}

// A settings reply that cannot be used ends the wait at once: no other reply will come.
TEST_F(WaitDialogsTest, AFailedSettingsReplyEndsTheWait) {
    struct FailedReply : monitor::SettingsReplyWatch {
        bool HasSettingsReply() const override { return false; }
        bool HasFailed() const override { return true; }
    } watch;
    CSettingsWaitDlg dialog(watch);
    EXPECT_EQ(Run(dialog), plat::IDCANCEL);
}

TEST_F(WaitDialogsTest, ARefusalWhileTheConnectionDialogIsOpenIsShownOnce) {
    FakeConnection connection;
    CConnectWaitDlg dialog(connection);
    plat::ModalScript script;
    script.Dialog(zeltremote::IDD_CONNECT_WAIT, [&](plat::Dialog& d) {
        connection.refused = true;
        kova_test::ProcessEventsUntil([&] { return d.IsEnded(); });
    });
    script.MessageBox(zeltremote::IDS_LOGIN_REFUSED, plat::IDOK);
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.shown().size(), 2u);
}

class ModemWaitTest : public WaitDialogsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(line.ok());
        ASSERT_TRUE(site.opened);
    }
    kova_test::PhoneLineProcess line{PHONE_LINE_PROGRAM, FastLineArgs()};
    kova_test::ServedSite site;
    CModemRemoteLink link{LineTimings()};
};

TEST_F(ModemWaitTest, ADialEndsTheConnectionDialogWithOk) {
    ASSERT_EQ(link.DialSite("Line B", "100", "viewer", "see", ""), 1);
    CConnectWaitDlg dialog(link);
    EXPECT_EQ(Run(dialog), plat::IDOK);
    EXPECT_TRUE(link.IsConnected());
}

// The call comes up, so the dialog ends with OK before any reply; the refusal then ends the
// call on the link's tick without a message (no message box is expected here).
TEST_F(ModemWaitTest, AWrongPasswordClosesTheLineWithoutAMessage) {
    ASSERT_EQ(link.DialSite("Line B", "100", "viewer", "wrong", ""), 1);
    CConnectWaitDlg dialog(link);
    EXPECT_EQ(Run(dialog), plat::IDOK);
    ASSERT_TRUE(WaitUntil([&] {
        link.Tick();
        return link.IsLoginRefused();
    }, 30000));
    link.WaitForLine();
    EXPECT_FALSE(link.Line().IsOpen());
    EXPECT_TRUE(WaitUntil([&] { return !site.link.IsConnected(); }));
}

// Nothing but the dialog's own ticks drive the link here: the first video request, the
// settings request's reply.
TEST_F(ModemWaitTest, TheSettingsDialogTakesTheReplyInWithTheLinksTick) {
    ASSERT_EQ(link.DialSite("Line B", "100", "admin", "set", ""), 1);
    ASSERT_TRUE(WaitUntil([&] { return link.IsConnected(); }));
    ASSERT_NE(link.RequestSiteSettings(0), 0);
    CSettingsWaitDlg dialog(link);
    const int result = Run(dialog, [&](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(zeltremote::IDC_WAIT_MESSAGE),
                  plat::LoadResString(zeltremote::IDS_WAITING_FOR_SETTINGS));
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_GT(link.GetSettingsReplyLength(), 263u);
}

// The modem link seen through the dialog, counting the dialog's polls.
class CountedPolls : public monitor::SettingsReplyWatch {
public:
    explicit CountedPolls(CModemRemoteLink& link) : link_(link) {}
    void PollForReply() override {
        ++polls;
        link_.PollForReply();
    }
    bool HasSettingsReply() const override { return link_.HasSettingsReply(); }
    std::atomic<int> polls{0};

private:
    CModemRemoteLink& link_;
};

TEST_F(ModemWaitTest, WithoutAReplyTheSettingsDialogWaitsForCancel) {
    ASSERT_EQ(link.DialSite("Line B", "100", "viewer", "see", ""), 1);  // no setting right: the site drops it
    ASSERT_TRUE(WaitUntil([&] { return link.IsConnected(); }));
    ASSERT_NE(link.RequestSiteSettings(0), 0);
    CountedPolls watch(link);
    CSettingsWaitDlg dialog(watch);
    const int result = Run(dialog, [&](plat::Dialog& d) {
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return watch.polls >= 4; }));
        EXPECT_FALSE(d.IsEnded());
        ClickCancel(d);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(link.GetSettingsReplyLength(), 0u);
}

// A site the test plays: it answers the call and reads the requests, but never replies.
class SilentSiteTest : public WaitDialogsTest {
protected:
    void SetUp() override {
        savedChannels = g_nChannels;
        g_nChannels = 4;
        ASSERT_TRUE(line.ok());
        ASSERT_EQ(site.OpenByName("Line A", 0, 0, plat::kMediaData), 1);
        ASSERT_EQ(site.SetAutoAnswer(2), 1);
        link.SetClock([this] { return now.load(); });
    }
    void TearDown() override { g_nChannels = savedChannels; }
    // The camera of the next video request the site receives, taken while the dialog runs.
    int NextVideoRequest() {
        if (!kova_test::ProcessEventsUntil([&] { return site.HasLinkMessage(CModemRemoteLink::kVideoChannel); },
                                           std::chrono::seconds(30)))
            return -99;
        uint8_t request[264];
        if (site.ReceiveLinkMessage(request, sizeof request, 30000, CModemRemoteLink::kVideoChannel) != 264) return -98;
        return static_cast<int32_t>(plat::LoadLe32(request + 252));
    }

    kova_test::PhoneLineProcess line{PHONE_LINE_PROGRAM, FastLineArgs()};
    CTapiLine site{LineTimings()};
    CModemRemoteLink link{LineTimings()};
    std::atomic<plat::Tick> now{5000};
    int savedChannels = 0;
};

// While the user waits for a camera's settings, the dialog's ticks are all that drive the
// link: a video request left without a reply for a minute is asked again from there, for the
// next camera, and not a moment before.
TEST_F(SilentSiteTest, TheSettingsWaitAsksAgainAfterAMinuteWithoutAReply) {
    ASSERT_EQ(link.DialSite("Line B", "100", "admin", "set", ""), 1);
    ASSERT_TRUE(WaitUntil([&] { return link.IsConnected() && site.IsConnected(); }));
    ASSERT_NE(link.RequestSiteSettings(3), 0);
    CountedPolls watch(link);
    CSettingsWaitDlg dialog(watch);
    const int result = Run(dialog, [&](plat::Dialog& d) {
        EXPECT_EQ(NextVideoRequest(), 0) << "the call's first request";
        // A minute to the millisecond: no request yet, however often the dialog looks.
        now += CModemRemoteLink::kAskAgainMs;
        const int polls = watch.polls;
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return watch.polls >= polls + 3; }));
        EXPECT_FALSE(site.HasLinkMessage(CModemRemoteLink::kVideoChannel));
        now += 1;
        EXPECT_EQ(NextVideoRequest(), 1) << "asked again, for the next camera";
        // The request asked again is the last one for another minute.
        const int later = watch.polls;
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return watch.polls >= later + 3; }));
        EXPECT_FALSE(site.HasLinkMessage(CModemRemoteLink::kVideoChannel));
        EXPECT_FALSE(d.IsEnded());
        ClickCancel(d);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(link.GetSettingsReplyLength(), 0u);
}

}  // namespace
