// The receiver on a real X display managed by openbox, which has no tray: where Hide puts the
// window, how a notice shows while it is there, what the X server holds for the window
// meanwhile, and a second start. Read back from the X server, not from the program.
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "noticedesk/alarm_notice_app.h"
#include "noticedesk/alarm_notice_dlg.h"
#include "notice_record_bytes.h"
#include "notice_sender.h"
#include "platform/base/tick.h"
#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/tray_icon.h"
#include "resources/ids/noticedesk.h"
#include "temp_dir.h"
#include "ui_support.h"
#include "x_desktop.h"

namespace {

using kova_test::ProcessEventsUntil;
using namespace noticedesk;

constexpr uint32_t kWithdrawn = 0, kNormal = 1, kIconic = 3;

class NoticeDeskDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_ = kova_test::TestDesktop();
        ASSERT_TRUE(desktop_ && desktop_->ok()) << (desktop_ ? desktop_->error() : "no desktop");
        ASSERT_TRUE(ProcessEventsUntil([this] { return desktop_->WindowManagerRunning(); }));
        plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
        plat::SetTickSourceForTest([this] { return now_; });
    }
    void TearDown() override {
        app_.reset();
        plat::SetTickSourceForTest({});
        plat::SetSystemLanguageForTest({});
    }

    CAlarmNoticeApp::Options Options() const {
        CAlarmNoticeApp::Options o;
        o.port = 0;
        o.logFolder = logDir_.path();
        return o;
    }
    CAlarmNoticeDlg& Start() {
        app_ = std::make_unique<CAlarmNoticeApp>();
        EXPECT_TRUE(app_->InitInstance(KOVA_PROGRAM_DIR, Options()));
        CAlarmNoticeDlg& dlg = *app_->GetMainDialog();
        window_ = static_cast<uint32_t>(dlg.widget()->winId());
        EXPECT_TRUE(ProcessEventsUntil([this] { return WmState() == kNormal; }));
        return dlg;
    }
    // The window's state as the window manager last set it.
    uint32_t WmState() const {
        const std::vector<uint32_t> state = desktop_->Property(window_, "WM_STATE");
        return state.empty() ? kWithdrawn : state[0];
    }
    bool Listed() const {
        const std::vector<uint32_t> clients = desktop_->Property(0, "_NET_CLIENT_LIST");
        return std::find(clients.begin(), clients.end(), window_) != clients.end();
    }
    bool DemandsAttention() const {
        const std::vector<uint32_t> state = desktop_->Property(window_, "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), desktop_->Atom("_NET_WM_STATE_DEMANDS_ATTENTION")) != state.end();
    }
    std::vector<uint32_t> ShownIcon() const { return desktop_->Property(window_, "_NET_WM_ICON"); }
    void ClickButton(CAlarmNoticeDlg& dlg, int id) { QTest::mouseClick(dlg.GetDlgItem(id), Qt::LeftButton); }

    kova_test::XDesktop* desktop_ = nullptr;
    plat::Tick now_ = 1000;
    kova_test::TempDir logDir_;
    std::unique_ptr<CAlarmNoticeApp> app_;
    uint32_t window_ = 0;
};

TEST_F(NoticeDeskDesktopTest, HiddenWithoutATrayTheWindowIsMinimisedMarkedAndItsIconBlinksOnTheDisplay) {
    ASSERT_FALSE(plat::TrayIcon::IsAvailable()) << "openbox alone has no tray";
    CAlarmNoticeDlg& dlg = Start();
    const std::vector<uint32_t> quiet = ShownIcon();
    ASSERT_FALSE(quiet.empty());

    ClickButton(dlg, plat::IDCANCEL);
    ASSERT_TRUE(ProcessEventsUntil([this] { return WmState() == kIconic; })) << "Hide minimises";
    EXPECT_TRUE(Listed()) << "the window manager still lists the window, to restore it from";

    const size_t rows = static_cast<size_t>(dlg.GetItemCount(IDC_NOTICE_LIST));
    kova_test::SendNotice(app_->ListenPort(), kova_test::NoticeRecordBytes({2026, 1, 4, 1, 8, 0, 0, 0}, "Alarm : Door"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return static_cast<size_t>(dlg.GetItemCount(IDC_NOTICE_LIST)) > rows; }));

    // The blink timer changes the icon the X server holds for the window: sampled from
    // another thread while the UI thread runs its loop as the program does, until the alarm
    // icon and then the quiet one again were seen.
    std::vector<std::vector<uint32_t>> seen;
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    std::thread sampler([&] {
        for (int i = 0; i < 400; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::vector<uint32_t> icon = ShownIcon();
            if (seen.empty() ? icon != quiet : icon != seen.back()) seen.push_back(icon);
            if (seen.size() >= 2 && seen.back() == quiet) break;
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    sampler.join();
    ASSERT_GE(seen.size(), 2u) << "the window's icon on the display never changed";
    EXPECT_NE(seen[0], quiet);
    EXPECT_EQ(seen[1], quiet) << "the quiet icon comes back on the next tick";

    EXPECT_TRUE(ProcessEventsUntil([this] { return DemandsAttention(); })) << "the notice marks the window";

    // Restored, the window blinks no more and shows its own icon.
    dlg.ShowWindow(plat::SW_RESTORE);
    ASSERT_TRUE(ProcessEventsUntil([this] { return WmState() == kNormal; }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dlg.IsIconic(); }));
    now_ += CAlarmNoticeDlg::kBlinkPeriodMs;
    dlg.OnTimer(CAlarmNoticeDlg::kBlinkTimer);
    EXPECT_FALSE(dlg.IsBlinking());
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShownIcon() == quiet; }));
}

// A second start brings the hidden first one back on screen and ends at once: no box of its
// own waits for an answer (an unanswered one would fail the test).
TEST_F(NoticeDeskDesktopTest, ASecondStartRaisesTheFirstAndEndsAtOnce) {
    CAlarmNoticeDlg& dlg = Start();
    ClickButton(dlg, plat::IDCANCEL);
    ASSERT_TRUE(ProcessEventsUntil([this] { return WmState() == kIconic; }));

    plat::ModalScript script;
    CAlarmNoticeApp second;
    EXPECT_FALSE(second.InitInstance(KOVA_PROGRAM_DIR, Options()));
    EXPECT_TRUE(script.shown().empty());
    EXPECT_TRUE(ProcessEventsUntil([this] { return WmState() == kNormal; })) << "the first one is on screen again";
    EXPECT_TRUE(dlg.IsWindowVisible());
}

}  // namespace
