// The viewer's channel settings dialogs driven by clicks and keys on their controls, with the
// session's connections as scripted peers: what each stores in the control's profile and in
// the channels, and which channels it restarts.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <fstream>
#include <set>
#include <vector>

#include "platform/base/ports.h"
#include "platform/profile/profile.h"
#include "platform/profile/protect.h"
#include "platform/resources/language_id.h"
#include "platform/draw/surface.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/pictures.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/modal_script.h"
#include "temp_dir.h"
#include "tests/okarin/fake_session_host.h"
#include "resources/ids/okarin_settings.h"
#include "webcontrol/settings/alarm_audio_dlg.h"
#include "webcontrol/settings/change_server_dlg.h"
#include "webcontrol/record/avi_file_name.h"
#include "webcontrol/settings/record_setup_dlg.h"
#include "webcontrol/viewer/viewer_dlg.h"

// The dialog templates and strings the tests run against. SetUp wraps this table in a module and
// makes it the current resource handle.
extern const plat::ResourceTable okarin_test_resources;

namespace {

using namespace okarin;
using okarin_test::FakeSessionHost;

// Formats one number into a printf-style pattern for the profile's per-channel key names:
// Numbered("CameraName%d", 3) gives "CameraName3". snprintf cuts any output longer than 63
// characters.
std::string Numbered(const char* format, int n) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// Saves a picture of the dialog as <$OKARIN_SCREENSHOT_DIR>/<name>.png when that is set.
void SaveShot(plat::Dialog& dialog, const char* name) {
    const char* dir = std::getenv("OKARIN_SCREENSHOT_DIR");
    // An unset or empty variable turns the shot off, so normal runs write no files.
    if (!dir || !*dir) return;
    dialog.widget()->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

void Settle() {
    // Runs pending events three times, so work posted by a click or key has run before the test
    // looks at the dialog.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void Click(plat::Dialog& d, int id) {
    QWidget* w = d.GetDlgItem(id);
    // An ASSERT in a helper only leaves the helper; the calling test goes on and reports the
    // failure.
    ASSERT_NE(w, nullptr) << id;
    // The click lands in the middle of the control.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    Settle();
}

// Clicks into the edit box, selects what it holds and types `text` over it.
void Type(plat::Dialog& d, int id, const std::string& text) {
    QWidget* w = d.GetDlgItem(id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    // Characters are typed one by one, so an edit box's length limit applies as it would for a
    // user; the 31-character test depends on this.
    QTest::keyClicks(w, QString::fromStdString(text));
    Settle();
}

// Moves the combo box's choice to `index` with the arrow keys, as a user does.
void Choose(plat::Dialog& d, int id, int index) {
    auto* combo = qobject_cast<QComboBox*>(d.GetDlgItem(id));
    ASSERT_NE(combo, nullptr) << id;
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
    Settle();
}

// Each test writes its profile under its own key, so what one test stores cannot reach another.
// The session is started only after the test has written that profile.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = std::make_unique<plat::ResourceModule>(&okarin_test_resources);
        plat::SetResourceHandle(module_.get());
        // The key ends in the test's name, for example
        // OkarinSettingsRecordOkStopsOnlyTheChannelsThatRecord.
        key_ = std::string("OkarinSettings") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        // The session goes before the resource handle is cleared; the module itself stays until
        // the fixture is destroyed.
        session_.reset();
        plat::SetResourceHandle(nullptr);
    }
    plat::Profile Profile() const { return plat::Profile(key_); }
    // The session as the viewer starts it, after the test has written the profile.
    CViewerSession& Start() {
        // Calling Start again replaces the previous session, which the audio test does once per
        // case.
        session_ = std::make_unique<CViewerSession>(host_, key_);
        session_->serverAddress = "127.0.0.1";
        // ChangeGroup defaults to 0 when the profile has none, and that is the group the
        // change-server dialog first shows.
        session_->changeGroup = Profile().GetInt("", "ChangeGroup", 0);
        session_->Connect();
        return *session_;
    }
    // These read back what a dialog stored for one live channel; -1 means the entry was never
    // written.
    int LiveAudio(int ch) const { return Profile().GetInt("CameraInfo\\Live\\Audio", Numbered("CameraName%d", ch), -1); }
    int LiveAlarm(int ch) const { return Profile().GetInt("CameraInfo\\Live\\Alarm", Numbered("CameraName%d", ch), -1); }
    int StoredMode(int ch) const {
        return Profile().GetInt("CameraInfo\\CameraStatus", Numbered("CameraStatus%d", ch), -1);
    }
    std::string RowValue(int group, const char* field, const char* value, int ch) const {
        // Reads one change-server row value, "?" when absent. RowValue(0, "CameraName",
        // "CameraName%d", 3) reads key CameraName3 in section CameraInfo\ChangeServer0\CameraName.
        return Profile().GetString(Numbered("CameraInfo\\ChangeServer%d\\", group) + field, Numbered(value, ch), "?");
    }

    std::unique_ptr<plat::ResourceModule> module_;
    std::string key_;
    FakeSessionHost host_;
    std::unique_ptr<CViewerSession> session_;
};

// ---- templates ----

TEST_F(SettingsDialogTest, EveryControlOfTheMapsIsInItsTemplateOnce) {
    // The 113 switched controls plus the master switch, the alarm boxes and the record boxes, each
    // with their other controls, are checked against their dialog's template.
    std::vector<int> change = CChangeServerDlg::SwitchedControls();
    ASSERT_EQ(change.size(), 113u);
    change.push_back(IDC_CHANGE_ON);
    std::vector<int> alarm(CAlarmAudioDlg::kAlarmBoxes.begin(), CAlarmAudioDlg::kAlarmBoxes.end());
    alarm.insert(alarm.end(), {IDC_AUDIO_ON, IDC_AUDIO_CHANNEL, IDC_BEEP_ON, IDC_BEEP_ALL_ON, IDC_BEEP_ALL_OFF});
    std::vector<int> record(CRecordSetupDlg::kRecordBoxes.begin(), CRecordSetupDlg::kRecordBoxes.end());
    record.insert(record.end(), {IDC_REC_ON, IDC_REC_FOLDER, IDC_REC_BROWSE, IDC_REC_ALL_ON, IDC_REC_ALL_OFF});
    struct Case {
        int dialog;
        std::vector<int> ids;
    };
    const Case cases[] = {{IDD_CHANGE_SERVER, change},
                          {IDD_ALARM_AUDIO, alarm},
                          {IDD_RECORD_SETUP, record},
                          {IDD_PTZ_CAMERA, {IDC_PTZ_CAMERA_INDEX}}};
    for (const Case& c : cases) {
        const plat::DialogTemplate* t = module_->FindDialog(static_cast<uint32_t>(c.dialog));
        ASSERT_NE(t, nullptr) << c.dialog;
        // A duplicate in a list would make the set smaller than the list.
        EXPECT_EQ(std::set<int>(c.ids.begin(), c.ids.end()).size(), c.ids.size()) << "a map names an id twice";
        for (int id : c.ids) {
            int found = 0;
            // Counting matches over the whole template makes both a missing control (0) and one
            // placed twice (2) fail.
            for (uint32_t i = 0; i < t->controlCount; ++i) found += t->controls[i].id == id ? 1 : 0;
            EXPECT_EQ(found, 1) << "dialog " << c.dialog << " control " << id;
        }
    }
    // The row passwords are masked; nothing else of the rows is.
    const plat::DialogTemplate* t = module_->FindDialog(IDD_CHANGE_SERVER);
    for (uint32_t i = 0; i < t->controlCount; ++i) {
        const int id = t->controls[i].id;
        // The sixteen password edits run from IDC_CHANGE_PASSWORD_FIRST to 15 past it; every other
        // control of the change-server template must lack the password style.
        const bool password = id >= IDC_CHANGE_PASSWORD_FIRST && id < IDC_CHANGE_PASSWORD_FIRST + 16;
        EXPECT_EQ((t->controls[i].style & plat::kStylePassword) != 0, password) << id;
    }
}

// ---- change server ----

TEST_F(SettingsDialogTest, MasterSwitchPutsChannelsWithAnAddressIntoChangeServerModeAndOffPutsAllLive) {
    CViewerSession& session = Start();
    plat::ModalScript script;
    script.Dialog(IDD_CHANGE_SERVER, [&](plat::Dialog& d) {
        // Every switched control starts disabled and is enabled by the master switch. Rows 0 and 5
        // get an address, row 0 a password, row 5 camera index 6, and row 3 only a name.
        for (int id : CChangeServerDlg::SwitchedControls()) ASSERT_FALSE(d.IsDlgItemEnabled(id)) << id;
        Click(d, IDC_CHANGE_ON);
        for (int id : CChangeServerDlg::SwitchedControls()) ASSERT_TRUE(d.IsDlgItemEnabled(id)) << id;
        Type(d, IDC_CHANGE_ADDRESS_FIRST + 0, "192.0.2.10");
        Type(d, IDC_CHANGE_PASSWORD_FIRST + 0, "s3cret");
        Type(d, IDC_CHANGE_ADDRESS_FIRST + 5, "192.0.2.15");
        Choose(d, IDC_CHANGE_CAMERA_FIRST + 5, 6);
        // A name without an address is stored as typed and leaves the channel live.
        Type(d, IDC_CHANGE_NAME_FIRST + 3, "Gate");
        SaveShot(d, "okarin-change-server");
        Click(d, plat::IDOK);
    });
    CChangeServerDlg first(session);
    EXPECT_EQ(first.DoModal(), plat::IDOK);
    EXPECT_EQ(first.masterSwitch(), 1);
    // Only the rows with an address go into kChangeServer, both in the channels and in the
    // profile; row 3's name alone leaves channel 3 live.
    for (int ch = 0; ch < 16; ++ch) {
        const int expected = ch == 0 || ch == 5 ? CCameraChannel::kChangeServer : CCameraChannel::kLive;
        EXPECT_EQ(session.GetChannel(ch).mode, expected) << ch;
        EXPECT_EQ(StoredMode(ch), expected) << ch;
    }
    EXPECT_EQ(session.GetChannel(0).current().RemoteIPAddr, "192.0.2.10");
    EXPECT_EQ(session.GetChannel(5).current().CameraIndex, 6);
    EXPECT_EQ(RowValue(0, "CameraName", "CameraName%d", 3), "Gate");
    const std::string stored = RowValue(0, "Password", "Password%d", 0);
    // The stored password differs from the typed one, but Unprotect gives it back. The row's
    // address and camera index reach the channels at once.
    EXPECT_NE(stored, "s3cret") << "the password is stored protected";
    EXPECT_EQ(plat::Unprotect(stored).value_or(""), "s3cret");
    // OK writes the group shown, which is 0 here.
    EXPECT_EQ(Profile().GetInt("", "ChangeGroup", -1), 0);

    // The switch comes back on; turned off, every channel goes live and the rows stay stored.
    script.Dialog(IDD_CHANGE_SERVER, [&](plat::Dialog& d) {
        // A new dialog reads the master switch, the row addresses and the camera choice back from
        // what OK stored.
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_CHANGE_ON), 1);
        EXPECT_EQ(d.GetDlgItemText(IDC_CHANGE_ADDRESS_FIRST + 5), "192.0.2.15");
        EXPECT_EQ(d.GetCurSel(IDC_CHANGE_CAMERA_FIRST + 5), 6);
        Click(d, IDC_CHANGE_ON);
        for (int id : CChangeServerDlg::SwitchedControls()) ASSERT_FALSE(d.IsDlgItemEnabled(id)) << id;
        Click(d, plat::IDOK);
    });
    CChangeServerDlg second(session);
    EXPECT_EQ(second.DoModal(), plat::IDOK);
    // masterSwitch reports the switch as it was at OK.
    EXPECT_EQ(second.masterSwitch(), 0);
    for (int ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(session.GetChannel(ch).mode, CCameraChannel::kLive) << ch;
        EXPECT_EQ(StoredMode(ch), CCameraChannel::kLive) << ch;
    }
    EXPECT_EQ(RowValue(0, "RemoteIPAddr", "RemoteIPAddr%d", 0), "192.0.2.10");
    EXPECT_EQ(RowValue(0, "RemoteIPAddr", "RemoteIPAddr%d", 5), "192.0.2.15");
}

