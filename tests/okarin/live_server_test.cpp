// The viewer session against the real server on loopback (the core with its remote servers
// on the test's shifted ports): all sixteen channels show live pictures, the microphone's
// sound is decoded and played into a sink, the catalogue comes back, a pan/tilt/zoom letter
// reaches the server, and a server that refuses the guest shows "Password Error".
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "platform/audio/wave_device.h"
#include "platform/base/ports.h"
#include "platform/com/inproc_server.h"
#include "platform/draw/back_buffer.h"
#include "platform/profile/profile.h"
#include "platform/profile/protect.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/modal_script.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "server/net/http_request.h"
#include "server/net/remote_control_server.h"
#include "server/recording/recorder.h"
#include "tests/dayfiles/recording_maker.h"
#include "platform/base/folders.h"
#include "temp_dir.h"
#include "tests/net/loopback_client.h"
#include "tests/okarin/save_shot.h"
#include "tests/video/video_probe.h"
#include "webcontrol/record/avi_recorder.h"
#include "tests/server_app/server_fixture.h"
#include "ui_support.h"
#include "webcontrol/viewer/async_link.h"
#include "webcontrol/viewer/viewer_dlg.h"
#include "webcontrol/viewer/session/viewer_session.h"

// Builds a server core in SetUp with remote control on, one remote-view account, sixteen enabled
// channels and pan/tilt/zoom allowed, then drives a viewer session or viewer dialog against it on
// loopback. ToneIn takes the server's microphone place through the wave-in factory, SinkOut counts
// into the shared SoundSink whatever the session plays, and LiveHost keeps the session's draw
// count and messages for the checks. Tests call StartSession and then PollUntil, which runs the
// session's video and audio polling on this thread until a condition holds or time runs out. The
// dialog tests register a ModalScript callback per dialog template before DoModal, and the last
// test spawns the host program and ends it with SIGTERM. Fixture teardown destroys the session
// before the core and clears the factory, so no test inherits the previous one's microphone or
// connections.
extern const plat::ResourceTable okarin_test_resources;

