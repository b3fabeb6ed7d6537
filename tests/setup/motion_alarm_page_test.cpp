// The motion alarm page: regions that bring their own rules, numbering and deletion, the
// alarm fields with the sound-file rule and the interval range, the alert tabs, and commits
// on a camera switch that a range error stops.
#include "alert_tab_fixture.h"
#include "lib/alerts/alarm_notify_job.h"
#include "platform/ui/common_controls.h"
#include "server/setup/motion_alarm_page.h"
#include "sheet_fixture.h"

namespace {

using namespace sheet_test;
using Strings = std::vector<std::string>;

// Runs a lone motion alarm page inside a plain sheet whose title matches the scripted one. The
// page edits the cameras of `bank`, and Run returns the sheet's DoModal result.
class MotionAlarmPage : public SheetTest {
protected:
    int Run(const std::function<void(CAlrmSetUpPage&, plat::PropertySheet&)>& act) {
        CAlrmSetUpPage page;
        page.SetChannelSet(&bank);
        plat::PropertySheet sheet("Recording and Alarm Setup");
        sheet.AddPage(&page);
        script.Sheet("Recording and Alarm Setup", [&](plat::PropertySheet& s) { act(page, s); });
        return sheet.DoModal();
    }
};

TEST_F(MotionAlarmPage, RegionsComeWithTheirOwnRulesAndReuseFreedNumbers) {
    Run([&](CAlrmSetUpPage& p, plat::PropertySheet& s) {
        p.ClickDlgButton(IDC_MOTION_ADD_REGION);
        EXPECT_EQ(p.GetItemCount(IDC_REGION_LIST), 0) << "no cell selected: nothing";
        // Draws and adds three regions, one per pass, which are numbered 0, 1 and 2 in order.
        for (int i = 0; i < 3; ++i) DrawRegion(p, IDC_MOTION_ADD_REGION, i, 0, i, 1);
        EXPECT_EQ(Items(p, IDC_REGION_LIST), (Strings{"NO.0", "NO.1", "NO.2"}));
        // The page edits `EditedMotion` rather than the camera until OK. Each region brings its
        // own OR rule, so rule 1 covers region 1 alone.
        const CMotionRuleSet& edited = *p.EditedMotion();
        ASSERT_EQ(edited.Rules().size(), 3u);
        EXPECT_EQ(edited.Rules()[1]->type, MotionRule::kOr);
        EXPECT_EQ(edited.Rules()[1]->regions, std::vector<MotionRegion*>{edited.Regions()[1].get()});
        EXPECT_EQ(edited.Regions()[0]->sensitivity, 20) << "slider at 80";
        // Adding a region clears the grid selection, so the next region needs newly drawn cells.
        EXPECT_TRUE(p.Grid().GetSelectedCells().empty());

        // Deleting NO.1 removes its rule as well. The next region drawn takes the freed number 1
        // and is listed last.
        p.ChooseItem(IDC_REGION_LIST, 1);
        p.ClickDlgButton(IDC_MOTION_DELETE_REGION);
        EXPECT_EQ(Items(p, IDC_REGION_LIST), (Strings{"NO.0", "NO.2"}));
        ASSERT_EQ(edited.Rules().size(), 2u) << "the region's rule went with it";
        for (const auto& rule : edited.Rules()) EXPECT_NE(rule->regions[0]->id, 1);
        DrawRegion(p, IDC_MOTION_ADD_REGION, 5, 5, 6, 6);
        EXPECT_EQ(Items(p, IDC_REGION_LIST), (Strings{"NO.0", "NO.2", "NO.1"}));

        // Double-clicking row 2, which is region 1, must open the info dialog exactly once,
        // showing its number and sensitivity.
        script.Dialog(IDD_REGION_INFO, [](plat::Dialog& d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_REGION_NUMBER), "1");
            EXPECT_EQ(d.GetDlgItemText(IDC_REGION_SENSITIVITY), "80");
            d.EndDialog(plat::IDOK);
        });
        p.DoubleClickItem(IDC_REGION_LIST, 2);
        EXPECT_EQ(script.pending(), 0u);
        s.PressButton(plat::IDOK);
    });
    // The camera keeps the list's order, 0, 2, 1, rather than sorting by number, and keeps one
    // rule per region.
    EXPECT_EQ(Ids(Camera(0).GetAlarmMotion()), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(Camera(0).GetAlarmMotion().Rules().size(), 3u);
}