TEST_F(SettingsDialogTest, GroupChangeStoresTheShownGroupBeforeLoadingTheChosenOne) {
    // Row 2 of group index 1 is stored before the session starts, in section ChangeServer1 under
    // the keys RemoteIPAddr2 and CameraName2.
    Profile().WriteString("CameraInfo\\ChangeServer1\\RemoteIPAddr", "RemoteIPAddr2", "198.51.100.2");
    Profile().WriteString("CameraInfo\\ChangeServer1\\CameraName", "CameraName2", "Dock");
    CViewerSession& session = Start();
    plat::ModalScript script;
    script.Dialog(IDD_CHANGE_SERVER, [&](plat::Dialog& d) {
        // With no ChangeGroup in the profile, the dialog opens on index 0.
        EXPECT_EQ(d.GetCurSel(IDC_CHANGE_GROUP), 0);
        Click(d, IDC_CHANGE_ON);
        Type(d, IDC_CHANGE_ADDRESS_FIRST + 2, "192.0.2.2");
        Type(d, IDC_CHANGE_NAME_FIRST + 2, "Lobby");
        // Moving the group choice does several things before any OK: it saves index 0's rows to
        // the profile, loads index 1's rows into the controls, and changes the session's group and
        // channel 2's change-server address.
        Choose(d, IDC_CHANGE_GROUP, 1);
        // Group 1 was stored already when group 2 shows.
        EXPECT_EQ(RowValue(0, "RemoteIPAddr", "RemoteIPAddr%d", 2), "192.0.2.2");
        EXPECT_EQ(RowValue(0, "CameraName", "CameraName%d", 2), "Lobby");
        EXPECT_EQ(d.GetDlgItemText(IDC_CHANGE_ADDRESS_FIRST + 2), "198.51.100.2");
        EXPECT_EQ(d.GetDlgItemText(IDC_CHANGE_NAME_FIRST + 2), "Dock");
        EXPECT_EQ(session.changeGroup, 1);
        EXPECT_EQ(session.GetChannel(2).changeServer.RemoteIPAddr, "198.51.100.2");
        Click(d, plat::IDCANCEL);
    });
    CChangeServerDlg dialog(session);
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    // Cancel keeps what the group change stored and the group last chosen; only OK writes the
    // group to the profile.
    EXPECT_EQ(RowValue(0, "RemoteIPAddr", "RemoteIPAddr%d", 2), "192.0.2.2");
    EXPECT_EQ(session.changeGroup, 1);
    // -1 is only the read's default, so no ChangeGroup entry exists after Cancel.
    EXPECT_EQ(Profile().GetInt("", "ChangeGroup", -1), -1);
}