namespace {

using kova_test::PumpUntil;
using okarin::CCameraChannel;

// A microphone that hears a steady tone, as fast as it is read.
class ToneIn : public plat::WaveIn {
public:
    // Returns 0 as soon as stop is signalled within the 20 ms wait, which ends the reader; when it
    // is not, every call still costs that 20 ms before the buffer is filled.
    size_t Read(uint8_t* buffer, size_t bytes, plat::Event& stop) override {
        if (stop.Wait(20)) return 0;
        // Rounds the request down to whole 16-bit samples: 641 bytes become 640, and a 1-byte
        // request returns 0 even though stop was not set.
        bytes &= ~size_t{1};
        for (size_t i = 0; i < bytes; i += 2) {
            // The phase steps 0.7 radian per sample and sample_ carries over between calls, so
            // consecutive buffers continue one tone; the amplitude 9000 stays inside the int16
            // range.
            const auto v = static_cast<int16_t>(9000 * std::sin(0.7 * static_cast<double>(sample_++)));
            // Copies the sample in native byte order through memcpy, so buffer + i need not be
            // aligned for int16_t.
            std::memcpy(buffer + i, &v, 2);
        }
        return bytes;
    }
    bool IsNull() const override { return false; }

private:
    // Index of the next sample across all reads, used as the sine's phase step.
    uint64_t sample_ = 0;
};

// Written by SinkOut from the session's playback and read by the test body, so both counters are
// touched only while lock is held.
struct SoundSink {
    std::mutex lock;
    size_t blocks = 0;
    size_t bytes = 0;
};
class SinkOut : public plat::WaveOut {
public:
    explicit SinkOut(SoundSink& s) : s_(s) {}
    // Discards the audio but counts the block and its size, and always reports success so playback
    // keeps going.
    bool Write(const uint8_t*, size_t bytes, plat::Event&) override {
        std::lock_guard<std::mutex> hold(s_.lock);
        ++s_.blocks;
        s_.bytes += bytes;
        return true;
    }
    void Drain(plat::Event&) override {}
    bool IsNull() const override { return false; }

private:
    SoundSink& s_;
};

// Creates links through AsyncLinkMaker, counts DrawChannel calls, ignores beeps and keeps every
// ShowMessage text so tests can require that no error was shown.
class LiveHost : public okarin::SessionHost {
public:
    std::unique_ptr<okarin::Link> MakeLink(okarin::LinkEvents* events) override { return maker_.MakeLink(events); }
    void DrawChannel(int) override { ++draws; }
    void Beep() override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    int draws = 0;
    std::vector<std::string> messages;

private:
    okarin::AsyncLinkMaker maker_;
};

class LiveServerTest : public kova_test::ServerTest {
protected:
    // The microphone factory, the RemoteControl value and the command server options are in place
    // before the core is made and its settings loaded, so the core built here sees them; the final
    // assertion stops every test early if the remote server did not start.
    void SetUp() override {
        ServerTest::SetUp();
        plat::SetWaveInFactoryForTest([](int, const plat::WaveFormat&) { return std::make_unique<ToneIn>(); });
        plat::Profile(ServerProfileKey()).WriteInt("", "RemoteControl", 1);
        kova_test::SetChannelCount(16);
        core_ = MakeServerCore(nullptr, buffer_, ServerProfileKey());
        core_->GetUserList().AddUser("alice", "secret", UserAccount::kRemoteView);
        for (int ch = 0; ch < 16; ++ch) core_->GetDvrSystem().EnableChannel(ch, 1);
        // Pan/tilt/zoom must be allowed for the letters sent by the command tests to be counted by
        // the controller.
        core_->m_bPtzEnable = 1;
        ServerServicesOf(*core_).SetCommandServerOptions(CommandServerOptions());
        core_->LoadServerSettings();
        ASSERT_TRUE(ServerServicesOf(*core_).GetRemoteServer().IsStarted());
    }
    void TearDown() override {
        // The session goes first, while the core it is connected to still exists; clearing the
        // factory keeps ToneIn out of tests that follow.
        session_.reset();
        core_.reset();
        plat::SetWaveInFactoryForTest({});
        ServerTest::TearDown();
    }
    // The limits of the server's TCP 81.
    virtual RemoteControlOptions CommandServerOptions() const { return {}; }
    // Constructs the new session before the assignment destroys any previous one, so callers that
    // need the old session gone first must reset it themselves; every session's sound goes into
    // the same sink_, so counts add up across sessions within a test.
    void StartSession(const std::string& user, const std::string& password) {
        session_ = std::make_unique<okarin::CViewerSession>(
            host_, "OkarinLive", [this](const plat::WaveFormat&) { return std::make_unique<SinkOut>(sink_); });
        session_->serverAddress = "127.0.0.1";
        session_->userName = user;
        session_->password = password;
        session_->Connect();
    }
    // The address book's one entry: this server and the account the viewer logs in with.
    static void WriteAddressBook(const char* profileKey) {
        // The profile key chooses the reader: OkarinLive is the key StartSession gives the
        // session, while the dialog tests write under the key their dialog is built with.
        plat::Profile profile(profileKey);
        profile.WriteInt("", "ServerNumber", 1);
        profile.WriteString("ServerGroup\\Server0", "IPAddr", "127.0.0.1");
        profile.WriteString("ServerGroup\\Server0", "Username", "alice");
        // The password is stored only in its protected form from plat::Protect; value() is taken
        // without a check, so a failing Protect is not handled here.
        profile.WriteString("ServerGroup\\Server0", "Password", plat::Protect("secret").value());
    }
    // Polls as the dialog's timers do, until `done`.
    bool PollUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
        // Video is polled on every pump tick and audio on every 30th, and done is checked after
        // polling; returns false if timeoutMs passes first.
        int ticks = 0;
        return PumpUntil(
            [&] {
                session_->PollVideo();
                if (++ticks % 30 == 0) session_->PollAudio();
                return done();
            },
            timeoutMs);
    }

