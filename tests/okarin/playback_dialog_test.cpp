// The remote playback dialog driven as a person drives it (clicks on its check box and
// buttons, keys in its lists) against a recording TCP 81 peer on loopback: what reaches the
// server for each entry, and which channels the dialog switches.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <functional>

#include "platform/profile/profile.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/okarin_playback_book.h"
#include "tests/okarin/recording_command_peer.h"
#include "tests/okarin/save_shot.h"
#include "ui_support.h"
#include "webcontrol/playback/playback_dlg.h"
#include "webcontrol/viewer/async_link.h"
#include "webcontrol/viewer/session/viewer_session.h"

// Resource table from another translation unit; SetUp wraps it in a ResourceModule and installs
// that as the resource handle, and TearDown clears the handle again.
extern const plat::ResourceTable okarin_test_resources;

namespace {

using namespace okarin_ids;
using okarin::CCameraChannel;
using okarin::CPlaybackDlg;
using okarin_test::RecordingCommandPeer;

// Profile key shared by the fixture and the session: SetUp writes channel 7's status under it, the
// session is built with it, and TearDown deletes that section.
constexpr const char* kKey = "OkarinPlaybackTest";

// Session host whose links are real asynchronous sockets, so the session talks to
// RecordingCommandPeer over loopback; drawing and beeps are dropped, and messages are kept for the
// final checks.
class SocketHost : public okarin::SessionHost {
public:
    std::unique_ptr<okarin::Link> MakeLink(okarin::LinkEvents* events) override { return maker_.MakeLink(events); }
    void DrawChannel(int) override {}
    void Beep() override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;

private:
    okarin::AsyncLinkMaker maker_;
};

// Runs the event loop three times rather than once, so events posted while earlier ones are
// handled are handled too; it waits for no condition.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Clicks the middle of the control so the press lands inside it; a missing control fails the test
// and returns from this helper only.
void Click(plat::Dialog& dialog, int id) {
    QWidget* w = dialog.GetDlgItem(id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    Settle();
}

// Focus goes first so the keys reach this control; with no keys it only focuses and settles, which
// leaves the selection where it was.
void Keys(plat::Dialog& dialog, int id, std::initializer_list<Qt::Key> keys) {
    QWidget* w = dialog.GetDlgItem(id);
    ASSERT_NE(w, nullptr) << id;
    w->setFocus();
    for (Qt::Key k : keys) QTest::keyClick(w, k);
    Settle();
}

// One file name per recording; the digit before the bracket repeats every ten, so the Gate number
// keeps names distinct, and a count of 0 gives an empty list.
std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("2026121" + std::to_string(i % 10) + "(Gate" + std::to_string(i) + ").QDR");
    return names;
}

class PlaybackDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = std::make_unique<plat::ResourceModule>(&okarin_test_resources);
        plat::SetResourceHandle(module_.get());
        // Channel 7 shows another server's camera; playback puts it back to live.
        plat::Profile(kKey).WriteInt("CameraInfo\\CameraStatus", "CameraStatus7", CCameraChannel::kChangeServer);
    }
    void TearDown() override {
        session_.reset();
        peer_.reset();
        plat::Profile(kKey).DeleteSection("CameraInfo\\CameraStatus");
        plat::SetResourceHandle(nullptr);
    }
    // Builds a fresh peer and session for each case, so Received starts empty and seen_ is zeroed
    // to match; it returns once the peer has accepted the session's connection.
    void Start(int recordings) {
        session_.reset();
        seen_ = 0;
        peer_.reset();  // its port is taken again
        peer_ = std::make_unique<RecordingCommandPeer>(Names(recordings));
        session_ = std::make_unique<okarin::CViewerSession>(host_, kKey);
        session_->serverAddress = "127.0.0.1";
        session_->Connect();
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return peer_->accepted() > 0; }));
        Settle();
    }
    // Runs the dialog; `act` gets it once the server's list has come.
    void Run(const std::function<void(plat::Dialog&)>& act, const std::function<void(plat::ModalScript&)>& more = {}) {
        script_.reset();  // the old script hands the hook back first
        script_ = std::make_unique<plat::ModalScript>();
        // When the playback dialog opens, the script waits for its list, runs act, and closes the
        // dialog with Cancel if act left it open, so DoModal can return.
        script_->Dialog(IDD_PLAYBACK, [&](plat::Dialog& dialog) {
            auto& playback = static_cast<CPlaybackDlg&>(dialog);
            // The dialog asks for its list as it opens, which is why every Sent result begins with
            // T.
            ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return !playback.WaitingForList(); }));
            ASSERT_TRUE(session_->commands().IsReplyComplete());
            act(dialog);
            if (!dialog.IsEnded()) Click(dialog, plat::IDCANCEL);
        });
        if (more) more(*script_);
        CPlaybackDlg dialog(*session_);
        dialog.DoModal();
    }
    // What the server got since the last call, once a closing "C" has arrived behind it.
    std::string Sent() {
        session_->SendCommand("C");
        EXPECT_TRUE(kova_test::ProcessEventsUntil([&] {
            const std::string got = peer_->Received();
            return !got.empty() && got.back() == 'C';
        }));
        const std::string got = peer_->Received();
        const std::string news = got.substr(seen_, got.size() - 1 - seen_);
        seen_ = got.size();
        return news;
    }

    SocketHost host_;
    std::unique_ptr<plat::ResourceModule> module_;
    std::unique_ptr<RecordingCommandPeer> peer_;
    std::unique_ptr<okarin::CViewerSession> session_;
    std::unique_ptr<plat::ModalScript> script_;
    size_t seen_ = 0;
};