TEST_F(SettingsDialogTest, RowTextsStopAt31CharactersAndPasswordsAreMasked) {
    CViewerSession& session = Start();
    const std::string longText(40, 'k');
    plat::ModalScript script;
    script.Dialog(IDD_CHANGE_SERVER, [&](plat::Dialog& d) {
        Click(d, IDC_CHANGE_ON);
        for (int first : {IDC_CHANGE_NAME_FIRST, IDC_CHANGE_ADDRESS_FIRST, IDC_CHANGE_USER_FIRST,
                          IDC_CHANGE_PASSWORD_FIRST}) {
            // 40 characters are typed into row 7 of each of the four text columns, and every box
            // keeps only the first 31.
            Type(d, first + 7, longText);
            EXPECT_EQ(d.GetDlgItemText(first + 7), longText.substr(0, 31)) << first;
        }
        // Only the password column hides its text; the user column beside it shows it.
        for (int ch = 0; ch < 16; ++ch) {
            auto* password = qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_CHANGE_PASSWORD_FIRST + ch));
            auto* user = qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_CHANGE_USER_FIRST + ch));
            ASSERT_TRUE(password && user);
            EXPECT_EQ(password->echoMode(), QLineEdit::Password) << ch;
            EXPECT_EQ(user->echoMode(), QLineEdit::Normal) << ch;
        }
        Click(d, plat::IDOK);
    });
    CChangeServerDlg dialog(session);
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    // The cut text is what reaches channel 7's change-server password after OK.
    EXPECT_EQ(session.GetChannel(7).changeServer.Password, longText.substr(0, 31));
}