    // Handed to MakeServerCore as its back buffer.
    plat::BackBuffer buffer_;
    std::unique_ptr<CDvrCore> core_;
    LiveHost host_;
    SoundSink sink_;
    // Declared last so that, even without TearDown, it is destroyed before sink_ and host_, which
    // it refers to.
    std::unique_ptr<okarin::CViewerSession> session_;
};

TEST_F(LiveServerTest, AllSixteenChannelsShowLivePicturesAndSoundPlays) {
    StartSession("alice", "secret");
    // Sound is asked for on channel 0 only, before polling starts.
    session_->GetChannel(0).live.Audio = 1;
    const bool allShow = PollUntil([&] {
        for (int ch = 0; ch < 16; ++ch)
            if (!session_->GetChannel(ch).HasPicture()) return false;
        return true;
    });
    ASSERT_TRUE(allShow);
    for (int ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(session_->GetChannel(ch).status, CCameraChannel::kNormal) << ch;
        EXPECT_FALSE(session_->GetChannel(ch).GetName().empty()) << ch;
    }
    ASSERT_TRUE(PollUntil([&] {
        std::lock_guard<std::mutex> hold(sink_.lock);
        return sink_.blocks > 0;
    }));
    std::lock_guard<std::mutex> hold(sink_.lock);
    // Checks the running total, so blocks of any size pass as long as all bytes together are whole
    // 640-byte units: 1280 passes, 1000 does not.
    EXPECT_EQ(sink_.bytes % 640, 0u);
    // An empty list means the session never reported an error such as a refused login.
    EXPECT_TRUE(host_.messages.empty());
}

TEST_F(LiveServerTest, CatalogueComesBackAndPanTiltZoomLettersReachTheServer) {
    StartSession("alice", "secret");
    // A viewer that has logged in on TCP 912 may command; wait for the first picture.
    ASSERT_TRUE(PollUntil([&] { return session_->GetChannel(0).HasPicture(); }));
    // Seeded with a marker so the later inequality shows the request replaced the list.
    std::vector<std::string> names = {"stale"};
    // Both callbacks pump this thread's events, which the server on this thread needs in order to
    // answer; the first always returns true.
    const bool complete = session_->commands().RequestCatalogue(
        [] {
            kova_test::PumpFor(50);
            return true;
        },
        [](int) { kova_test::PumpFor(100); }, &names);
    EXPECT_TRUE(complete);
    EXPECT_NE(names, std::vector<std::string>{"stale"});
    // Sent and dropped commands are summed, so the check passes whether the controller forwards
    // the letter or drops it; only that it reached the server is tested.
    const size_t before = core_->GetPtzController().CommandsSent() + core_->GetPtzController().CommandsDropped();
    session_->SendCommand("x");
    EXPECT_TRUE(PumpUntil([&] {
        // Waits for the controller to finish its queue before the counters are read on each pass.
        core_->GetPtzController().WaitIdle();
        return core_->GetPtzController().CommandsSent() + core_->GetPtzController().CommandsDropped() > before;
    }));
}

// The server's TCP 81 with an idle limit of a second, so the test sees it close the session's
// command connection as a server does after two idle minutes.
class IdleCommandServerTest : public LiveServerTest {
protected:
    RemoteControlOptions CommandServerOptions() const override {
        RemoteControlOptions options;
        // With an idle limit of 1000 ms checked every 100 ms, the server closes an unused
        // connection after about 1.0 to 1.1 seconds.
        options.idleMs = 1000;
        options.idleCheckMs = 100;
        return options;
    }
};

