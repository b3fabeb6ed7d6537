// The browser control's viewer (its dialog in this process, driven as a person drives it)
// against the real server program, started as a person starts it: two of its channels are
// recorded into AVI files for thirty seconds and read back by ffprobe, one of the server's
// recordings is played back in channel 3, and a channel is switched to a camera of a second
// server program.
//
// Both programs are started once for the whole test program and ended with SIGTERM at its
// end; each test looks at what they serve.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/models/user_list.h"
#include "platform/base/systime.h"
#include "platform/profile/profile.h"
#include "platform/profile/protect.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/okarin_playback_book.h"
#include "resources/ids/okarin_settings.h"
#include "server_program.h"
#include "server_setup.h"
#include "temp_dir.h"
#include "tests/dayfiles/recording_maker.h"
#include "tests/okarin/dialog_click.h"
#include "tests/okarin/save_shot.h"
#include "tests/okarin/shifted_link.h"
#include "tests/video/video_probe.h"
#include "ui_support.h"
#include "webcontrol/record/avi_recorder.h"
#include "webcontrol/settings/record_setup_dlg.h"
#include "webcontrol/viewer/async_link.h"
#include "webcontrol/viewer/viewer_dlg.h"

extern const plat::ResourceTable okarin_test_resources;

namespace {

using namespace kova_test;
using okarin::CCameraChannel;
using okarin::CViewerDlg;

// The second server listens this much further up and is reached as another loopback address.
constexpr int kSecondShift = 100;
constexpr const char* kSecondAddress = "127.0.0.2";
// How long a wait for the programs may take on a loaded machine before the test gives up.
constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(60);

// The two running programs, shared by every test.
struct TwoServerPrograms {
    TempDir root;
    std::unique_ptr<ServerProgram> first, second;
    std::string startFailure;
    std::string recording;  // the catalogue entry the first one offers
};
TwoServerPrograms* g_programs = nullptr;

std::unique_ptr<ServerProgram> StartServerProgram(const std::string& root, int portOffset, int devices,
                                                  const ServerAccount& account, std::string* recording,
                                                  std::string* why) {
    std::filesystem::create_directories(root);
    ServerProgramOptions options;
    options.program = KOVA_SERVER_PROGRAM;
    options.root = root;
    options.portOffset = portOffset;
    options.syntheticDevices = devices;
    auto server = std::make_unique<ServerProgram>(options);
    ServerSetup setup;
    setup.cameras = 2 * devices;
    setup.accounts = {account};
    // The program lists the folders of the cameras that record.
    if (recording) setup.recording = {Recording::kContinuous};
    const std::string folder = WriteServerSetup(*server, setup);
    // A recording of today's first minute, beside the day file camera 1 writes (an older day
    // would be purged by it), in the folder the program lists for remote playback.
    if (recording) {
        const plat::SYSTEMTIME today = plat::GetLocalTime();
        *recording = folder + "/" + plat::FormatLocalTime("%Y%m%d", plat::TimeNow()) + "(Gate).QDR";
        const auto atMidnight = [&](int n) {
            plat::SYSTEMTIME t = today;
            t.wHour = 0;
            t.wMinute = 0;
            t.wSecond = static_cast<uint16_t>(n);
            t.wMilliseconds = 0;
            return t;
        };
        if (!MakeRecording(*recording, 12, 6, atMidnight)) *why = "the recording could not be made";
    }
    if (why->empty()) server->Start(why);
    return server;
}

// The viewer's connections: the first server by its address, the second by its own.
class TwoServerLinks : public okarin::LinkMaker {
public:
    std::unique_ptr<okarin::Link> MakeLink(okarin::LinkEvents* events) override {
        return std::make_unique<okarin_test::ShiftedLink>(maker_.MakeLink(events), kSecondAddress, kSecondShift,
                                                          secondConnects);
    }
    int secondConnects = 0;

private:
    okarin::AsyncLinkMaker maker_;
};

class OkarinProgramTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        g_programs = new TwoServerPrograms;
        const std::string root = g_programs->root.path();
        // The first program on the test's own ports with two cameras, the second further up
        // with two cameras and an account the first one does not know.
        g_programs->first = StartServerProgram(root + "/first", -1, 1,
                                               {"alice", "secret", UserAccount::kRemoteView}, &g_programs->recording,
                                               &g_programs->startFailure);
        if (!g_programs->startFailure.empty()) return;
        g_programs->second = StartServerProgram(root + "/second", g_programs->first->Port(0) + kSecondShift, 1,
                                                {"bob", "north", UserAccount::kRemoteView}, nullptr,
                                                &g_programs->startFailure);
    }
    static void TearDownTestSuite() {
        // Each program ends as a service manager ends it: cleanly, with nothing reported.
        for (auto* server : {g_programs->second.get(), g_programs->first.get()}) {
            if (!server || !server->Running()) continue;
            const ServerEnding ending = server->Stop();
            EXPECT_TRUE(ending.exited && ending.status == 0) << ending.output;
            EXPECT_EQ(ending.sanitizerReport, "");
        }
        delete g_programs;
        g_programs = nullptr;
    }