// ---- alarm and audio ----

TEST_F(SettingsDialogTest, AudioOkLeavesExactlyOneLiveChannelWithSound) {
    // An edited profile gives two live channels sound; a change-server row has its own flag.
    Profile().WriteInt("CameraInfo\\Live\\Audio", "CameraName3", 1);
    Profile().WriteInt("CameraInfo\\Live\\Audio", "CameraName9", 1);
    Profile().WriteInt("CameraInfo\\ChangeServer0\\Audio", "CameraIndex7", 1);
    Profile().WriteInt("", "Audio", 1);
    Profile().WriteInt("", "AudioIndex", 3);
    struct Case {
        bool turnOff;
        int choose;
        int withSound;  // -1: none
    };
    // Both cases choose channel 5, and the second also turns audio off. withSound names the one
    // channel that must end with sound, or -1 for none.
    const Case cases[] = {{false, 5, 5}, {true, 5, -1}};
    for (const Case& c : cases) {
        // Each case starts a new session from the profile, so the second case begins with what the
        // first case's OK stored.
        CViewerSession& session = Start();
        plat::ModalScript script;
        script.Dialog(IDD_ALARM_AUDIO, [&](plat::Dialog& d) {
            Choose(d, IDC_AUDIO_CHANNEL, c.choose);
            if (c.turnOff) {
                Click(d, IDC_AUDIO_ON);
                // Turning audio off disables the channel choice.
                EXPECT_FALSE(d.IsDlgItemEnabled(IDC_AUDIO_CHANNEL));
            } else {
                SaveShot(d, "okarin-alarm-audio");
            }
            Click(d, plat::IDOK);
        });
        CAlarmAudioDlg dialog(session);
        EXPECT_EQ(dialog.DoModal(), plat::IDOK);
        // OK clears live.Audio on every other channel, including 3 and 9 from the edited profile,
        // both in the channels and in the profile.
        for (int ch = 0; ch < 16; ++ch) {
            const int expected = ch == c.withSound ? 1 : 0;
            EXPECT_EQ(session.GetChannel(ch).live.Audio, expected) << ch;
            EXPECT_EQ(LiveAudio(ch), expected) << ch;
        }
        // The change-server row's own flag is left as it was in both cases.
        EXPECT_EQ(session.GetChannel(7).changeServer.Audio, 1);
        EXPECT_EQ(Profile().GetInt("CameraInfo\\ChangeServer0\\Audio", "CameraIndex7", 0), 1);
        // The chosen index is stored even when audio is off; only the Audio switch records the off
        // state.
        EXPECT_EQ(Profile().GetInt("", "AudioIndex", -1), c.choose);
        EXPECT_EQ(Profile().GetInt("", "Audio", -1), c.turnOff ? 0 : 1);
    }
}