TEST_F(IdleCommandServerTest, CommandsStillArriveAfterTheServerClosedTheIdleConnection) {
    StartSession("alice", "secret");
    // A viewer that has logged in on TCP 912 may command; then the connection idles.
    ASSERT_TRUE(PollUntil([&] { return session_->GetChannel(0).HasPicture(); }));
    // The session's command connection must first be seen closed, so the catalogue request below
    // has to open it again.
    ASSERT_TRUE(PollUntil([&] { return !session_->commands().IsOpen(); })) << "the server closes the idle connection";
    std::vector<std::string> names = {"stale"};
    const bool complete = session_->commands().RequestCatalogue(
        [] {
            kova_test::PumpFor(50);
            return true;
        },
        [](int) { kova_test::PumpFor(100); }, &names);
    EXPECT_TRUE(complete) << "the recording list comes over a connection built again";
    EXPECT_NE(names, std::vector<std::string>{"stale"});
    // A second wait for the close makes the pan letter also travel over a reopened connection.
    ASSERT_TRUE(PollUntil([&] { return !session_->commands().IsOpen(); })) << "idle again";
    const size_t before = core_->GetPtzController().CommandsSent() + core_->GetPtzController().CommandsDropped();
    session_->SendCommand("x");
    EXPECT_TRUE(PumpUntil([&] {
        core_->GetPtzController().WaitIdle();
        return core_->GetPtzController().CommandsSent() + core_->GetPtzController().CommandsDropped() > before;
    })) << "the pan letter reaches the server";
    // The streamed front() is only evaluated when the expectation fails, that is when messages is
    // not empty.
    EXPECT_TRUE(host_.messages.empty()) << host_.messages.front();
}

TEST_F(LiveServerTest, AServerWithoutGuestShowsPasswordErrorUntilTheAddressBookHasAnAccount) {
    // Empty user and password make the server refuse the login; channel 3 is checked as one of the
    // sixteen.
    StartSession("", "");
    ASSERT_TRUE(PollUntil([&] { return session_->GetChannel(3).status == CCameraChannel::kLoginRefused; }));
    EXPECT_FALSE(session_->GetChannel(3).HasPicture());
    // Written under the session's own profile key, so the next session can read the account from
    // it.
    WriteAddressBook("OkarinLive");
    // The refused session is destroyed before the new one is made, so the two never run side by
    // side.
    session_.reset();
    // Credentials are again empty, so the picture awaited below can only come from the address
    // book entry.
    StartSession("", "");
    ASSERT_TRUE(PollUntil([&] { return session_->GetChannel(3).HasPicture(); }));
    EXPECT_EQ(session_->GetChannel(3).status, CCameraChannel::kNormal);
}

}  // namespace

namespace {

using okarin_test::SaveShot;

// The viewer dialog against the server, with the control's templates and texts loaded.
class LiveViewerDialogTest : public LiveServerTest {
protected:
    // The resource handle is set after the base setup and cleared before the base teardown, so the
    // server never sees it.
    void SetUp() override {
        LiveServerTest::SetUp();
        plat::SetResourceHandle(&module_);
    }
    void TearDown() override {
        plat::SetResourceHandle(nullptr);
        LiveServerTest::TearDown();
    }

    // Wraps the test resource table declared at the top; script_ answers the dialogs opened by
    // DoModal in the order tests register them.
    const plat::ResourceModule module_{&okarin_test_resources};
    plat::ModalScript script_;
};

}  // namespace

