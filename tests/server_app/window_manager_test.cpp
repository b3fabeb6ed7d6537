// The server's windows on a real X display with a window manager (Xvfb and openbox, started
// by the desktop tests' main before the application): what the screen shows, read back from it.
#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/ui/full_screen_view.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/modal_script.h"
#include "resources/server/server_resources.h"
#include "server/app/clock_overlay_dlg.h"
#include "server/app/dvr_app.h"
#include "server/core/dvr_core.h"
#include "server/app/main_window.h"
#include "server_fixture.h"
#include "ui_support.h"
#include "x_desktop.h"

namespace {

bool WindowManagerRunning() { return kova_test::TestDesktop()->WindowManagerRunning(); }

class WindowManagerTest : public kova_test::ServerTest {
protected:
    void SetUp() override {
        const kova_test::XDesktop* desktop = kova_test::TestDesktop();
        ASSERT_TRUE(desktop && desktop->ok()) << (desktop ? desktop->error() : "no desktop");
        ServerTest::SetUp();
        kova_test::UseEnglishLibrary();
        plat::SetProgramResources(&KovaServerResources());
        setenv("KOVA_SYNTHETIC_DEVICES", "4", 1);
        ASSERT_TRUE(kova_test::ProcessEventsUntil(WindowManagerRunning)) << "openbox never took the display";
    }
    void TearDown() override {
        app_.reset();
        unsetenv("KOVA_SYNTHETIC_DEVICES");
        ServerTest::TearDown();
    }

    // The screen as the display shows it.
    static QImage Screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
    // Pixels brighter than the picture's border in `r` of the screen.
    static int BrightPixels(const QImage& shot, const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor(shot.pixel(x, y)).lightness() > 128) ++n;
        return n;
    }

    std::unique_ptr<CDvrApp> app_;
};

TEST_F(WindowManagerTest, TheFullScreenClockShowsAboveThePicture) {
    app_ = std::make_unique<CDvrApp>();
    ASSERT_TRUE(app_->CreateServer());
    CMainWindow* w = app_->GetMainWindow();
    ASSERT_NE(w, nullptr);
    // Over the black border round the picture: nothing else bright is there.
    w->GetCore()->m_nZoomDlgPosX = 16;
    w->GetCore()->m_nZoomDlgPosY = 16;
    w->OnCommand(238);
    ASSERT_TRUE(w->IsFullScreen());
    QWidget* view = w->GetFullScreenView() ? w->GetFullScreenView()->widget() : nullptr;
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(kova_test::ProcessEventsUntil([&] {
        return view->windowHandle() && view->windowHandle()->isExposed() && view->geometry().topLeft() == QPoint(0, 0) &&
               view->width() == 1024;
    })) << "the full-screen window never covered the screen";
    const plat::Rect c = w->GetClockOverlay()->GetWindowRect();
    const QRect clock(view->mapToGlobal(QPoint(c.left, c.top)), QSize(c.Width(), c.Height()));
    ASSERT_TRUE(QRect(0, 0, 192, 144).contains(clock)) << "the clock lies on the border";
    // The manager stacks and maps in its own time: wait for the text, then check it.
    QImage shot;
    kova_test::ProcessEventsUntil([&] {
        shot = Screen();
        return BrightPixels(shot, clock) > 0;
    }, std::chrono::seconds(5));
    if (const char* out = std::getenv("KOVA_SCREENSHOT")) shot.save(QString::fromLocal8Bit(out) + "-fullscreen.png");
    EXPECT_GT(BrightPixels(shot, clock), 20) << "no time shows over the full screen";
    EXPECT_EQ(BrightPixels(shot, QRect(0, 200, 150, 300)), 0) << "elsewhere the border is black";
    w->OnLayoutKey(0);
    EXPECT_FALSE(w->IsFullScreen());
    EXPECT_FALSE(w->GetClockOverlay()->IsWindowVisible());
}

}  // namespace
