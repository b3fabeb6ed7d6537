// The whole receiver in this process: notices over loopback into the list and the log, the
// tray icon's blinking, the buttons, the start in the tray, a second start and a port that
// cannot be had.
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <thread>

#include "lib/alerts/alarm_notify_job.h"
#include "noticedesk/alarm_log.h"
#include "noticedesk/alarm_notice_app.h"
#include "noticedesk/alarm_notice_dlg.h"
#include "notice_record_bytes.h"
#include "notice_sender.h"
#include "platform/base/event.h"
#include "platform/base/folders.h"
#include "platform/base/ports.h"
#include "platform/base/signals.h"
#include "platform/base/tick.h"
#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/desktop_windows.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/tray_icon.h"
#include "resources/ids/noticedesk.h"
#include "temp_dir.h"
#include "ui_support.h"

namespace {

using kova_test::NoticeRecordBytes;
using kova_test::ProcessEventsUntil;
using kova_test::ReadWholeFile;
using kova_test::SendNotice;
using namespace noticedesk;

class NoticeDeskTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
        plat::SetTickSourceForTest([this] { return now_; });
        plat::TrayIcon::SetAvailableForTest(true);
    }
    void TearDown() override {
        app_.reset();
        plat::TrayIcon::SetAvailableForTest(std::nullopt);
        plat::SetTickSourceForTest({});
        plat::SetSystemLanguageForTest({});
    }

    CAlarmNoticeApp::Options Options(bool hidden = false) {
        CAlarmNoticeApp::Options o;
        o.startHidden = hidden;
        o.port = 0;
        o.logFolder = logDir_.path();
        return o;
    }
    CAlarmNoticeDlg& Start(bool hidden = false) {
        app_ = std::make_unique<CAlarmNoticeApp>();
        EXPECT_TRUE(app_->InitInstance(KOVA_PROGRAM_DIR, Options(hidden)));
        EXPECT_NE(app_->GetMainDialog(), nullptr);
        return *app_->GetMainDialog();
    }
    void Send(const kova_test::NoticeTime& t, const std::string& text) {
        const size_t before = Rows();
        SendNotice(app_->ListenPort(), NoticeRecordBytes(t, text));
        EXPECT_TRUE(ProcessEventsUntil([&] { return Rows() > before; }));
    }
    size_t Rows() const { return static_cast<size_t>(app_->GetMainDialog()->GetItemCount(IDC_NOTICE_LIST)); }
    std::string Cell(int row, int column) const {
        return app_->GetMainDialog()->GetCellText(IDC_NOTICE_LIST, row, column);
    }
    // Runs the blink timer at ticks a second apart that fall on either side of the seconds'
    // edges: `shown` must change on every one, 130 and 128 in turn.
    void ExpectBlinking(CAlarmNoticeDlg& dlg, const std::function<uint32_t()>& shown) {
        const plat::Tick ticks[] = {5999, 7001, 7999, 9001, 9999, 10998};
        for (size_t i = 0; i < std::size(ticks); ++i) {
            now_ = ticks[i];
            dlg.OnTimer(CAlarmNoticeDlg::kBlinkTimer);
            EXPECT_EQ(shown(), static_cast<uint32_t>(i % 2 == 0 ? IDI_ALARM : IDI_MAINFRAME)) << ticks[i];
        }
    }
    std::string Log() const {
        if (app_ && app_->GetMainDialog()) app_->GetMainDialog()->FlushLog();
        return ReadWholeFile(logDir_.file(kAlarmLogName));
    }

    plat::Tick now_ = 1000;
    kova_test::TempDir logDir_;
    std::unique_ptr<CAlarmNoticeApp> app_;
};