// The script for template 201 is registered before DoModal, and its callback runs while the dialog
// is open and must end it itself.
TEST_F(LiveViewerDialogTest, DialogShowsSixteenLiveCellsAndFullScreen) {
    WriteAddressBook("Okarin");
    script_.Dialog(201, [&](plat::Dialog& d) {
        auto& dialog = static_cast<okarin::CViewerDlg&>(d);
        okarin::CViewerSession& s = *dialog.session();
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] {
            for (int ch = 0; ch < 16; ++ch)
                if (!s.GetChannel(ch).HasPicture()) return false;
            return true;
        }));
        // A condition that is never true just processes events for 300 ms, letting the cells
        // repaint before the grab.
        kova_test::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        // Every cell of the 16 shows its camera's name in green and its "Live" label in blue.
        const QImage shot = dialog.widget()->grab().toImage();
        // Scans the half-open rectangle from (l, t) to (r, b) and compares only the RGB bits, so
        // alpha in the grabbed image does not matter.
        auto any = [&](int l, int t, int r, int b, QRgb colour) {
            for (int y = t; y < b; ++y)
                for (int x = l; x < r; ++x)
                    if ((shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
            return false;
        };
        for (int cell = 0; cell < 16; ++cell) {
            const okarin::CellRect r = okarin::LayoutModel::Cell(0, cell);
            // The name and label are looked for relative to an offset of 12 and 11 pixels inside
            // each cell's rectangle from LayoutModel.
            const int x = 12 + r.left, y = 11 + r.top;
            // The name's narrow stems seldom cover a whole pixel: bright green ink is enough.
            bool green = false;
            for (int py = y + 4; py < y + 20; ++py)
                for (int px = x + 4; px < x + 60; ++px) {
                    const QRgb p = shot.pixel(px, py);
                    // Any pixel with green at least 200 while red and blue stay at most 120
                    // counts, inside a 56 by 16 pixel area.
                    green = green || (qGreen(p) >= 200 && qRed(p) <= 120 && qBlue(p) <= 120);
                }
            EXPECT_TRUE(green) << cell;
            // The blue label must have at least one exact pure-blue pixel in the 40 by 15 pixel
            // area.
            EXPECT_TRUE(any(x + 120, y + 105, x + 160, y + 120, qRgb(0, 0, 255))) << cell;
        }
        SaveShot(dialog.widget(), "okarin-sixteen");
        // Clicking child 227 must open the full screen view; child 245 later ends the dialog,
        // whose DoModal must return IDOK.
        QTest::mouseClick(dialog.ChildById(227)->widget(), Qt::LeftButton);
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return dialog.fullScreenView() != nullptr; }));
        kova_test::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(500));
        SaveShot(dialog.fullScreenView()->widget(), "okarin-full-screen");
        QTest::mouseClick(dialog.ChildById(245)->widget(), Qt::LeftButton);
        kova_test::ProcessEventsUntil([&] { return dialog.IsEnded(); });
    });
    okarin::CViewerDlg dialog("127.0.0.1", "Okarin");
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
}

