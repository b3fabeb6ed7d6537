// The browser control's host against the built server program, as a user has them: the
// server started as its own process with sixteen simulated cameras, one recording on its
// disk, pan/tilt/zoom on and an account with the remote-view right; the host fetches the
// server's page with that account, creates the registered control, and the viewer finds the
// account in its address book. Then, from the screen: all sixteen cells show live pictures,
// the microphone's sound plays into a file (the sound library's file output), the remote
// playback dialog lists the recording, and a pan/tilt/zoom pad click reaches the server's log.
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "lib/dayfiles/day_file_name.h"
#include "lib/models/user_list.h"
#include "platform/base/systime.h"
#include "platform/com/guid.h"
#include "platform/com/inproc_server.h"
#include "platform/profile/registration_store.h"
#include "okarin_user_setup.h"
#include "server_program.h"
#include "server_setup.h"
#include "temp_dir.h"
#include "tests/dayfiles/recording_maker.h"
#include "tests/okarin/viewer_close.h"
#include "ui_support.h"
#include "webcontrol/host/control_host.h"
#include "webcontrol/host/page_fetch.h"
#include "webcontrol/host/viewer_page.h"

namespace {

const std::string kControlModule = std::string(KOVA_PROGRAM_DIR) + "/Okarin.so";

// Runs `step` on the loop every 100 ms until it returns true or `seconds` pass.
bool HostWaitFor(const std::function<bool()>& step, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (step()) return true;
        kova_test::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    return step();
}

// With OKARIN_SCREENSHOT_DIR set (a run on an X display), the whole screen as the user sees
// it, window manager and all, saved as <dir>/<name>.png.
void HostSaveScreen(const char* name) {
    const char* dir = std::getenv("OKARIN_SCREENSHOT_DIR");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!dir || !screen) return;
    screen->grabWindow(0).save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// The viewer's full-screen window when one shows.
QWidget* HostFullScreenView(const QWidget* viewer) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != viewer && w->isVisible() && w->isFullScreen()) return w;
    return nullptr;
}