TEST_F(NoticeDeskTest, NoticesAreListedNewestFirstAndLoggedOldestFirstWithTheSendersTime) {
    const mode_t umaskBefore = umask(022);
    CAlarmNoticeDlg& dlg = Start();
    ASSERT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(dlg.GetWindowText(), "Alarm Notice");
    Send({2019, 11, 1, 4, 23, 59, 58, 0}, "Alarm : Gate");
    Send({2019, 11, 1, 5, 0, 0, 1, 0}, "Alarm : Yard\r\n11-05-2019 00:00:02 - Alarm : forged");

    ASSERT_EQ(Rows(), 2u);
    EXPECT_EQ(Cell(0, 0), "11-05-2019");
    EXPECT_EQ(Cell(0, 1), "00:00:01");
    EXPECT_EQ(Cell(0, 2), "Alarm : Yard??11-05-2019 00:00:02 - Alarm : forged");
    EXPECT_EQ(Cell(1, 0), "11-04-2019");
    EXPECT_EQ(Cell(1, 1), "23:59:58");
    EXPECT_EQ(Cell(1, 2), "Alarm : Gate");
    EXPECT_EQ(Log(),
              "11-04-2019 23:59:58 - Alarm : Gate\r\n"
              "11-05-2019 00:00:01 - Alarm : Yard??11-05-2019 00:00:02 - Alarm : forged\r\n");
    EXPECT_FALSE(dlg.IsBlinking()) << "the window was in sight";
    // Readable by its owner alone, as the recorders' logs, whatever the umask.
    EXPECT_EQ(std::filesystem::status(logDir_.file(kAlarmLogName)).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    umask(umaskBefore);
}

// Anyone may send notices: a flood keeps the newest in the list and every one in the log.
TEST_F(NoticeDeskTest, AFloodKeepsTheNewestNoticesListedAndEveryOneLogged) {
    CAlarmNoticeDlg& dlg = Start();
    constexpr int kLimit = CAlarmNoticeDlg::kMaxListedNotices;
    constexpr int kSent = kLimit + 3;
    for (int i = 0; i < kSent; ++i) dlg.AddAlarm({{2026, 1, 0, 4, 8, 0, 0, 0}, "Alarm : " + std::to_string(i)});
    ASSERT_EQ(Rows(), static_cast<size_t>(kLimit));
    EXPECT_EQ(Cell(0, 2), "Alarm : " + std::to_string(kSent - 1));
    EXPECT_EQ(Cell(kLimit - 1, 2), "Alarm : 3") << "the three oldest left the list";
    const std::string log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), kSent);
    EXPECT_EQ(log.rfind("01-04-2026 08:00:00 - Alarm : 0\r\n", 0), 0u) << "the log keeps the oldest too";
    SendNotice(app_->ListenPort(), NoticeRecordBytes({2026, 1, 4, 1, 8, 0, 1, 0}, "Alarm : over the wire"));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Cell(0, 2) == "Alarm : over the wire"; }));
    EXPECT_EQ(Rows(), static_cast<size_t>(kLimit));
}

TEST_F(NoticeDeskTest, HiddenWindowBlinksTheTrayIconUntilItIsClicked) {
    CAlarmNoticeDlg& dlg = Start();
    ASSERT_TRUE(dlg.GetTrayIcon().IsAdded());
    EXPECT_EQ(dlg.GetTrayIcon().IconId(), static_cast<uint32_t>(IDI_MAINFRAME));
    dlg.ClickDlgButton(plat::IDCANCEL);
    EXPECT_FALSE(dlg.IsWindowVisible());

    Send({2026, 1, 4, 1, 8, 0, 0, 0}, "Alarm : Door");
    EXPECT_TRUE(dlg.IsBlinking());
    // Every tick changes the icon, 130 and 128 in turn, also when the ticks fall a little
    // before and after the edges of the seconds.
    ExpectBlinking(dlg, [&] { return dlg.GetTrayIcon().IconId(); });
    EXPECT_EQ(dlg.WindowIconId(), static_cast<uint32_t>(IDI_MAINFRAME)) << "the hidden window's icon stays";

    dlg.GetTrayIcon().Click();
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsBlinking());
    EXPECT_EQ(dlg.GetTrayIcon().IconId(), static_cast<uint32_t>(IDI_MAINFRAME));
    now_ = 6000;
    dlg.OnTimer(CAlarmNoticeDlg::kBlinkTimer);
    EXPECT_EQ(dlg.GetTrayIcon().IconId(), static_cast<uint32_t>(IDI_MAINFRAME)) << "no blinking once clicked";
    EXPECT_EQ(Rows(), 1u) << "hidden, the window still listed the notice";
}