protected:
    void SetUp() override {
        ASSERT_EQ(g_programs->startFailure, "");
        plat::SetResourceHandle(&module_);
    }
    void TearDown() override { plat::SetResourceHandle(nullptr); }

    // Runs the viewer for the first server, its address book holding alice's account;
    // `act` drives it, then its close button ends it. `nested` answers the dialogs it opens.
    void RunViewer(const char* profileKey, const std::function<void(CViewerDlg&)>& act,
                   const std::function<void(plat::ModalScript&)>& nested) {
        plat::Profile profile(profileKey);
        profile.WriteInt("", "ServerNumber", 1);
        profile.WriteString("ServerGroup\\Server0", "IPAddr", "127.0.0.1");
        profile.WriteString("ServerGroup\\Server0", "Username", "alice");
        profile.WriteString("ServerGroup\\Server0", "Password", plat::Protect("secret").value());
        script_.Dialog(201, [&](plat::Dialog& d) {
            auto& dialog = static_cast<CViewerDlg&>(d);
            act(dialog);
            Click(dialog, 245);
            ProcessEventsUntil([&] { return dialog.IsEnded(); });
        });
        nested(script_);
        CViewerDlg dialog("127.0.0.1", profileKey, &links_);
        EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    }
    // A click, and a moment for what it posted and the replies it asked for.
    static void Click(plat::Dialog& dialog, int id) {
        okarin_test::ClickDialogControl(dialog, id);
        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    static void Type(plat::Dialog& dialog, int id, const std::string& text) {
        QWidget* edit = dialog.GetDlgItem(id);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }

    const plat::ResourceModule module_{&okarin_test_resources};
    plat::ModalScript script_;
    TwoServerLinks links_;
};

TEST_F(OkarinProgramTest, TwoChannelsRecordIntoAviFilesForThirtySeconds) {
    TempDir folder;
    struct Recorded {
        std::string path;
        int frames = 0;
    };
    std::vector<Recorded> recorded;
    RunViewer("OkarinProgramAvi", [&](CViewerDlg& dialog) {
        okarin::CViewerSession& s = *dialog.session();
        ASSERT_TRUE(ProcessEventsUntil([&] { return s.GetChannel(0).HasPicture() && s.GetChannel(1).HasPicture(); },
                                       kPatience));
        // Recording on for the first two cameras, into the test's folder.
        Click(dialog, 252);
        ASSERT_EQ(script_.pending(), 1u);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(ProcessEventsUntil([&] {
            return s.GetChannel(0).aviRecorder().recording() && s.GetChannel(1).aviRecorder().recording();
        }));
        const auto recorded30s = std::chrono::seconds(30) - (std::chrono::steady_clock::now() - started);
        ProcessEventsUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(recorded30s));
        // Recording off: the dialog's OK closes the files of the ticked channels.
        Click(dialog, 252);
        ASSERT_EQ(script_.pending(), 0u);
        for (int ch : {0, 1}) {
            okarin::CAviRecorder& rec = s.GetChannel(ch).aviRecorder();
            EXPECT_EQ(rec.recording(), 0);
            rec.WaitIdle();
            EXPECT_EQ(rec.droppedFrames(), 0);
            recorded.push_back({rec.path(), rec.frameCounter()});
        }
        EXPECT_EQ(s.GetChannel(2).aviRecorder().path(), "");
    }, [&](plat::ModalScript& script) {
        script.Dialog(okarin::IDD_RECORD_SETUP, [&](plat::Dialog& d) {
            Click(d, okarin::IDC_REC_ON);
            Type(d, okarin::IDC_REC_FOLDER, folder.path());
            Click(d, okarin::CRecordSetupDlg::kRecordBoxes[0]);
            Click(d, okarin::CRecordSetupDlg::kRecordBoxes[1]);
            Click(d, plat::IDOK);
        });
        script.Dialog(okarin::IDD_RECORD_SETUP, [&](plat::Dialog& d) {
            Click(d, okarin::IDC_REC_ON);
            Click(d, plat::IDOK);
        });
    });
    // The camera names the server gave name the files.
    ASSERT_EQ(recorded.size(), 2u);
    const char* names[] = {"(CH1).avi", "(CH2).avi"};
    for (size_t i = 0; i < recorded.size(); ++i) {
        const std::string& path = recorded[i].path;
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(folder.path())) << path;
        EXPECT_TRUE(path.ends_with(names[i])) << path;
        const video_test::ProbedStream probed = video_test::Probe(path);
        ASSERT_TRUE(probed.read) << path;
        EXPECT_EQ(probed.width, 320);
        EXPECT_EQ(probed.height, 240);
        EXPECT_EQ(probed.frameRate, "15/1");
        EXPECT_GT(recorded[i].frames, 0) << path;
        EXPECT_EQ(probed.frames, recorded[i].frames) << path << ": every picture that arrived is one frame";
    }
}