TEST_F(LiveViewerDialogTest, ViewerPlaysOneOfTheServersRecordingsBackInChannelThree) {
    CRecorder& recorder = core_->GetDvrSystem().GetCamera(0)->GetRecorder();
    RecorderSettings settings = recorder.GetSettings();
    // Recordings go to a fresh data folder, created after the settings are accepted, so the
    // rebuilt list holds only the file made here.
    settings.folders = {DataFile("recordings")};
    ASSERT_TRUE(recorder.SetSettings(settings));
    std::filesystem::create_directories(settings.folders[0]);
    const std::string recording = settings.folders[0] + "/20261215(Gate).QDR";
    ASSERT_TRUE(kova_test::MakeRecording(recording, 12, 6));
    core_->GetDvrSystem().RebuildRecordingList();
    // Exactly one recording must be listed before the viewer asks for the catalogue.
    ASSERT_EQ(core_->GetDvrSystem().GetRecordingList().Count(), 1u);
    // The playback channel is on, as a server's first start leaves it.
    core_->GetDvrSystem().EnableChannel(17, 1);
    WriteAddressBook("OkarinPlayback");
    script_.Dialog(201, [&](plat::Dialog& d) {
        auto& dialog = static_cast<okarin::CViewerDlg&>(d);
        okarin::CViewerSession& s = *dialog.session();
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return s.GetChannel(3).HasPicture(); }));
        // Clicking child 261 opens dialog 268, scripted below; pending() reaching 0 means that
        // script has run and the dialog closed.
        QTest::mouseClick(dialog.ChildById(261)->widget(), Qt::LeftButton);
        kova_test::ProcessEventsUntil([&] { return script_.pending() == 0; });
        // Play forward; the server plays the recording into its playback channel as its
        // rotation over the channels goes round (its tick, which this core without capture
        // devices does not run).
        QTest::mouseClick(dialog.ChildById(257)->widget(), Qt::LeftButton);
        int tick = 0;
        const okarin::CCameraChannel& three = s.GetChannel(3);
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] {
            // Advances the server's rotation one tick per pass, since nothing else runs it in this
            // core.
            core_->GetDvrSystem().AdvanceRotation(++tick);
            return three.mode == CCameraChannel::kPlayback && three.HasPicture() &&
                   three.GetFrameTime().wYear == kova_test::TestTime(0).wYear;
        })) << "mode " << three.mode << ", picture " << three.HasPicture() << ", status " << three.status
            << ", year " << three.GetFrameTime().wYear;
        // The picture comes from the playback channel enabled above.
        EXPECT_EQ(three.current().CameraIndex, 17);
        EXPECT_EQ(three.GetName(), recording);
        EXPECT_EQ(three.status, CCameraChannel::kNormal);
        EXPECT_EQ(s.GetChannel(2).mode, CCameraChannel::kLive);
        // Each channel polls on its own connection: the live neighbour's picture may still be
        // on its way.
        EXPECT_TRUE(kova_test::ProcessEventsUntil([&] { return s.GetChannel(2).HasPicture(); }));
        kova_test::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        SaveShot(dialog.widget(), "okarin-playback-channel-3");
        QTest::mouseClick(dialog.ChildById(245)->widget(), Qt::LeftButton);
        kova_test::ProcessEventsUntil([&] { return dialog.IsEnded(); });
    });
    script_.Dialog(268, [&](plat::Dialog& playback) {
        // Waits until list 216 shows the one recording the server holds.
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return playback.GetItemCount(216) == 1; }));
        EXPECT_EQ(playback.GetItemText(216, 0), recording);
        SaveShot(playback.widget(), "okarin-playback-dialog");
        QTest::mouseClick(playback.GetDlgItem(275), Qt::LeftButton);
        QWidget* channels = playback.GetDlgItem(215);
        channels->setFocus();
        // Three Down presses move the selection in list 215 three entries; the first dialog's
        // checks expect this to land playback in channel 3.
        for (int i = 0; i < 3; ++i) QTest::keyClick(channels, Qt::Key_Down);
        QWidget* ok = playback.GetDlgItem(plat::IDOK);
        // Clicks the middle of OK explicitly, and the dialog must have ended at once.
        QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(ok->width() / 2, ok->height() / 2));
        EXPECT_TRUE(playback.IsEnded());
    });
    okarin::CViewerDlg dialog("127.0.0.1", "OkarinPlayback");
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    // Playback stays open on the server after the viewer dialog has closed.
    EXPECT_EQ(core_->GetDvrSystem().GetPlayback().IsOpen(), true);
}
namespace {

// Two channels recorded from the real server into AVI files that ffprobe reads.
TEST_F(LiveServerTest, TwoChannelsRecordIntoAviFilesFfprobeReads) {
    kova_test::TempDir dir;
    StartSession("alice", "secret");
    session_->localRecordingOn = 1;
    // AVI files go into a temporary folder removed when dir goes out of scope.
    session_->recordFolder = dir.path();
    session_->GetChannel(1).aviRecord = 1;
    session_->GetChannel(6).aviRecord = 1;
    // 45 pictures each: three seconds of the file's 15 frames a second.
    ASSERT_TRUE(PollUntil([&] {
        return session_->GetChannel(1).aviRecorder().frameCounter() >= 45 &&
               session_->GetChannel(6).aviRecorder().frameCounter() >= 45;
    }));
    // Only the two marked channels record; channel 0 must not.
    EXPECT_EQ(session_->GetChannel(0).aviRecorder().recording(), 0);
    std::vector<std::string> paths;
    std::vector<int> queued;
    for (int ch : {1, 6}) {
        okarin::CAviRecorder& rec = session_->GetChannel(ch).aviRecorder();
        paths.push_back(rec.path());
        // Stopping and then waiting for the recorder to go idle fixes frameCounter as the number
        // of pictures that must be in the file.
        session_->GetChannel(ch).StopAvi();
        rec.WaitIdle();
        // A machine short of time may leave pictures out (and says so); every picture that
        // was taken must be in the file.
        queued.push_back(rec.frameCounter());
        if (rec.droppedFrames() > 0) std::printf("channel %d left %d pictures out\n", ch, rec.droppedFrames());
    }
    ASSERT_NE(paths[0], paths[1]) << "two channels at the same second differ by their camera names";
    for (const std::string& path : paths) {
        EXPECT_EQ(plat::ParentFolder(path), dir.path());
        const video_test::ProbedStream s = video_test::Probe(path);
        ASSERT_TRUE(s.read) << path;
        EXPECT_EQ(s.width, 320);
        EXPECT_EQ(s.height, 240);
        EXPECT_EQ(s.frameRate, "15/1");
        EXPECT_GE(s.frames, 45) << path;
        // The distance of path from paths.data() gives its index, pairing each file with the count
        // queued for the same channel.
        EXPECT_EQ(s.frames, static_cast<long>(queued[static_cast<size_t>(&path - paths.data())])) << path;
    }
    // Any message other than the disk warning fails the test.
    for (const std::string& message : host_.messages)
        EXPECT_NE(message.find("the disk falls behind"), std::string::npos) << message;
}

}  // namespace