TEST_F(NoticeDeskTest, WithAnArgumentItStartsInTheTrayAndStillListens) {
    CAlarmNoticeDlg& dlg = Start(true);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.GetTrayIcon().IsAdded());
    Send({2026, 1, 4, 1, 8, 0, 0, 0}, "Alarm : Door");
    EXPECT_TRUE(dlg.IsBlinking());
}

TEST_F(NoticeDeskTest, WithoutATrayCancelMinimisesAndRestoringEndsTheBlinking) {
    plat::TrayIcon::SetAvailableForTest(false);
    CAlarmNoticeDlg& dlg = Start();
    dlg.ClickDlgButton(plat::IDCANCEL);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "nothing could bring a hidden window back";
    EXPECT_TRUE(dlg.IsIconic());
    Send({2026, 1, 4, 1, 8, 0, 0, 0}, "Alarm : Door");
    EXPECT_TRUE(dlg.IsBlinking());
    // The minimised window's own icon blinks, once a second.
    ExpectBlinking(dlg, [&] { return dlg.WindowIconId(); });

    dlg.ShowWindow(plat::SW_RESTORE);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dlg.IsIconic(); }));
    now_ = 12000;
    dlg.OnTimer(CAlarmNoticeDlg::kBlinkTimer);
    EXPECT_FALSE(dlg.IsBlinking());
    EXPECT_EQ(dlg.WindowIconId(), static_cast<uint32_t>(IDI_MAINFRAME));
}

// A tray that appears after the start (a panel started later, a desktop restarted) is used:
// the icon goes into it, and Hide then puts the window there, with the icon to bring it back.
TEST_F(NoticeDeskTest, ATrayThatAppearsLaterIsUsed) {
    struct Case {
        const char* what;
        bool tickFirst;  // a timer tick comes between the tray's arrival and Hide
    };
    for (const Case c : {Case{"Hide at once", false}, Case{"a tick first", true}}) {
        plat::TrayIcon::SetAvailableForTest(false);
        CAlarmNoticeDlg& dlg = Start();
        EXPECT_FALSE(dlg.GetTrayIcon().IsInTray()) << c.what;
        plat::TrayIcon::SetAvailableForTest(true);  // the panel starts
        if (c.tickFirst) {
            dlg.OnTimer(CAlarmNoticeDlg::kBlinkTimer);
            EXPECT_TRUE(dlg.GetTrayIcon().IsInTray()) << c.what;
        }
        dlg.ClickDlgButton(plat::IDCANCEL);
        EXPECT_FALSE(dlg.IsWindowVisible()) << c.what;
        EXPECT_TRUE(dlg.GetTrayIcon().IsInTray()) << c.what << ": a hidden window needs its icon";

        Send({2026, 1, 4, 1, 8, 0, 0, 0}, "Alarm : Door");
        ExpectBlinking(dlg, [&] { return dlg.GetTrayIcon().IconId(); });
        dlg.GetTrayIcon().Click();
        EXPECT_TRUE(dlg.IsWindowVisible()) << c.what;
        EXPECT_FALSE(dlg.IsBlinking()) << c.what;
        app_.reset();
    }
}

// Started minimised before there was a tray, the window moves into the tray that comes.
TEST_F(NoticeDeskTest, StartedWithoutATrayTheIconMovesIntoALateOne) {
    plat::TrayIcon::SetAvailableForTest(false);
    CAlarmNoticeDlg& dlg = Start(true);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.IsIconic());
    Send({2026, 1, 4, 1, 8, 0, 0, 0}, "Alarm : Door");
    plat::TrayIcon::SetAvailableForTest(true);
    dlg.OnTimer(CAlarmNoticeDlg::kBlinkTimer);
    EXPECT_TRUE(dlg.GetTrayIcon().IsInTray());
    EXPECT_EQ(dlg.GetTrayIcon().IconId(), static_cast<uint32_t>(IDI_ALARM)) << "the tray icon blinks";
    EXPECT_EQ(dlg.WindowIconId(), static_cast<uint32_t>(IDI_MAINFRAME)) << "the window's no longer does";
}