TEST_F(PlaybackDialogTest, OnlyTheFortyEntriesTheServerKnowsSendTheirByte) {
    struct Case {
        int recordings;
        std::initializer_list<Qt::Key> keys;  // in the recording list
        int entry;
        std::string sent;                     // after "T"
        uint32_t message;                     // 0: none, the dialog ends
    };
    // With 41 names, entries 0 and 39 are sent as one byte each, 0x00 and 0x27, followed by D; the
    // 41st entry, index 40, sends nothing and raises a message, and with no recordings nothing is
    // chosen.
    const Case cases[] = {
        {41, {}, 0, std::string("\x00" "D", 2), 0},
        {41, {Qt::Key_End, Qt::Key_Up}, 39, "\x27" "D", 0},
        {41, {Qt::Key_End}, 40, "", IDS_PLAYBACK_BEYOND_LIST},
        {0, {}, -1, "", IDS_PLAYBACK_NONE_CHOSEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Start(c.recordings);
        bool ended = false;
        Run(
            [&](plat::Dialog& dialog) {
                // Before the check box is on, the list holds every name but is disabled, and the
                // step control is hidden.
                EXPECT_EQ(dialog.GetItemCount(IDC_PLAYBACK_LIST), c.recordings);
                EXPECT_FALSE(dialog.IsDlgItemVisible(IDC_PLAYBACK_STEP));
                EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_PLAYBACK_LIST));
                Click(dialog, IDC_PLAYBACK_ON);
                EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_PLAYBACK_LIST));
                // Three Downs from the first channel select channel 3, the playbackChannel
                // expected below.
                Keys(dialog, IDC_PLAYBACK_CHANNEL, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down});
                Keys(dialog, IDC_PLAYBACK_LIST, c.keys);
                EXPECT_EQ(dialog.GetCurSel(IDC_PLAYBACK_LIST), c.entry);
                if (c.entry == 39) okarin_test::SaveShot(dialog.widget(), "okarin-playback-entry-39");
                // A valid entry ends the dialog; otherwise the script answers the message box with
                // OK, and the dialog stays open until Run cancels it, which sends nothing further.
                Click(dialog, plat::IDOK);
                ended = dialog.IsEnded();
            },
            [&](plat::ModalScript& s) {
                if (c.message) s.MessageBox(c.message, plat::IDOK);
            });
        EXPECT_EQ(Sent(), "T" + c.sent);
        EXPECT_EQ(ended, c.message == 0);
        okarin::CommandLink& commands = session_->commands();
        if (c.message) {
            // Nothing is kept and no channel changes: the user chooses again.
            EXPECT_EQ(commands.playbackOn, 0);
            EXPECT_EQ(session_->GetChannel(3).mode, CCameraChannel::kLive);
            EXPECT_EQ(session_->GetChannel(7).mode, CCameraChannel::kChangeServer);
            continue;
        }
        EXPECT_EQ(commands.playbackOn, 1);
        EXPECT_EQ(commands.playbackChannel, 3);
        EXPECT_EQ(commands.recordingIndex, c.entry);
        EXPECT_EQ(commands.stepMode, 0);
        // Only channel 3 plays back; channel 7, stored with the change-server status, is live as
        // well.
        for (int ch = 0; ch < okarin::CViewerSession::kChannels; ++ch)
            EXPECT_EQ(session_->GetChannel(ch).mode, ch == 3 ? CCameraChannel::kPlayback : CCameraChannel::kLive) << ch;
        const CCameraChannel& three = session_->GetChannel(3);
        // Channel 3 now uses the playback camera index 17, the guest name and the chosen file
        // name.
        EXPECT_EQ(three.current().CameraIndex, 17);
        EXPECT_EQ(three.GetName(), Names(c.recordings)[static_cast<size_t>(c.entry)]);
        EXPECT_EQ(three.current().Name, "LOOKONLY");
    }
    // The dialog's messages went through scripted message boxes, so the host was never asked to
    // show one.
    EXPECT_TRUE(host_.messages.empty());
}