TEST_F(SettingsDialogTest, BeepSwitchEnablesTheAlarmBoxesWhichOkStoresPerChannel) {
    CViewerSession& session = Start();
    plat::ModalScript script;
    script.Dialog(IDD_ALARM_AUDIO, [&](plat::Dialog& d) {
        // All alarm boxes and the all-on button start disabled while the beep switch is off.
        for (int box : CAlarmAudioDlg::kAlarmBoxes) EXPECT_FALSE(d.IsDlgItemEnabled(box)) << box;
        EXPECT_FALSE(d.IsDlgItemEnabled(IDC_BEEP_ALL_ON));
        Click(d, IDC_BEEP_ON);
        for (int box : CAlarmAudioDlg::kAlarmBoxes) EXPECT_TRUE(d.IsDlgItemEnabled(box)) << box;
        // All on ticks every box, and the next click then unticks box 8 alone.
        Click(d, IDC_BEEP_ALL_ON);
        Click(d, CAlarmAudioDlg::kAlarmBoxes[8]);
        Click(d, plat::IDOK);
    });
    CAlarmAudioDlg dialog(session);
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    // OK stores the switch in the session and as Alarm in the profile, and each channel's
    // live.Alarm in both places.
    EXPECT_EQ(session.alarmBeepOn, 1);
    EXPECT_EQ(Profile().GetInt("", "Alarm", -1), 1);
    for (int ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(session.GetChannel(ch).live.Alarm, ch == 8 ? 0 : 1) << ch;
        EXPECT_EQ(LiveAlarm(ch), ch == 8 ? 0 : 1) << ch;
    }
}