TEST_F(NoticeDeskTest, OkEmptiesTheListButNotTheLog) {
    CAlarmNoticeDlg& dlg = Start();
    Send({2026, 1, 4, 1, 8, 0, 0, 0}, "Alarm : one");
    Send({2026, 1, 4, 1, 8, 0, 1, 0}, "Alarm : two");
    const std::string log = Log();
    ASSERT_FALSE(log.empty());
    dlg.ClickDlgButton(plat::IDOK);
    EXPECT_EQ(Rows(), 0u);
    EXPECT_TRUE(dlg.IsWindow());
    EXPECT_EQ(Log(), log);
    Send({2026, 1, 4, 1, 8, 0, 2, 0}, "Alarm : three");
    EXPECT_EQ(Rows(), 1u);
    EXPECT_EQ(Log(), log + "01-01-2026 08:00:02 - Alarm : three\r\n");
}

TEST_F(NoticeDeskTest, ExitEndsTheWindowTheTrayIconAndTheListener) {
    CAlarmNoticeDlg& dlg = Start();
    const int port = app_->ListenPort();
    dlg.ClickDlgButton(IDC_EXIT);
    EXPECT_EQ(app_->GetMainDialog(), nullptr);
    EXPECT_FALSE(kova_test::NoticeSender(port).connected());
}

TEST_F(NoticeDeskTest, ATerminationSignalEndsItAsExitDoes) {
    plat::InitProcessSignals();
    CAlarmNoticeDlg& dlg = Start();
    dlg.ClickDlgButton(plat::IDCANCEL);  // in the tray, as it mostly is
    const int port = app_->ListenPort();
    std::raise(SIGTERM);
    EXPECT_TRUE(ProcessEventsUntil([&] { return app_->GetMainDialog() == nullptr; }));
    EXPECT_FALSE(kova_test::NoticeSender(port).connected());
    app_->ExitInstance();
}

TEST_F(NoticeDeskTest, AnUnwritableLogStillListsTheNotice) {
    app_ = std::make_unique<CAlarmNoticeApp>();
    CAlarmNoticeApp::Options o = Options();
    o.logFolder = logDir_.file("missing");
    ASSERT_TRUE(app_->InitInstance(KOVA_PROGRAM_DIR, o));
    Send({2026, 1, 4, 1, 8, 0, 0, 0}, "Alarm : Door");
    EXPECT_EQ(Cell(0, 2), "Alarm : Door");
}

// The program folder looks writable, but its lock file cannot be made there (here a folder
// stands in its way): the receiver starts all the same, with its lock and its log in the
// user's state folder, as when the program folder cannot be written at all.
TEST_F(NoticeDeskTest, AProgramFolderWhoseLockFailsLeavesTheLogToTheStateFolder) {
    const std::string data = plat::DataFolder();
    const std::string blocker = plat::JoinPath(data, std::string(".") + CAlarmNoticeApp::kInstanceName + ".lock");
    ASSERT_TRUE(std::filesystem::create_directory(blocker));
    kova_test::TempDir state;
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    app_ = std::make_unique<CAlarmNoticeApp>();
    CAlarmNoticeApp::Options o = Options();
    o.logFolder.clear();  // beside the program
    testing::internal::CaptureStderr();
    const bool started = app_->InitInstance(KOVA_PROGRAM_DIR, o);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("XDG_STATE_HOME");
    std::filesystem::remove(blocker);
    ASSERT_TRUE(started) << err;
    EXPECT_NE(err.find("state folder"), std::string::npos) << err;
    Send({2026, 1, 4, 1, 8, 0, 0, 0}, "Alarm : Door");
    app_->GetMainDialog()->FlushLog();
    const std::string stateFolder = plat::JoinPath(state.path(), "NoticeDesk");
    EXPECT_EQ(ReadWholeFile(plat::JoinPath(stateFolder, kAlarmLogName)), "01-01-2026 08:00:00 - Alarm : Door\r\n");
    EXPECT_FALSE(std::filesystem::exists(plat::JoinPath(data, kAlarmLogName)));
    EXPECT_TRUE(std::filesystem::exists(plat::JoinPath(stateFolder, std::string(".") + CAlarmNoticeApp::kInstanceName + ".lock")));
}