TEST_F(OkarinProgramTest, OneOfTheServersRecordingsPlaysBackInChannelThree) {
    ASSERT_TRUE(std::filesystem::exists(g_programs->recording)) << g_programs->recording;
    RunViewer("OkarinProgramPlayback", [&](CViewerDlg& dialog) {
        okarin::CViewerSession& s = *dialog.session();
        ASSERT_TRUE(ProcessEventsUntil([&] { return s.GetChannel(0).HasPicture(); }, kPatience));
        Click(dialog, 261);
        ASSERT_EQ(script_.pending(), 0u);
        Click(dialog, 257);  // play forward
        const CCameraChannel& three = s.GetChannel(3);
        // The recording's pictures carry its own times, within the day's first minute.
        ASSERT_TRUE(ProcessEventsUntil([&] {
            return three.mode == CCameraChannel::kPlayback && three.HasPicture() && three.GetFrameTime().wHour == 0 &&
                   three.GetFrameTime().wMinute == 0;
        }, kPatience)) << "mode " << three.mode << ", picture " << three.HasPicture() << ", status " << three.status
            << ", hour " << three.GetFrameTime().wHour;
        EXPECT_EQ(three.current().CameraIndex, 17);
        EXPECT_EQ(three.GetName(), g_programs->recording);
        EXPECT_EQ(three.status, CCameraChannel::kNormal);
        EXPECT_EQ(s.GetChannel(1).mode, CCameraChannel::kLive);
        okarin_test::SaveShot(dialog.widget(), "okarin-program-playback");
    }, [&](plat::ModalScript& script) {
        script.Dialog(okarin_ids::IDD_PLAYBACK, [&](plat::Dialog& d) {
            // The list is the server's: the recording from another day, and the day file
            // camera 1 is writing once its first batch is out.
            ASSERT_TRUE(ProcessEventsUntil([&] { return d.GetItemCount(okarin_ids::IDC_PLAYBACK_LIST) >= 1; }));
            Click(d, okarin_ids::IDC_PLAYBACK_ON);
            int entry = -1;
            for (int i = 0; i < d.GetItemCount(okarin_ids::IDC_PLAYBACK_LIST); ++i)
                if (d.GetItemText(okarin_ids::IDC_PLAYBACK_LIST, i) == g_programs->recording) entry = i;
            ASSERT_GE(entry, 0) << d.GetItemText(okarin_ids::IDC_PLAYBACK_LIST, 0);
            QWidget* list = d.GetDlgItem(okarin_ids::IDC_PLAYBACK_LIST);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Home);
            for (int i = 0; i < entry; ++i) QTest::keyClick(list, Qt::Key_Down);
            QWidget* channels = d.GetDlgItem(okarin_ids::IDC_PLAYBACK_CHANNEL);
            channels->setFocus();
            for (int i = 0; i < 3; ++i) QTest::keyClick(channels, Qt::Key_Down);
            Click(d, plat::IDOK);
        });
    });
}

TEST_F(OkarinProgramTest, AChannelSwitchedToACameraOfTheSecondServerShowsItsPictures) {
    RunViewer("OkarinProgramTwoServers", [&](CViewerDlg& dialog) {
        okarin::CViewerSession& s = *dialog.session();
        CCameraChannel& channel = s.GetChannel(4);
        ASSERT_TRUE(ProcessEventsUntil([&] { return s.GetChannel(0).HasPicture(); }, kPatience));
        EXPECT_EQ(links_.secondConnects, 0);
        Click(dialog, 251);
        ASSERT_EQ(script_.pending(), 0u);
        EXPECT_EQ(channel.mode, CCameraChannel::kChangeServer);
        EXPECT_EQ(channel.current().CameraIndex, 1);
        // Only the second server knows bob: a picture under his account came from it.
        ASSERT_TRUE(ProcessEventsUntil([&] { return channel.HasPicture(); }, kPatience));
        EXPECT_EQ(channel.status, CCameraChannel::kNormal);
        EXPECT_GT(links_.secondConnects, 0);
        EXPECT_EQ(channel.GetName(), "North yard");
        EXPECT_EQ(s.GetChannel(0).current().RemoteIPAddr, "127.0.0.1");
    }, [&](plat::ModalScript& script) {
        script.Dialog(okarin::IDD_CHANGE_SERVER, [&](plat::Dialog& d) {
            Click(d, okarin::IDC_CHANGE_ON);
            Type(d, okarin::IDC_CHANGE_NAME_FIRST + 4, "North yard");
            Type(d, okarin::IDC_CHANGE_ADDRESS_FIRST + 4, kSecondAddress);
            Type(d, okarin::IDC_CHANGE_USER_FIRST + 4, "bob");
            Type(d, okarin::IDC_CHANGE_PASSWORD_FIRST + 4, "north");
            QTest::keyClick(d.GetDlgItem(okarin::IDC_CHANGE_CAMERA_FIRST + 4), Qt::Key_Down);
            Click(d, plat::IDOK);
        });
    });
}

}  // namespace
