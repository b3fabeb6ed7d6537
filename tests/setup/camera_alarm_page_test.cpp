// The alarm page of the camera setup sheet: its tabs (recording storage, pager, voice call,
// alarm notice, voice clip, mail),
// what OK writes into the camera and its jobs, and the range checks that keep the sheet open
// with nothing written.
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <cstdlib>

#include <atomic>
#include <thread>

#include "../audio/tone_wave_in.h"
#include "alert_tab_fixture.h"
#include "lib/alerts/alarm_notify_job.h"
#include "platform/audio/play_sound.h"
#include "platform/audio/wave_device.h"
#include "platform/ui/common_controls.h"
#include "server/setup/camera_setup_sheet.h"
#include "server/setup/rec_alarm_setup.h"
#include "sheet_fixture.h"
#include "temp_dir.h"

namespace {

using namespace sheet_test;
using Strings = std::vector<std::string>;

// Runs the camera setup sheet on camera 0. `act` gets the alarm page and the running sheet, and
// Run returns whatever the sheet's DoModal returned.
class CameraAlarmPage : public SheetTest {
protected:
    // The sheet lives only for this call, so every value a test checks afterwards must have been
    // written into the camera or its jobs.
    int Run(const std::function<void(CAlarmSetupPage&, plat::PropertySheet&)>& act) {
        CCameraSetupSheet sheet(Camera(0).GetName(), nullptr, 1);
        sheet.m_pCamera = &Camera(0);
        script.Sheet(Camera(0).GetName(), [&](plat::PropertySheet& s) { act(sheet.m_alarmPage, s); });
        return sheet.DoModal();
    }
    // Gives the recording settings a real folder, so the storage tab's folder list has a path to
    // show and delete.
    kova_test::TempDir folder;
};

TEST_F(CameraAlarmPage, TabsHostStoragePagerVoiceCallNoticeVoiceClipAndMail) {
    const RecorderSettings rec = Recording(1, 0, 4, 20, 300, {folder.path()});
    Camera(0).GetRecorder().SetSettings(rec);
    Camera(0).GetAlarmNotifyJob().SetSettings({{{"desk", 1}}});
    Camera(0).GetAlarmNotifyJob().SetEnabled(true);
    // The list names "Voice modem", the modem the voice call settings below refer to. It stays in
    // the environment until `modems` goes out of scope.
    alert_tab_test::ModemList modems("Voice modem = /dev/ttyS90 data voice\n");
    ASSERT_TRUE(Camera(0).GetVoiceCallJob().SetSettings({"Voice modem", {{"5550100", "/clips/door.wav"}}}));
    Camera(0).GetVoiceCallJob().SetEnabled(true);
    Run([&](CAlarmSetupPage& p, plat::PropertySheet& s) {
        ASSERT_EQ(p.TabCount(), 6);
        EXPECT_EQ(Items(p, IDC_CAMERA_ALERT_TABS),
                  (Strings{"Recording", "Pager", "Voice Call", "Alarm Notice", "Voice Clip", "E-mail"}));
        plat::Dialog* tabs[] = {&p.StorageTab(), &p.PagerTab(),      &p.VoiceDialTab(),
                                &p.NoticeTab(),  &p.VoiceClipTab(), &p.MailTab()};
        // Each tab's window is measured against this area, the tab control's client rectangle.
        const plat::Rect area = plat::GetTabClientRect(p, IDC_CAMERA_ALERT_TABS);
        // The walk goes from the last tab back to the first. Each OnSelChange must show only the
        // chosen tab and hide the one shown before. Opposite margins may differ by 1 pixel, which
        // allows for an odd leftover when centring.
        for (int shown : {5, 4, 3, 2, 1, 0}) {
            plat::SetCurTab(p, IDC_CAMERA_ALERT_TABS, shown);
            p.OnSelChange(IDC_CAMERA_ALERT_TABS);
            for (int i = 0; i < 6; ++i) EXPECT_EQ(tabs[i]->IsWindowVisible(), i == shown) << shown << " " << i;
            const plat::Rect r = tabs[shown]->GetWindowRect();
            EXPECT_LE(std::abs((r.left - area.left) - (area.right - r.right)), 1) << shown << ": centred";
            EXPECT_LE(std::abs((r.top - area.top) - (area.bottom - r.bottom)), 1) << shown << ": centred";
        }
        EXPECT_EQ(Items(p.VoiceDialTab(), IDC_VOICE_ENTRIES), Strings{"5550100"});
        // Deletes the only phone number. Once OK is pressed, the voice call job is stored
        // disabled, as checked after the sheet closes.
        p.VoiceDialTab().SetCurSel(IDC_VOICE_ENTRIES, 0);
        p.VoiceDialTab().ClickDlgButton(IDC_VOICE_DELETE);
        EXPECT_EQ(p.StorageTab().GetDlgItemText(IDC_FRAME_RATE), "4");
        EXPECT_EQ(p.StorageTab().IsDlgButtonChecked(IDC_REC_CONTINUOUS), 1);
        EXPECT_EQ(Items(p.StorageTab(), IDC_FOLDER_LIST), Strings{folder.path()});
        EXPECT_EQ(Items(p.NoticeTab(), IDC_NOTIFY_HOSTS), Strings{"desk"});

        // Three edits are made before OK: the frame rate, the removed folder and the cleared
        // notice box. Only OK writes them, as the unchanged folder count shows.
        p.StorageTab().SetDlgItemText(IDC_FRAME_RATE, "2");
        p.StorageTab().ChooseItem(IDC_FOLDER_LIST, 0);
        p.StorageTab().ClickDlgButton(IDC_DLG_DELETE_FOLDER);
        EXPECT_EQ(Camera(0).GetRecorder().GetSettings().folders.size(), 1u) << "nothing before OK";
        p.NoticeTab().ClickDlgButton(IDC_NOTIFY_ENABLE);
        s.PressButton(plat::IDOK);
    });
    const RecorderSettings after = Camera(0).GetRecorder().GetSettings();
    EXPECT_EQ(after.enabled, 0) << "no folder left: stored as not enabled";
    EXPECT_EQ(after.frameRate, 1);
    EXPECT_FALSE(Camera(0).GetAlarmNotifyJob().IsEnabled());
    EXPECT_FALSE(Camera(0).GetVoiceCallJob().IsEnabled()) << "its last number deleted: stored as not enabled";
}

// With every field left as loaded, OK must write back the same recorder fields, alarm interval,
// border, sound and file, the notice hosts with their attempts, and the voice modem and entries.
TEST_F(CameraAlarmPage, OkWithoutChangesWritesTheSameValuesBack) {
    const RecorderSettings rec = Recording(0, 1, 6, 365, 1000, {folder.path()});
    Camera(0).GetRecorder().SetSettings(rec);
    Camera(0).SetAlarmInterval(25);
    Camera(0).SetAlarmBorder(0);
    Camera(0).SetAlarmSound(1);
    Camera(0).SetSoundFile("/s/a.wav");
    Camera(0).GetAlarmNotifyJob().SetSettings({{{"desk", 3}, {"gate", 0}}});
    Camera(0).GetAlarmNotifyJob().SetEnabled(true);
    // The hosts are copied before Run, so the check after OK compares against the hosts as they
    // were.
    const auto hosts = Camera(0).GetAlarmNotifyJob().GetSettings().hosts;
    alert_tab_test::ModemList modems("Voice modem = /dev/ttyS90 data voice\n");
    const VoiceDialSettings voice{"Voice modem", {{"5550100", "/clips/door.wav"}, {"5550200", "/clips/gate.wav"}}};
    ASSERT_TRUE(Camera(0).GetVoiceCallJob().SetSettings(voice));
    Camera(0).GetVoiceCallJob().SetEnabled(true);
    EXPECT_EQ(Run([](CAlarmSetupPage&, plat::PropertySheet& s) { s.PressButton(plat::IDOK); }), plat::IDOK);
    const RecorderSettings after = Camera(0).GetRecorder().GetSettings();
    EXPECT_EQ(after.enabled, 1);
    EXPECT_EQ(after.storageMode, 1);
    EXPECT_EQ(after.frameRate, 6);
    EXPECT_EQ(after.keepDays, 365);
    EXPECT_EQ(after.reserveMb, 1000);
    EXPECT_EQ(after.folders, rec.folders);
    EXPECT_EQ(Camera(0).GetAlarmInterval(), 25);
    EXPECT_EQ(Camera(0).GetAlarmBorder(), 0);
    EXPECT_EQ(Camera(0).GetAlarmSound(), 1);
    EXPECT_EQ(Camera(0).GetSoundFile(), "/s/a.wav");
    EXPECT_TRUE(Camera(0).GetAlarmNotifyJob().IsEnabled());
    EXPECT_EQ(Camera(0).GetAlarmNotifyJob().GetSettings().hosts, hosts);
    EXPECT_TRUE(Camera(0).GetVoiceCallJob().IsEnabled());
    EXPECT_EQ(Camera(0).GetVoiceCallJob().GetSettings().modem, voice.modem);
    EXPECT_EQ(Camera(0).GetVoiceCallJob().GetSettings().entries, voice.entries);
}

// A message recorded and saved in the voice clip tab can be chosen as the alarm sound and
// plays; with the sound switched off the camera keeps the file it had.
TEST_F(CameraAlarmPage, AMessageSavedInTheClipTabBecomesTheAlarmSoundOnlyWhileTheSoundIsOn) {
    std::vector<uint8_t> given;
    std::atomic<bool> done{false};
    // Audio goes to null devices, and wave input comes from one named fake microphone whose
    // factory yields a tone source. The loop below waits until that source sets `done`.
    plat::ForceNullAudioDevices(true);
    plat::SetWaveInDeviceNamesForTest(std::vector<std::string>{"Desk microphone"});
    plat::SetWaveInFactoryForTest([&](int, const plat::WaveFormat&) {
        return std::make_unique<tone_wave_in::ToneWaveIn>(20000, &given, &done);
    });
    const std::string message = folder.file("alarm message.wav");
    // There are two passes, with the sound kept on and then switched off. Each pass first resets
    // the camera to sound on with /sounds/old.wav, so neither pass sees the other's result.
    for (const int soundOn : {1, 0}) {
        SCOPED_TRACE(soundOn);
        Camera(0).SetAlarmSound(1);
        Camera(0).SetSoundFile("/sounds/old.wav");
        Run([&](CAlarmSetupPage& p, plat::PropertySheet& s) {
            CVoiceClipDlg& clip = p.VoiceClipTab();
            // `done` is reset before recording starts, so the wait covers this pass's recording
            // only.
            done = false;
            clip.ClickDlgButton(IDC_CLIP_RECORD);
            ASSERT_TRUE(clip.IsRecording());
            while (!done) std::this_thread::yield();
            clip.ClickDlgButton(IDC_CLIP_STOP);
            // The browse button asks for a file only while the alarm sound is on.
            script.File(message);
            if (soundOn) script.File(message);
            clip.ClickDlgButton(IDC_CLIP_SAVE);
            p.ClickDlgButton(IDC_SOUND_BROWSE);
            EXPECT_EQ(p.GetDlgItemText(IDC_SOUND_FILE), message);
            // The box is cleared after the field already holds the message. OK then stores sound
            // 0, and the camera keeps /sounds/old.wav.
            if (!soundOn) p.ClickDlgButton(IDC_ALARM_SOUND);
            s.PressButton(plat::IDOK);
        });
        EXPECT_EQ(Camera(0).GetAlarmSound(), soundOn);
        EXPECT_EQ(Camera(0).GetSoundFile(), soundOn ? message : "/sounds/old.wav");
    }
    // The check runs after both passes, so the file written by the second pass's save must play.
    EXPECT_TRUE(plat::PlaySoundFile(message)) << "the alarm sound player takes the saved message";
    plat::StopSound();
    // Undoes the three test hooks set at the start, in reverse order.
    plat::SetWaveInFactoryForTest(nullptr);
    plat::SetWaveInDeviceNamesForTest(std::nullopt);
    plat::ForceNullAudioDevices(false);
}

TEST_F(CameraAlarmPage, AnOkTheAlarmPageRefusesCommitsNoPage) {
    // The rule page's change made with the mouse, a keep-days value out of range on the alarm
    // page, the sheet's OK clicked: the message, and after Cancel the camera as it was.
    Camera(0).GetAlarmMotion().AddRegion(2, 30, {{1, 1}})->id = 1;
    // Default recorder settings leave recording not enabled, and the final check expects it to
    // stay that way.
    Camera(0).GetRecorder().SetSettings(RecorderSettings{});
    // The sheet is built here rather than through Run, so the test can reach the rule page as well
    // as the alarm page.
    CCameraSetupSheet sheet(Camera(0).GetName());
    sheet.m_pCamera = &Camera(0);
    script.Sheet(Camera(0).GetName(), [&](plat::PropertySheet& s) {
        CRuleSetupPage& rule = sheet.m_rulePage;
        ASSERT_TRUE(kova_test::ClickListRow(rule, IDC_REGION_LIST, 0));
        QTest::mouseClick(rule.GetDlgItem(IDC_RULE_DELETE_REGION), Qt::LeftButton);
        ASSERT_EQ(rule.GetItemCount(IDC_REGION_LIST), 0);
        ASSERT_TRUE(s.SetActivePage(1));
        CRecordStorageDlg& storage = sheet.m_alarmPage.StorageTab();
        // The click at (6, 6) lands in the check box near its top-left corner. It turns recording
        // on, so keep days becomes editable.
        QTest::mouseClick(storage.GetDlgItem(IDC_REC_ENABLE), Qt::LeftButton, {}, QPoint(6, 6));
        ASSERT_TRUE(storage.IsDlgItemEnabled(IDC_KEEP_DAYS));
        storage.SetDlgItemText(IDC_KEEP_DAYS, "999");
        // The sheet's own OK button is found by its text and clicked with the mouse, so the
        // refusal is seen through the button rather than through PressButton.
        QPushButton* ok = nullptr;
        for (QPushButton* b : s.widget()->findChildren<QPushButton*>())
            if (b->text() == "OK") ok = b;
        ASSERT_NE(ok, nullptr);
        script.MessageBox(0, plat::IDOK);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(script.pending(), 0u) << "the range message";
        EXPECT_FALSE(s.IsEnded());
        EXPECT_EQ(Ids(Camera(0).GetAlarmMotion()), std::vector<int>{1}) << "the rule page did not commit";
        s.PressButton(plat::IDCANCEL);
    });
    // DoModal runs the scripted callback. After Cancel, both the motion set and the recorder must
    // be as they were.
    EXPECT_EQ(sheet.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(Ids(Camera(0).GetAlarmMotion()), std::vector<int>{1});
    EXPECT_EQ(Camera(0).GetRecorder().GetSettings().enabled, 0);
}

TEST_F(CameraAlarmPage, StorageLabelsGreyOutWithTheirControls) {
    Camera(0).GetRecorder().SetSettings(RecorderSettings{});
    Run([&](CAlarmSetupPage& p, plat::PropertySheet& s) {
        CRecordStorageDlg& storage = p.StorageTab();
        // From default settings the box starts clear, so the first click turns it on and the
        // second turns it off. Each label and the group must follow the controls both times.
        for (bool on : {true, false}) {
            QTest::mouseClick(storage.GetDlgItem(IDC_REC_ENABLE), Qt::LeftButton, {}, QPoint(6, 6));
            ASSERT_EQ(storage.IsDlgButtonChecked(IDC_REC_ENABLE), on ? 1 : 0);
            for (int id : {IDC_FRAME_RATE, IDC_FRAME_RATE_LABEL, IDC_KEEP_DAYS_MODE, IDC_KEEP_GROUP}) {
                ASSERT_NE(storage.GetDlgItem(id), nullptr) << id;
                EXPECT_EQ(storage.IsDlgItemEnabled(id), on) << id;
            }
        }
        s.PressButton(plat::IDCANCEL);
    });
}

// The alarm sound browse button must have an icon and no text, both on the camera sheet's alarm
// page and on page 2 of the recording and alarm sheet.
TEST_F(CameraAlarmPage, BothAlarmPagesShowTheBrowseIcon) {
    auto shown = [](plat::Dialog& page) {
        auto* b = qobject_cast<QPushButton*>(page.GetDlgItem(IDC_SOUND_BROWSE));
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->text().toStdString(), "");
    };
    Run([&](CAlarmSetupPage& p, plat::PropertySheet& s) {
        shown(p);
        s.PressButton(plat::IDCANCEL);
    });
    CRecAlarmSetUp sheet("Recording and Alarm Setup");
    sheet.SetChannelSet(&bank);
    script.Sheet("Recording and Alarm Setup", [&](plat::PropertySheet& s) {
        ASSERT_TRUE(s.SetActivePage(2));
        shown(sheet.m_alarmPage);
        s.PressButton(plat::IDCANCEL);
    });
    sheet.DoModal();
}

TEST_F(CameraAlarmPage, ValuesOutOfRangeKeepTheSheetOpenWithNothingWritten) {
    struct Case {
        const char* name;
        bool storageTab;
        int id;
        const char* value;
    };
    // Keep days 365 round-trips unchanged in the OK test above, so 366 is just past the accepted
    // top.
    const std::vector<Case> cases = {
        {"interval 0", false, IDC_ALARM_INTERVAL, "0"},
        {"interval 61", false, IDC_ALARM_INTERVAL, "61"},
        {"frame rate 9", true, IDC_FRAME_RATE, "9"},
        {"reserve 199", true, IDC_RESERVE, "199"},
        {"keep days 366", true, IDC_KEEP_DAYS, "366"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts from interval 4 and recording off, so anything written by a refused OK
        // would show.
        Camera(0).SetAlarmInterval(4);
        Camera(0).GetRecorder().SetSettings(RecorderSettings{});
        Run([&](CAlarmSetupPage& p, plat::PropertySheet& s) {
            // A valid interval is typed first, so only the case's field is out of range. The
            // interval cases then overwrite it.
            p.SetDlgItemText(IDC_ALARM_INTERVAL, "6");
            plat::Dialog& target = c.storageTab ? static_cast<plat::Dialog&>(p.StorageTab()) : p;
            // Recording is turned on so the storage fields are enabled when OK checks them.
            p.StorageTab().ClickDlgButton(IDC_REC_ENABLE);
            if (c.id == IDC_RESERVE) p.StorageTab().ClickDlgButton(IDC_RESERVE_MODE);
            target.SetDlgItemText(c.id, c.value);
            script.MessageBox(0, plat::IDOK);
            s.PressButton(plat::IDOK);
            EXPECT_EQ(script.pending(), 0u) << "the range message";
            EXPECT_FALSE(s.IsEnded());
            // Neither the valid interval 6 nor the recording box may reach the camera.
            EXPECT_EQ(Camera(0).GetAlarmInterval(), 4);
            EXPECT_EQ(Camera(0).GetRecorder().GetSettings().enabled, 0);
            // Cancel ends the sheet, so the next pass starts with a fresh one.
            s.PressButton(plat::IDCANCEL);
        });
    }
}

}  // namespace