TEST_F(MotionAlarmPage, SoundFileIsWrittenOnlyWhileTheSoundIsOn) {
    struct Case {
        const char* name;
        bool soundOn;
        const char* typed;
        const char* fileAfter;
    };
    // Both cases type a new file, but only the case that keeps the sound on stores it.
    const std::vector<Case> cases = {
        {"sound kept on, new file", true, "/sounds/new.wav", "/sounds/new.wav"},
        {"sound switched off", false, "/sounds/new.wav", "/sounds/old.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera(0).SetAlarmSound(1);
        Camera(0).SetSoundFile("/sounds/old.wav");
        Run([&](CAlrmSetUpPage& p, plat::PropertySheet& s) {
            EXPECT_EQ(p.GetDlgItemText(IDC_SOUND_FILE), "/sounds/old.wav");
            EXPECT_TRUE(p.IsDlgItemEnabled(IDC_SOUND_FILE));
            p.SetDlgItemText(IDC_SOUND_FILE, c.typed);
            if (!c.soundOn) {
                p.ClickDlgButton(IDC_ALARM_SOUND);
                // Clearing the sound box greys out the file field and its browse button.
                EXPECT_FALSE(p.IsDlgItemEnabled(IDC_SOUND_FILE));
                EXPECT_FALSE(p.IsDlgItemEnabled(IDC_SOUND_BROWSE));
            }
            s.PressButton(plat::IDOK);
        });
        EXPECT_EQ(Camera(0).GetAlarmSound(), c.soundOn ? 1 : 0);
        EXPECT_EQ(Camera(0).GetSoundFile(), c.fileAfter);
    }

    // A camera whose sound is off shows an empty field; browsing fills it.
    Camera(1).SetAlarmSound(0);
    Camera(1).SetSoundFile("/sounds/quiet.wav");
    Run([&](CAlrmSetUpPage& p, plat::PropertySheet& s) {
        // Choosing camera 1 in the list loads its values. Its sound is off, so the field is empty
        // even though a file is set.
        p.ChooseItem(IDC_CAMERA_LIST, 1);
        EXPECT_EQ(p.GetDlgItemText(IDC_SOUND_FILE), "");
        // The sound is turned on first, so the browse button asks for a file.
        p.ClickDlgButton(IDC_ALARM_SOUND);
        script.File("/sounds/chosen.wav");
        p.ClickDlgButton(IDC_SOUND_BROWSE);
        EXPECT_EQ(p.GetDlgItemText(IDC_SOUND_FILE), "/sounds/chosen.wav");
        s.PressButton(plat::IDOK);
    });
    // OK commits camera 1 as well, with the browsed file and the sound on.
    EXPECT_EQ(Camera(1).GetSoundFile(), "/sounds/chosen.wav");
    EXPECT_EQ(Camera(1).GetAlarmSound(), 1);
}

TEST_F(MotionAlarmPage, CameraSwitchCommitsAndARangeErrorStopsIt) {
    Camera(0).SetAlarmInterval(7);
    Camera(1).SetAlarmInterval(12);
    Camera(1).SetAlarmBorder(0);
    CAlarmNotifyJob& notice1 = Camera(1).GetAlarmNotifyJob();
    notice1.SetSettings({{{"desk", 2}}});
    notice1.SetEnabled(true);
    alert_tab_test::ModemList modems("Voice modem = /dev/ttyS90 data voice\n");
    CVoiceDialAlarm& voice1 = Camera(1).GetVoiceCallJob();
    ASSERT_TRUE(voice1.SetSettings({"Voice modem", {{"5550100", "/clips/door.wav"}}}));
    voice1.SetEnabled(true);
    // The page opens on camera 0, whose notice and voice jobs have no entries. Camera 1's entries
    // only appear after the switch.
    EXPECT_EQ(Run([&](CAlrmSetUpPage& p, plat::PropertySheet& s) {
                  EXPECT_EQ(p.GetDlgItemText(IDC_ALARM_INTERVAL), "7");
                  EXPECT_EQ(p.NoticeTab().GetItemCount(IDC_NOTIFY_HOSTS), 0);
                  EXPECT_EQ(p.VoiceDialTab().GetItemCount(IDC_VOICE_ENTRIES), 0);
                  DrawRegion(p, IDC_MOTION_ADD_REGION, 2, 2, 3, 3);
                  // 0 and 61 lie just outside the interval range. Each refused switch must raise
                  // one message, keep camera 0 selected and current, and store none of the drawn
                  // region.
                  for (const char* bad : {"0", "61"}) {
                      p.SetDlgItemText(IDC_ALARM_INTERVAL, bad);
                      script.MessageBox(0, plat::IDOK);
                      p.ChooseItem(IDC_CAMERA_LIST, 1);
                      EXPECT_EQ(script.pending(), 0u) << bad << ": the range message";
                      EXPECT_EQ(p.GetCurSel(IDC_CAMERA_LIST), 0) << bad;
                      EXPECT_EQ(p.CurrentCamera(), &Camera(0)) << bad;
                      EXPECT_TRUE(Camera(0).GetAlarmMotion().Regions().empty()) << bad << ": nothing stored";
                  }
                  // 60 is accepted, so the switch commits camera 0's interval and its one region
                  // before loading camera 1.
                  p.SetDlgItemText(IDC_ALARM_INTERVAL, "60");
                  p.ChooseItem(IDC_CAMERA_LIST, 1);
                  EXPECT_EQ(p.CurrentCamera(), &Camera(1));
                  EXPECT_EQ(Camera(0).GetAlarmInterval(), 60) << "committed on the switch";
                  EXPECT_EQ(Camera(0).GetAlarmMotion().Regions().size(), 1u);
                  EXPECT_EQ(p.GetDlgItemText(IDC_ALARM_INTERVAL), "12");
                  // Camera 1's alarm border of 0 shows as a cleared display box.
                  EXPECT_EQ(p.IsDlgButtonChecked(IDC_ALARM_DISPLAY), 0);
                  EXPECT_EQ(p.GetItemCount(IDC_REGION_LIST), 0);
                  EXPECT_EQ(Items(p.NoticeTab(), IDC_NOTIFY_HOSTS), Strings{"desk"}) << "the tabs follow the camera";
                  EXPECT_EQ(Items(p.VoiceDialTab(), IDC_VOICE_ENTRIES), Strings{"5550100"});
                  // Clears both boxes on camera 1's tabs. OK writes them into camera 1's jobs,
                  // while camera 0's notice job stays disabled as it began.
                  p.NoticeTab().ClickDlgButton(IDC_NOTIFY_ENABLE);
                  p.VoiceDialTab().ClickDlgButton(IDC_VOICE_ENABLE);
                  s.PressButton(plat::IDOK);
              }),
              plat::IDOK);
    EXPECT_FALSE(notice1.IsEnabled()) << "OK stores the tabs into the current camera's jobs";
    EXPECT_FALSE(voice1.IsEnabled());
    EXPECT_FALSE(Camera(0).GetAlarmNotifyJob().IsEnabled());
}

// The motion page has five tabs and lacks the camera page's Recording tab. Each selection must
// show one tab centred in the tab area.
TEST_F(MotionAlarmPage, TabsShowOneDialogCentredBelowTheTabs) {
    Run([&](CAlrmSetUpPage& p, plat::PropertySheet& s) {
        ASSERT_EQ(p.TabCount(), 5);
        EXPECT_EQ(Items(p, IDC_MOTION_ALERT_TABS), (Strings{"Pager", "Voice Call", "Alarm Notice", "Voice Clip", "E-mail"}));
        plat::Dialog* tabs[] = {&p.PagerTab(), &p.VoiceDialTab(), &p.NoticeTab(), &p.VoiceClipTab(), &p.MailTab()};
        const plat::Rect area = plat::GetTabClientRect(p, IDC_MOTION_ALERT_TABS);
        for (int shown = 4; shown >= 0; --shown) {
            plat::SetCurTab(p, IDC_MOTION_ALERT_TABS, shown);
            p.OnSelChange(IDC_MOTION_ALERT_TABS);
            for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs[i]->IsWindowVisible(), i == shown) << shown << " " << i;
            const plat::Rect r = tabs[shown]->GetWindowRect();
            EXPECT_LE(std::abs((r.left - area.left) - (area.right - r.right)), 1);
            EXPECT_LE(std::abs((r.top - area.top) - (area.bottom - r.bottom)), 1);
        }
        s.PressButton(plat::IDCANCEL);
    });
}

}  // namespace
