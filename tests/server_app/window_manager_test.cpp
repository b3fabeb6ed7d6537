// The server's windows on a real X display with a window manager (Xvfb and openbox, started
// by this program's main before the application): what the screen shows, read back from it.
#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

extern char** environ;

namespace {

// An X server of its own (the first free display) with openbox managing it.
class Desktop {
public:
    Desktop() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            Fail("pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        const char* xvfb[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
        const int spawned = posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, const_cast<char**>(xvfb), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            xvfb_ = 0;
            Fail("Xvfb cannot be started (scripts/install-deps installs it)");
            return;
        }
        // Xvfb writes its display number once it takes connections.
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) {
            Fail("Xvfb gave no display");
            return;
        }
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        const char* wm[] = {"openbox", "--sm-disable", nullptr};
        if (posix_spawnp(&openbox_, "openbox", nullptr, nullptr, const_cast<char**>(wm), environ) != 0) {
            openbox_ = 0;
            Fail("openbox cannot be started (scripts/install-deps installs it)");
            return;
        }
        ok_ = true;
    }
    ~Desktop() {
        for (pid_t pid : {openbox_, xvfb_}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    void Fail(const char* what) { error_ = what; }

    pid_t xvfb_ = 0;
    pid_t openbox_ = 0;
    std::string display_;
    bool ok_ = false;
    std::string error_;
};

Desktop* g_desktop = nullptr;

// The root window names a window manager's check window once one manages the display.
bool WindowManagerRunning() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool running = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            running = p && xcb_get_property_value_length(p) > 0;
            std::free(p);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return running;
}

class WindowManagerTest : public kova_test::ServerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_desktop && g_desktop->ok()) << (g_desktop ? g_desktop->error() : "no desktop");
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

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    int result = 1;
    {
        std::unique_ptr<Desktop> desktop;
        if (!listing) desktop = std::make_unique<Desktop>();
        g_desktop = desktop.get();
        setenv("QT_QPA_PLATFORM", desktop && desktop->ok() ? "xcb" : "offscreen", 1);
        {
            QApplication app(argc, argv);
            ::testing::InitGoogleTest(&argc, argv);
            plat::SetUnansweredModalHandler([](const std::string& what) { ADD_FAILURE() << what; });
            plat::ModalScript::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
            result = RUN_ALL_TESTS();
        }
        g_desktop = nullptr;
    }
    return result;
}