TEST_F(PlaybackDialogTest, ReopeningShowsThePreviousChoicesAndAsksForAFreshList) {
    Start(5);
    Run([&](plat::Dialog& dialog) {
        Click(dialog, IDC_PLAYBACK_ON);
        Keys(dialog, IDC_PLAYBACK_CHANNEL, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down});
        Keys(dialog, IDC_PLAYBACK_LIST, {Qt::Key_Down, Qt::Key_Down});
        Click(dialog, plat::IDOK);
    });
    ASSERT_EQ(session_->GetChannel(3).mode, CCameraChannel::kPlayback);
    session_->commands().stepMode = 2;  // as the viewer's step keeps it
    Run([&](plat::Dialog& dialog) {
        // The reopened dialog restores the check box, the channel and the entry from the kept
        // state while it asks for a new list.
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_PLAYBACK_ON), 1);
        EXPECT_EQ(dialog.GetCurSel(IDC_PLAYBACK_CHANNEL), 3);
        EXPECT_EQ(dialog.GetCurSel(IDC_PLAYBACK_LIST), 2);
        EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_PLAYBACK_CHANNEL));
        // Playback off: channel 3 goes back to live.
        Click(dialog, IDC_PLAYBACK_ON);
        EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_PLAYBACK_CHANNEL));
        EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_PLAYBACK_LIST));
        Click(dialog, plat::IDOK);
    });
    // Both dialogs' bytes arrive in one Sent: each opening sends T and each OK two more bytes,
    // ending in D with playback on and F with it off.
    EXPECT_EQ(Sent(), std::string("T\x02" "DT\x02" "F", 6));
    EXPECT_EQ(session_->commands().playbackOn, 0);
    EXPECT_EQ(session_->GetChannel(3).mode, CCameraChannel::kLive);
    // Channel 3's camera index goes back to its live value, 3.
    EXPECT_EQ(session_->GetChannel(3).current().CameraIndex, 3);
    // Cancel sends and keeps nothing.
    Run([&](plat::Dialog& dialog) {
        Click(dialog, IDC_PLAYBACK_ON);
        Click(dialog, plat::IDCANCEL);
    });
    EXPECT_EQ(Sent(), "T");
    EXPECT_EQ(session_->commands().playbackOn, 0);
}

}  // namespace