std::string HostFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(OkarinHostAgainstServerProgram, LiveCellsSoundCatalogueAndPanTiltZoom) {
    kova_test::TempDir root;
    kova_test::ServerProgramOptions options;
    options.program = KOVA_SERVER_PROGRAM;
    options.root = root.path();
    options.syntheticDevices = 8;
    options.syntheticFps = 4;
    kova_test::ServerProgram server(options);
    kova_test::ServerSetup setup;
    setup.cameras = 16;
    // The fourth serial port: a machine seldom has one, so the server logs that it has not
    // rather than writing to a real port.
    setup.ptzPort = 3;
    setup.recording = {kova_test::Recording::kOnMotion};  // camera 1's folder holds the recording
    setup.accounts = {{"alice", "secret", UserAccount::kRemoteView}};
    kova_test::WriteServerSetup(server, setup);
    // Today's file in the folder of the camera that records on motion: the catalogue lists the
    // cameras' folders, and an older day's file may be purged while the test runs.
    const std::string recording = dayfile::DayFilePath(kova_test::MotionFolder(server), "Gate", plat::TimeNow());
    ASSERT_TRUE(kova_test::MakeRecording(recording, 6, 3));
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;

    // The viewer's sound goes to the sound library's default output, here a file.
    const std::string sink = root.file("played.raw");
    const std::string soundConfig = root.file("sound.conf");
    kova_test::WriteSoundFileOutput(soundConfig, sink);
    setenv("ALSA_CONFIG_PATH", soundConfig.c_str(), 1);
    unsetenv("KOVA_NULL_AUDIO");

    // What the user set up before: the control registered, the server in its address book,
    // the first camera's sound on.
    {
        std::string problem;
        std::unique_ptr<plat::com::InprocServer> library = plat::com::InprocServer::Load(kControlModule, &problem);
        ASSERT_TRUE(library) << problem;
        ASSERT_EQ(library->RegisterServer(), plat::com::S_OK);
        kova_test::WriteControlUserSetup("127.0.0.1", setup.accounts[0]);
    }

    const okarin::FetchOutcome fetched = okarin::FetchViewerPage(
        "127.0.0.1", server.Port(80),
        [](const std::string&, bool) -> std::optional<okarin::Credentials> { return okarin::Credentials{"alice", "secret"}; });
    ASSERT_TRUE(fetched.ok) << fetched.problem;
    const okarin::ViewerPageResult page = okarin::ParseViewerPage(fetched.page);
    ASSERT_TRUE(page.ok) << page.problem;
    plat::RegistrationStore store;
    okarin::ControlHost host(store);
    std::string problem;
    ASSERT_TRUE(host.Create(page.page.classId, &problem)) << problem;

    bool ran = false, listed = false;
    std::function<void()> checkCatalogue;
    std::string seen;  // what the playback dialog's lists held
    QTimer::singleShot(0, [&] {
        ran = true;
        QWidget* viewer = nullptr;
        ASSERT_TRUE(HostWaitFor([&] { return (viewer = kova_test::ShownViewer()) != nullptr; }, 30));
        QImage shot;
        const bool allLive = HostWaitFor(
            [&] {
                shot = viewer->grab().toImage();
                for (int cell = 0; cell < kova_test::kViewerCells; ++cell)
                    if (!kova_test::ViewerCellIsLive(shot, cell)) return false;
                return true;
            },
            90);
        for (int cell = 0; cell < kova_test::kViewerCells && !allLive; ++cell)
            EXPECT_TRUE(kova_test::ViewerCellIsLive(shot, cell)) << "cell " << cell;
        if (std::getenv("OKARIN_SCREENSHOT_DIR"))  // the window's latest pictures reach the screen
            kova_test::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
        HostSaveScreen("okarin-sixteen-live");

        // Full screen and back: a quick right click leaves it.
        ASSERT_TRUE(kova_test::ClickViewerButton(viewer, 227));
        QWidget* full = nullptr;
        ASSERT_TRUE(HostWaitFor([&] { return (full = HostFullScreenView(viewer)) != nullptr; }, 10));
        kova_test::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
        HostSaveScreen("okarin-full-screen");
        QTest::mouseClick(full, Qt::RightButton, {}, QPoint(full->width() / 2, full->height() / 2));
        EXPECT_TRUE(HostWaitFor([&] { return HostFullScreenView(viewer) == nullptr; }, 10));

        // The first audio poll comes 3 s after the start, the server's reply 3 s later.
        EXPECT_TRUE(HostWaitFor([&] { return kova_test::PlayedSoundBytes(sink) >= kova_test::kPlayedSoundBytes; }, 60))
            << "no sound played into " << sink;

        // The pad's up button sends "w"; the server carries it out on its serial port and
        // says in its log that this machine has no such port (or that it cannot use it).
        const std::string log = server.DataFolder() + "/Control.log";
        ASSERT_TRUE(kova_test::ClickViewerButton(viewer, 241));
        EXPECT_TRUE(HostWaitFor([&] { return HostFileText(log).find("Pan/tilt/zoom port") != std::string::npos; }, 30))
            << HostFileText(log);

        // The remote playback dialog asks TCP 81 for the catalogue when it opens. The button
        // posts its command, and the dialog then runs its own loop: it is looked at from
        // timers of that loop, without waiting in one.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        checkCatalogue = [&listed, &seen, &recording, &checkCatalogue, viewer, end] {
            QWidget* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != viewer && w->isVisible())
                    for (QComboBox* list : w->findChildren<QComboBox*>()) {
                        dialog = w;
                        seen.clear();
                        for (int i = 0; i < list->count(); ++i) seen += list->itemText(i).toStdString() + "\n";
                        for (int i = 0; i < list->count(); ++i)
                            listed = listed || list->itemText(i).toStdString() == recording;
                    }
            if (!listed && std::chrono::steady_clock::now() < end) {
                QTimer::singleShot(100, checkCatalogue);
                return;
            }
            if (dialog)
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == "Cancel") QTest::mouseClick(b, Qt::LeftButton);
            QTimer::singleShot(100, [] { kova_test::ClickViewerClose(); });
        };
        QTimer::singleShot(100, checkCatalogue);
        ASSERT_TRUE(kova_test::ClickViewerButton(viewer, 261));
    });
    EXPECT_EQ(host.PutString("RemoteIPAddr", page.page.address), plat::com::S_OK);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(listed) << "the catalogue did not list " << recording << "; the lists held:\n" << seen;
    EXPECT_TRUE(host.Close());
    const kova_test::ServerEnding ending = server.Stop();
    EXPECT_TRUE(ending.exited) << ending.output;
    EXPECT_EQ(ending.sanitizerReport, "");
}