// ---- recording ----

TEST_F(SettingsDialogTest, RecordOkStopsOnlyTheChannelsThatRecord) {
    Profile().WriteInt("", "Rec", 1);
    Profile().WriteString("", "RecPath", "/var/tmp/avi/");
    // Recording starts on for channels 2 and 9; the clicks below tick box 4 and untick box 9.
    Profile().WriteInt("CameraInfo\\Rec", "CameraStatus2", 1);
    Profile().WriteInt("CameraInfo\\Rec", "CameraStatus9", 1);
    CViewerSession& session = Start();
    std::vector<int> stopped;
    plat::ModalScript script;
    script.Dialog(IDD_RECORD_SETUP, [&](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_REC_FOLDER), "/var/tmp/avi/");
        Click(d, CRecordSetupDlg::kRecordBoxes[4]);
        Click(d, CRecordSetupDlg::kRecordBoxes[9]);
        SaveShot(d, "okarin-record-setup");
        Click(d, plat::IDOK);
    });
    // The callback collects the index of each channel the dialog passes to it.
    CRecordSetupDlg dialog(session, [&](CCameraChannel& ch) { stopped.push_back(ch.index()); });
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    // After OK, exactly the channels that record, 2 and 4, are passed in index order. Channel 9,
    // which stopped recording, is not.
    EXPECT_EQ(stopped, (std::vector<int>{2, 4}));
    for (int ch = 0; ch < 16; ++ch) {
        const int on = ch == 2 || ch == 4 ? 1 : 0;
        EXPECT_EQ(session.GetChannel(ch).aviRecord, on) << ch;
        EXPECT_EQ(Profile().GetInt("CameraInfo\\Rec", Numbered("CameraStatus%d", ch), -1), on) << ch;
    }
}

TEST_F(SettingsDialogTest, EmptyRecordFolderShowsTheVideosFolderAndBrowseReplacesIt) {
    CViewerSession& session = Start();
    std::vector<int> stopped;
    plat::ModalScript script;
    script.Dialog(IDD_RECORD_SETUP, [&](plat::Dialog& d) {
        // With no Rec or RecPath stored, the folder box shows DefaultRecordFolder, not the root.
        // The folder, browse and all-on/off controls stay disabled until recording is turned on.
        EXPECT_EQ(d.GetDlgItemText(IDC_REC_FOLDER), okarin::DefaultRecordFolder());
        EXPECT_NE(d.GetDlgItemText(IDC_REC_FOLDER), "/");
        for (int id : {IDC_REC_FOLDER, IDC_REC_BROWSE, IDC_REC_ALL_ON, IDC_REC_ALL_OFF})
            EXPECT_FALSE(d.IsDlgItemEnabled(id)) << id;
        Click(d, IDC_REC_ON);
        for (int box : CRecordSetupDlg::kRecordBoxes) EXPECT_TRUE(d.IsDlgItemEnabled(box)) << box;
        // Browse takes its answer from the folder queued with script.Folder and puts it into the
        // folder box.
        Click(d, IDC_REC_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_REC_FOLDER), "/srv/recordings");
        Click(d, IDC_REC_ALL_ON);
        Click(d, plat::IDOK);
    });
    // Registered before DoModal, so the answer is waiting when browse asks for a folder.
    script.Folder("/srv/recordings");
    CRecordSetupDlg dialog(session, [&](CCameraChannel& ch) { stopped.push_back(ch.index()); });
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    // All on ticked all sixteen boxes, so all sixteen channels reach the callback.
    EXPECT_EQ(stopped.size(), 16u);
    EXPECT_EQ(Profile().GetString("", "RecPath"), "/srv/recordings");
    EXPECT_EQ(Profile().GetInt("", "Rec", -1), 1);
    EXPECT_EQ(session.recordFolder, "/srv/recordings");
}