namespace {

// The host program as a browser runs it, viewing the real server's page with two channels
// recording; one SIGTERM ends it as the viewer's close button does: exit status 0, the layout
// stored, and both AVI files finished (their index written, every frame read back).
TEST_F(LiveServerTest, TerminatingTheHostFinishesBothRecordings) {
    const std::string programs = KOVA_PROGRAM_DIR;
    {
        std::string why;
        // The module is released at the end of this block, once its server is registered.
        std::unique_ptr<plat::com::InprocServer> module = plat::com::InprocServer::Load(programs + "/Okarin.so", &why);
        ASSERT_TRUE(module) << why;
        ASSERT_EQ(module->RegisterServer(), plat::com::S_OK);
    }
    kova_test::TempDir dir;
    const std::string recordings = dir.file("avi");
    std::filesystem::create_directories(recordings);
    WriteAddressBook("Okarin");
    plat::Profile control("Okarin");
    control.WriteInt("", "Rec", 1);
    control.WriteString("", "RecPath", recordings);
    control.WriteInt("CameraInfo\\Rec", "CameraStatus1", 1);
    control.WriteInt("CameraInfo\\Rec", "CameraStatus6", 1);
    control.WriteInt("DisplayType", "DisplayType", 9);  // starts with the 16 cells, stores 0
    const std::string page = dir.file("page.html");
    // The host opens this page, built for the loopback server.
    std::ofstream(page) << http_request::Page("127.0.0.1");

    const std::string program = programs + "/OkarinHost";
    // posix_spawn needs a null-terminated argument array; the casts only drop const for its
    // signature.
    char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--page"), const_cast<char*>(page.c_str()),
                    nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ), 0);
    // Both files have pictures in them (the server runs on this thread: pump while waiting).
    const auto files = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(recordings))
            if (entry.path().extension() == ".avi" && entry.file_size() > 100000) found.push_back(entry.path());
        return found;
    };
    int status = 0;
    // Also stops if the host exits early; the assertion then fails because fewer than two files
    // exist.
    const bool recording = PumpUntil([&] { return files().size() == 2 || waitpid(pid, &status, WNOHANG) == pid; },
                                     60000);
    ASSERT_TRUE(recording && files().size() == 2) << "the host did not record two channels";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const auto asked = std::chrono::steady_clock::now();
    const bool ended = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
    // An unresponsive host is killed and waited for, so no child is left running before the
    // assertion fails.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "the host ignored SIGTERM while the viewer was open";
    std::printf("the host ended %lld ms after SIGTERM\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // The display type 9 written above must be replaced by 0 on a clean exit.
    EXPECT_EQ(plat::Profile("Okarin").GetInt("DisplayType", "DisplayType", -1), 0) << "the layout is stored";
    for (const std::string& path : files()) {
        const video_test::ProbedStream s = video_test::Probe(path);
        ASSERT_TRUE(s.read) << path;
        EXPECT_EQ(s.width, 320);
        EXPECT_GT(s.frames, 0) << path;
        const std::string bytes = kova_test::ReadWholeFile(path);
        // Without an idx1 chunk, the file was not finished when the host ended.
        EXPECT_NE(bytes.find("idx1"), std::string::npos) << path << ": no index, the file was not finished";
    }
}

}  // namespace