// The second start shows the first and ends at once, saying so on the error stream: no box
// of its own waits in front of the window it brought back (an unanswered one fails here).
TEST_F(NoticeDeskTest, ASecondStartIsRefusedAndShowsTheFirst) {
    CAlarmNoticeDlg& dlg = Start();
    dlg.ClickDlgButton(plat::IDCANCEL);
    ASSERT_FALSE(dlg.IsWindowVisible());

    plat::ModalScript script;
    CAlarmNoticeApp second;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(second.InitInstance(KOVA_PROGRAM_DIR, Options()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(script.shown().empty());
    EXPECT_NE(err.find("NoticeDesk is already running."), std::string::npos) << err;
    EXPECT_EQ(second.GetMainDialog(), nullptr);
    EXPECT_TRUE(ProcessEventsUntil([&] { return dlg.IsWindowVisible(); }));
}

TEST_F(NoticeDeskTest, APortInUseEndsTheStartWithoutAMessage) {
    CNoticeListener holder({});
    ASSERT_TRUE(holder.Start(0));
    plat::ModalScript script;  // any message would fail the test
    CAlarmNoticeApp::Options o = Options();
    o.port = holder.LocalPort();
    app_ = std::make_unique<CAlarmNoticeApp>();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app_->InitInstance(KOVA_PROGRAM_DIR, o));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::to_string(o.port)), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(app_->GetMainDialog(), nullptr);
}

TEST_F(NoticeDeskTest, WithoutItsLanguageLibraryTheStartEndsSilently) {
    kova_test::TempDir empty;
    plat::ModalScript script;
    CAlarmNoticeApp app;
    EXPECT_FALSE(app.InitInstance(empty.path(), Options()));
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(app.GetMainDialog(), nullptr);
}

TEST_F(NoticeDeskTest, AWarningWindowOnTheDesktopEndsTheStartSilently) {
    plat::SetDesktopWindowTitlesForTest([] {
        return std::vector<std::string>{"Alarm Notice", CAlarmNoticeApp::kWarningWindowTitle, "Terminal"};
    });
    plat::ModalScript script;
    CAlarmNoticeApp app;
    EXPECT_FALSE(app.InitInstance(KOVA_PROGRAM_DIR, Options()));
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(app.GetMainDialog(), nullptr);

    // A title that only starts the same, or the same characters in Big5, is another window.
    plat::SetDesktopWindowTitlesForTest([] {
        return std::vector<std::string>{std::string(CAlarmNoticeApp::kWarningWindowTitle) + " 2",
                                        "\xC4\xB5\xA7\x69\xB0\x54\xAE\xA7"};
    });
    EXPECT_TRUE(app.InitInstance(KOVA_PROGRAM_DIR, Options()));
    plat::SetDesktopWindowTitlesForTest({});
}

// The port a recorder's notices come to: 914 shifted as every program shifts it. A test with
// a recorder's notice job starts the receiver this way.
TEST_F(NoticeDeskTest, ListensOnTheNoticePortByDefault) {
    app_ = std::make_unique<CAlarmNoticeApp>();
    CAlarmNoticeApp::Options o = Options();
    o.port = -1;
    ASSERT_TRUE(app_->InitInstance(KOVA_PROGRAM_DIR, o));
    EXPECT_EQ(app_->ListenPort(), plat::PortNumber(914));
    Send({2026, 1, 4, 1, 8, 0, 0, 0}, "Alarm : Door");
    EXPECT_EQ(Rows(), 1u);
}

// A recorder's own notice job, run on a thread as the alert queue runs it, lands in the list
// and the log.
TEST_F(NoticeDeskTest, ARecordersNoticeJobIsListedAndLogged) {
    Start();
    CAlarmNotifyJob job([] { return std::string("Gate"); });
    ASSERT_TRUE(job.SetSettings({{{"127.0.0.1", 1}}}));
    job.SetPort(app_->ListenPort());
    job.SetEnabled(true);
    plat::Event stop;
    std::thread sender([&] { job.Run(stop); });
    const bool listed = ProcessEventsUntil([&] { return Rows() == 1; });
    sender.join();
    ASSERT_TRUE(listed);
    EXPECT_EQ(Cell(0, 2), "Alarm : Gate");
    EXPECT_NE(Log().find(" - Alarm : Gate"), std::string::npos);
}

}  // namespace