// The folder the dialog offers for an empty setting is the one the recorder writes to, however
// the user's folder settings name the videos folder (the home folder itself and a relative
// value are refused by the recorder).
TEST_F(SettingsDialogTest, EmptyRecordFolderOffersTheRecordersOwnFolder) {
    CViewerSession& session = Start();
    // HOME must be set. The test moves XDG_CONFIG_HOME to a temporary folder, so user-dirs.dirs is
    // read from there.
    const std::string home = std::getenv("HOME");
    kova_test::TempDir config;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // A videos folder under the home folder is taken as given. The home folder itself, with or
    // without a trailing slash, and a relative value both give home/Videos.
    const struct {
        const char* line;
        std::string folder;
    } cases[] = {
        {"XDG_VIDEOS_DIR=\"$HOME/Filme\"", home + "/Filme"},
        {"XDG_VIDEOS_DIR=\"$HOME/\"", home + "/Videos"},
        {"XDG_VIDEOS_DIR=\"$HOME\"", home + "/Videos"},
        {"XDG_VIDEOS_DIR=\"relative\"", home + "/Videos"},
    };
    for (const auto& c : cases) {
        // The temporary stream truncates the file, so each case sees only its own line.
        std::ofstream(config.file("user-dirs.dirs")) << c.line << "\n";
        ASSERT_EQ(okarin::DefaultRecordFolder(), c.folder) << c.line;
        plat::ModalScript script;
        script.Dialog(IDD_RECORD_SETUP, [&](plat::Dialog& d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_REC_FOLDER), c.folder) << c.line;
            Click(d, plat::IDCANCEL);
        });
        CRecordSetupDlg dialog(session, [](CCameraChannel&) {});
        EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    }
    // The variable is put back, or removed when it was unset, so later tests read the user's own
    // settings.
    if (saved) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

// The control's own English library, found beside the built module as the control finds it:
// the browse button shows the library's picture, drawn as it is, and no text beside it.
TEST_F(SettingsDialogTest, RecordBrowseButtonShowsTheLibrarysPicture) {
    // The system language is forced to US English only while the library loads; an empty function
    // then removes the override.
    plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
    const plat::ResourceModule* library = plat::LoadLanguageResourceDll(plat::kAppWebControl, KOVA_PROGRAM_DIR);
    plat::SetSystemLanguageForTest({});
    ASSERT_NE(library, nullptr) << "the control's English library in " << KOVA_PROGRAM_DIR;
    const std::unique_ptr<plat::Surface> picture = plat::LoadIconResource(IDI_REC_BROWSE);
    ASSERT_NE(picture, nullptr);
    // Both images are converted to RGB32 so their pixels can be compared value for value.
    const QImage icon = picture->image().convertToFormat(QImage::Format_RGB32);
    CViewerSession& session = Start();
    plat::ModalScript script;
    QImage shown;
    QString text;
    script.Dialog(IDD_RECORD_SETUP, [&](plat::Dialog& d) {
        Click(d, IDC_REC_ON);  // the button is enabled with recording on
        SaveShot(d, "okarin-record-setup-library");
        auto* browse = qobject_cast<QPushButton*>(d.GetDlgItem(IDC_REC_BROWSE));
        ASSERT_NE(browse, nullptr);
        text = browse->text();
        shown = browse->grab().toImage().convertToFormat(QImage::Format_RGB32);
        Click(d, plat::IDCANCEL);
    });
    CRecordSetupDlg dialog(session, {});
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(text, "");
    // The picture appears one to one somewhere on the drawn button.
    bool found = false;
    // Every offset where the picture fits inside the button is tried. The 0xFFFFFF mask drops the
    // alpha byte, and a single differing pixel rejects an offset.
    for (int y = 0; !found && y + icon.height() <= shown.height(); ++y)
        for (int x = 0; !found && x + icon.width() <= shown.width(); ++x) {
            bool same = true;
            for (int py = 0; same && py < icon.height(); ++py)
                for (int px = 0; same && px < icon.width(); ++px)
                    same = (shown.pixel(x + px, y + py) & 0xFFFFFF) == (icon.pixel(px, py) & 0xFFFFFF);
            found = same;
        }
    EXPECT_TRUE(found) << "button " << shown.width() << "x" << shown.height() << ", picture " << icon.width() << "x"
                       << icon.height();
}

// ---- the viewer's buttons ----

class ScriptedLinks : public LinkMaker {
public:
    std::unique_ptr<Link> MakeLink(LinkEvents* events) override { return host.MakeLink(events); }
    FakeSessionHost host;
};

// Skin buttons are the viewer's child windows, found by ChildById and clicked in their middle as
// Click does.
void ClickSkin(CViewerDlg& viewer, int id) {
    plat::Wnd* button = viewer.ChildById(id);
    ASSERT_NE(button, nullptr) << id;
    QWidget* w = button->widget();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    Settle();
}

TEST_F(SettingsDialogTest, ViewerButtonsRunTheSettingsDialogs) {
    ScriptedLinks links;
    plat::ModalScript script;
    script.Dialog(201, [&](plat::Dialog& d) {
        // The dialog scripted under 201 is the viewer itself, so the button clicks run inside its
        // modal loop. Its port 81 link is first reported connected.
        auto& viewer = static_cast<CViewerDlg&>(d);
        CommandLink& commands = viewer.session()->commands();
        links.host.Latest(plat::PortNumber(81))->events->OnLinkConnected(0);
        commands.ptzCamera = 4;
        ClickSkin(viewer, 233);
        // The PTZ dialog opens on the camera the command link holds, 4, and its OK changes it to
        // 6.
        EXPECT_EQ(commands.ptzCamera, 6);
        // The camera chosen stays with the viewer: the server is not told.
        EXPECT_TRUE(links.host.Latest(plat::PortNumber(81))->sent.empty());
        ClickSkin(viewer, 251);
        EXPECT_EQ(viewer.changeServerFlag, 1);
        for (int id : {249, 252, 260}) ClickSkin(viewer, id);
        ClickSkin(viewer, 245);
    });
    script.Dialog(IDD_PTZ_CAMERA, [&](plat::Dialog& d) {
        EXPECT_EQ(d.GetCurSel(IDC_PTZ_CAMERA_INDEX), 4);
        Choose(d, IDC_PTZ_CAMERA_INDEX, 6);
        SaveShot(d, "okarin-ptz-camera");
        Click(d, plat::IDOK);
    });
    script.Dialog(IDD_CHANGE_SERVER, [&](plat::Dialog& d) {
        Click(d, IDC_CHANGE_ON);
        Type(d, IDC_CHANGE_ADDRESS_FIRST + 1, "192.0.2.1");
        Click(d, plat::IDOK);
    });
    // Dialogs that only need to open and close are answered with Cancel directly; the record setup
    // is listed twice and must open twice.
    script.Dialog(IDD_ALARM_AUDIO, plat::IDCANCEL);
    script.Dialog(IDD_RECORD_SETUP, plat::IDCANCEL);
    script.Dialog(IDD_RECORD_SETUP, plat::IDCANCEL);
    CViewerDlg viewer("127.0.0.1", key_, &links);
    EXPECT_EQ(viewer.DoModal(), plat::IDOK);
    // No scripted answer is left, so every dialog registered above was opened by one of the
    // clicks.
    EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
