// The recording and alarm sheet and its recording page: loading and storing the recorder,
// the storage radios, the folder list and its write check, region numbering and the default
// region, commits on a camera switch, a range error that stops the switch, and Cancel
// putting back every camera the pages committed.
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <cstdlib>

#include "lib/alerts/alarm_notify_job.h"
#include "server/setup/rec_alarm_setup.h"
#include "server/setup/rec_setup_page.h"
#include "sheet_fixture.h"
#include "temp_dir.h"

namespace {

using namespace sheet_test;
using Strings = std::vector<std::string>;

// script.Sheet finds the sheet by this caption. The same text titles every sheet these tests open.
constexpr char kCaption[] = "Recording and Alarm Setup";

// LoadsTheRecorderIntoTheControls shows this recorder as enabled and continuous, in reserve mode,
// at frame rate 5, with 500 MB reserved and 30 days kept.
RecorderSettings Enabled(std::vector<std::string> folders) { return Recording(1, 1, 5, 30, 500, std::move(folders)); }

// Opens a sheet that holds only the recording page, over the fixture's camera bank.
class RecPage : public SheetTest {
protected:
    // The page and the sheet live for one DoModal only. The page gets the channel set before the
    // sheet shows it, act runs inside the sheet through the script, and DoModal's result is
    // returned.
    int Run(const std::function<void(CRecSetupPage&, plat::PropertySheet&)>& act) {
        CRecSetupPage page;
        page.SetChannelSet(&bank);
        plat::PropertySheet sheet(kCaption);
        sheet.AddPage(&page);
        script.Sheet(kCaption, [&](plat::PropertySheet& s) { act(page, s); });
        return sheet.DoModal();
    }
    // Reads the recorder that camera i holds, meaning whatever OK or a camera switch committed.
    RecorderSettings Recorder(int i) { return Camera(i).GetRecorder().GetSettings(); }

    // Two temporary folders that the folder check accepts as recording folders.
    kova_test::TempDir folderA, folderB;
};

TEST_F(RecPage, LoadsTheRecorderIntoTheControls) {
    ASSERT_TRUE(Camera(0).GetRecorder().SetSettings(Enabled({folderA.path(), folderB.path()})));
    const int storage[] = {IDC_FRAME_RATE, IDC_FRAME_RATE_SPIN, IDC_FOLDER_LIST, IDC_PAGE_ADD_FOLDER,
                           IDC_PAGE_DELETE_FOLDER, IDC_PAGE_FOLDER_UP, IDC_PAGE_FOLDER_DOWN, IDC_REC_ON_MOTION,
                           IDC_REC_CONTINUOUS, IDC_KEEP_DAYS_MODE, IDC_RESERVE_MODE};
    Run([&](CRecSetupPage& p, plat::PropertySheet& s) {
        struct Shown {
            int id;
            const char* text;
        };
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_REC_ENABLE), 1);
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_REC_CONTINUOUS), 1);
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_RESERVE_MODE), 1);
        // The keep-days value 30 is shown even though its field is greyed in reserve mode.
        for (const Shown& f : {Shown{IDC_FRAME_RATE, "5"}, Shown{IDC_RESERVE, "500"}, Shown{IDC_KEEP_DAYS, "30"}})
            EXPECT_EQ(p.GetDlgItemText(f.id), f.text) << f.id;
        EXPECT_EQ(Items(p, IDC_FOLDER_LIST), (Strings{folderA.path(), folderB.path()}));
        for (int id : storage) EXPECT_TRUE(p.IsDlgItemEnabled(id)) << id;
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_RESERVE));
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_KEEP_DAYS)) << "reserve mode: keep days off";

        // Camera 1 was never set up: the defaults of a recorder that is not enabled.
        p.ChooseItem(IDC_CAMERA_LIST, 1);
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_REC_ENABLE), 0);
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_REC_ON_MOTION), 1);
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_KEEP_DAYS_MODE), 1);
        // Defaults for a recorder that is not enabled: frame rate 8, 200 MB reserved, 15 days
        // kept.
        for (const Shown& f : {Shown{IDC_FRAME_RATE, "8"}, Shown{IDC_RESERVE, "200"}, Shown{IDC_KEEP_DAYS, "15"}})
            EXPECT_EQ(p.GetDlgItemText(f.id), f.text) << f.id;
        EXPECT_EQ(p.GetItemCount(IDC_FOLDER_LIST), 0);
        for (int id : storage) EXPECT_FALSE(p.IsDlgItemEnabled(id)) << id;
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_KEEP_DAYS));
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_RESERVE));

        // Checking the box enables the storage controls. This camera's radio is keep days, so keep
        // days is active and reserve stays greyed.
        p.ClickDlgButton(IDC_REC_ENABLE);
        for (int id : storage) EXPECT_TRUE(p.IsDlgItemEnabled(id)) << id;
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_KEEP_DAYS));
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_RESERVE));
        // Cancel, so nothing the page showed is written back.
        s.PressButton(plat::IDCANCEL);
    });
}

// The labels of the storage controls grey out with them when the check is cleared by the
// mouse, and come back with them.
TEST_F(RecPage, StorageLabelsGreyOutWithTheirControls) {
    ASSERT_TRUE(Camera(0).GetRecorder().SetSettings(Enabled({folderA.path()})));
    Run([&](CRecSetupPage& p, plat::PropertySheet& s) {
        for (bool on : {false, true}) {
            // A real mouse click at (6, 6) on the check box, not ClickDlgButton. The first pass
            // clears the box and the second sets it again.
            QTest::mouseClick(p.GetDlgItem(IDC_REC_ENABLE), Qt::LeftButton, {}, QPoint(6, 6));
            ASSERT_EQ(p.IsDlgButtonChecked(IDC_REC_ENABLE), on ? 1 : 0);
            for (int id : {IDC_FRAME_RATE, IDC_FRAME_RATE_LABEL, IDC_FOLDER_LIST, IDC_FOLDER_LABEL, IDC_KEEP_DAYS_MODE,
                           IDC_KEEP_GROUP}) {
                // The label and group ids must exist before their enabled state is read.
                ASSERT_NE(p.GetDlgItem(id), nullptr) << id;
                EXPECT_EQ(p.IsDlgItemEnabled(id), on) << id;
            }
        }
        s.PressButton(plat::IDCANCEL);
    });
}

// Stored values need both the check and a folder. Enabled without a folder stores the same
// defaults as not enabled.
TEST_F(RecPage, StoresTheRecorderOrItsNotEnabledDefaults) {
    struct Case {
        const char* name;
        bool check;
        bool folder;
        bool continuous;
        RecorderSettings expected;
    };
    // Expected when nothing counts as enabled: the typed frame rate 3 and the continuous click are
    // dropped for frame rate 1 and on motion, with 200 MB reserved and 15 days kept in keep-days
    // mode.
    RecorderSettings off;
    off.enabled = 0;
    off.continuous = 0;
    off.storageMode = 0;
    off.frameRate = 1;
    off.reserveMb = 200;
    off.keepDays = 15;
    // Differs from off only in being enabled, frame rate 3, continuous, and the one folder. The
    // storage mode stays 0.
    RecorderSettings on = off;
    on.enabled = 1;
    on.frameRate = 3;
    on.continuous = 1;
    on.folders = {folderA.path()};
    const std::vector<Case> cases = {
        {"enabled with a folder", true, true, true, on},
        {"enabled without a folder", true, false, true, off},
        {"not enabled", false, true, true, off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a recorder in its default settings, so the box begins unchecked.
        Camera(0).GetRecorder().SetSettings(RecorderSettings{});
        Run([&](CRecSetupPage& p, plat::PropertySheet& s) {
            if (c.check) p.ClickDlgButton(IDC_REC_ENABLE);
            if (c.continuous) p.ClickDlgButton(IDC_REC_CONTINUOUS);
            p.SetDlgItemText(IDC_FRAME_RATE, "3");
            if (c.folder) {
                // The folder button asks only while recording is enabled.
                if (c.check) script.Folder(folderA.path());
                // In the case that is not enabled, no folder answer is queued, so this click must
                // not open the browser.
                p.ClickDlgButton(IDC_PAGE_ADD_FOLDER);
            }
            s.PressButton(plat::IDOK);
        });
        const RecorderSettings got = Recorder(0);
        EXPECT_EQ(got.enabled, c.expected.enabled);
        EXPECT_EQ(got.continuous, c.expected.continuous);
        EXPECT_EQ(got.storageMode, c.expected.storageMode);
        EXPECT_EQ(got.frameRate, c.expected.frameRate);
        EXPECT_EQ(got.reserveMb, c.expected.reserveMb);
        EXPECT_EQ(got.keepDays, c.expected.keepDays);
        EXPECT_EQ(got.folders, c.expected.folders);
    }
}

// Choosing keep days resets both fields to 200 and 15. Choosing reserve sets keep days to 365 and
// leaves the reserve text as typed.
TEST_F(RecPage, StorageRadiosResetTheirValues) {
    Camera(0).GetRecorder().SetSettings(Enabled({folderA.path()}));
    Run([&](CRecSetupPage& p, plat::PropertySheet& s) {
        p.ClickDlgButton(IDC_KEEP_DAYS_MODE);
        EXPECT_EQ(p.GetDlgItemText(IDC_RESERVE), "200");
        EXPECT_EQ(p.GetDlgItemText(IDC_KEEP_DAYS), "15");
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_KEEP_DAYS));
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_RESERVE_SPIN));
        // Typed while the reserve field is greyed, and still there after the switch back.
        p.SetDlgItemText(IDC_RESERVE, "900");
        p.ClickDlgButton(IDC_RESERVE_MODE);
        EXPECT_EQ(p.GetDlgItemText(IDC_KEEP_DAYS), "365");
        EXPECT_EQ(p.GetDlgItemText(IDC_RESERVE), "900");
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_RESERVE));
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_KEEP_DAYS));
        p.ClickDlgButton(IDC_REC_ON_MOTION);
        s.PressButton(plat::IDOK);
    });
    const RecorderSettings got = Recorder(0);
    // 1 is reserve mode, the radio chosen last. The on-motion click stores continuous as 0.
    EXPECT_EQ(got.storageMode, 1);
    EXPECT_EQ(got.keepDays, 365);
    EXPECT_EQ(got.reserveMb, 900);
    EXPECT_EQ(got.continuous, 0);
}

TEST_F(RecPage, FolderListAddsWritableFoldersOnceAndMovesThem) {
    kova_test::TempDir folderC;
    // A plain file inside folderC, which must be refused because it is not a folder.
    const std::string notAFolder = folderC.file("plain-file");
    ASSERT_TRUE(kova_test::WriteWholeFile(notAFolder, "x"));
    Camera(0).GetRecorder().SetSettings(Enabled({folderA.path()}));
    Run([&](CRecSetupPage& p, plat::PropertySheet& s) {
        // Queues the browser's answer, plus an IDOK for the refusal message when one is expected,
        // then presses Add. An empty answer stands for a cancelled browser.
        auto add = [&](const std::string& folder, bool refused = false) {
            script.Folder(folder);
            if (refused) script.MessageBox(0, plat::IDOK);
            p.ClickDlgButton(IDC_PAGE_ADD_FOLDER);
        };
        add(folderB.path());
        add(folderA.path());  // listed already
        add("");              // browser cancelled
        // Three refusals: a file, a path that does not exist, and a 300-character name.
        for (const std::string& bad : {notAFolder, folderC.file("missing"), std::string(300, 'a')}) {
            add(bad, true);
            EXPECT_EQ(script.pending(), 0u) << bad << ": refused with a message";
        }
        // folderC itself passes, so the list grows to three folders.
        add(folderC.path());
        EXPECT_EQ(Items(p, IDC_FOLDER_LIST), (Strings{folderA.path(), folderB.path(), folderC.path()}));

        p.ClickDlgButton(IDC_PAGE_FOLDER_UP);  // no selection: nothing
        p.ChooseItem(IDC_FOLDER_LIST, 0);
        p.ClickDlgButton(IDC_PAGE_FOLDER_UP);  // first already
        // Moves A down, giving B, A, C.
        p.ClickDlgButton(IDC_PAGE_FOLDER_DOWN);
        EXPECT_EQ(p.GetCurSel(IDC_FOLDER_LIST), -1) << "no selection after a move";
        p.ChooseItem(IDC_FOLDER_LIST, 2);
        p.ClickDlgButton(IDC_PAGE_FOLDER_DOWN);  // last already
        EXPECT_EQ(Items(p, IDC_FOLDER_LIST), (Strings{folderB.path(), folderA.path(), folderC.path()}));
        p.ChooseItem(IDC_FOLDER_LIST, 2);
        // Moves C up, giving B, C, A. Deleting index 0 below then removes B.
        p.ClickDlgButton(IDC_PAGE_FOLDER_UP);
        p.ChooseItem(IDC_FOLDER_LIST, 0);
        p.ClickDlgButton(IDC_PAGE_DELETE_FOLDER);
        EXPECT_EQ(Items(p, IDC_FOLDER_LIST), (Strings{folderC.path(), folderA.path()}));
        s.PressButton(plat::IDOK);
    });
    // OK stores the folders in list order.
    EXPECT_EQ(Recorder(0).folders, (Strings{folderC.path(), folderA.path()}));
}

// When on-motion recording is stored with no region, it gets one region of the whole picture plus
// one rule. Continuous recording gets neither. A drawn region is kept as drawn.
TEST_F(RecPage, MotionRecordingWithoutARuleGetsTheWholePicture) {
    struct Case {
        const char* name;
        bool continuous;
        bool drawRegion;
        size_t regions;
        size_t rules;
    };
    const std::vector<Case> cases = {
        {"on motion, nothing drawn", false, false, 1, 1},
        {"on motion, one region drawn", false, true, 1, 1},
        {"continuous, nothing drawn", true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reference to camera 0's live rule set, read after the sheet closes. It is emptied
        // first so every case starts bare.
        CMotionRuleSet& live = Camera(0).GetRecordMotion();
        live.RemoveAll();
        RecorderSettings s0 = Enabled({folderA.path()});
        s0.continuous = c.continuous ? 1 : 0;
        Camera(0).GetRecorder().SetSettings(s0);
        Run([&](CRecSetupPage& p, plat::PropertySheet& s) {
            if (c.drawRegion) DrawRegion(p, IDC_REC_ADD_REGION, 3, 3, 4, 4);
            s.PressButton(plat::IDOK);
        });
        ASSERT_EQ(live.Regions().size(), c.regions);
        EXPECT_EQ(live.Rules().size(), c.rules);
        if (c.regions == 1 && !c.drawRegion) {
            // 400 is every cell of the 20 x 20 grid, stored with sensitivity 20 and id 0.
            EXPECT_EQ(live.Regions()[0]->cells.size(), 400u);
            EXPECT_EQ(live.Regions()[0]->sensitivity, 20);
            EXPECT_EQ(live.Regions()[0]->id, 0);
        }
        if (c.drawRegion) {
            // The drawn region has 4 cells and comes with its own rule, so no whole-picture region
            // is added.
            EXPECT_EQ(live.Regions()[0]->cells.size(), 4u) << "a drawn region brings its rule";
        }
    }
}

// A camera switch commits camera 0 first. A frame rate of 0 or 9 is refused with a message, the
// switch is undone, and nothing is committed. 8 passes.
TEST_F(RecPage, AFrameRateOutOfRangeStopsTheCameraSwitch) {
    Camera(0).GetRecorder().SetSettings(Enabled({folderA.path()}));
    Run([&](CRecSetupPage& p, plat::PropertySheet& s) {
        // Drawn before the bad rate, so the checks can see that the region is not committed by the
        // refused switch.
        DrawRegion(p, IDC_REC_ADD_REGION, 1, 1, 1, 1);
        for (const char* bad : {"0", "9"}) {
            p.SetDlgItemText(IDC_FRAME_RATE, bad);
            script.MessageBox(0, plat::IDOK);
            p.ChooseItem(IDC_CAMERA_LIST, 1);
            EXPECT_EQ(script.pending(), 0u) << bad;
            // The page stays on camera 0, both in its current camera and in the list selection.
            EXPECT_EQ(p.CurrentCamera(), &Camera(0)) << bad;
            EXPECT_EQ(p.GetCurSel(IDC_CAMERA_LIST), 0) << bad;
            EXPECT_TRUE(Camera(0).GetRecordMotion().Regions().empty()) << bad;
            EXPECT_EQ(Recorder(0).frameRate, 5) << bad;
        }
        // With 8 the switch goes through, and the rate and the region are committed before camera
        // 1 is shown.
        p.SetDlgItemText(IDC_FRAME_RATE, "8");
        p.ChooseItem(IDC_CAMERA_LIST, 1);
        EXPECT_EQ(p.CurrentCamera(), &Camera(1));
        EXPECT_EQ(Recorder(0).frameRate, 8);
        EXPECT_EQ(Camera(0).GetRecordMotion().Regions().size(), 1u);
        // Cancel follows the commit. The sheet tests check what Cancel puts back.
        s.PressButton(plat::IDCANCEL);
    });
}

TEST_F(RecPage, AStorageModeRefusedForARangeKeepsTheRadioOnTheStoredMode) {
    // Keep days out of range, then a click on "Free MB": the message is shown, and the radios
    // and what OK stores stay on keep days.
    Camera(0).GetRecorder().SetSettings(Recording(1, 0, 5, 30, 500, {folderA.path()}));
    Run([&](CRecSetupPage& p, plat::PropertySheet& s) {
        // 999 is out of range for keep days.
        p.SetDlgItemText(IDC_KEEP_DAYS, "999");
        script.MessageBox(0, plat::IDOK);
        QWidget* reserve = p.GetDlgItem(IDC_RESERVE_MODE);
        // A mouse click at the radio's vertical middle, so the radio's own handler runs and checks
        // the range.
        QTest::mouseClick(reserve, Qt::LeftButton, {}, QPoint(6, reserve->height() / 2));
        EXPECT_EQ(script.pending(), 0u) << "the range message";
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_KEEP_DAYS_MODE), 1);
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_RESERVE_MODE), 0);
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_KEEP_DAYS));
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_RESERVE));
        // A value in range, so OK stores keep-days mode with 40.
        p.SetDlgItemText(IDC_KEEP_DAYS, "40");
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(Recorder(0).storageMode, 0);
    EXPECT_EQ(Recorder(0).keepDays, 40);
}

// Points KOVA_DATA_DIR at a temporary folder for each test, then afterwards restores the old value
// or removes the variable. The Control.log check reads from this folder.
class RecAlarmSheet : public SheetTest {
protected:
    void SetUp() override {
        // The getenv pointer may not survive setenv, so the old value is copied into a string
        // first.
        const char* old = std::getenv("KOVA_DATA_DIR");
        hadDataDir_ = old != nullptr;
        if (hadDataDir_) savedDataDir_ = old;
        setenv("KOVA_DATA_DIR", data.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadDataDir_)
            setenv("KOVA_DATA_DIR", savedDataDir_.c_str(), 1);
        else
            unsetenv("KOVA_DATA_DIR");
    }

    // data receives Control.log, and folder is the recording folder that the Add button is given.
    kova_test::TempDir data, folder;
    bool hadDataDir_ = false;
    std::string savedDataDir_;
};

// Cancel must undo what camera switches on two pages already wrote into camera 0.
TEST_F(RecAlarmSheet, CancelPutsBackEveryCameraThePagesCommitted) {
    RecorderSettings before = Enabled({folder.path()});
    Camera(0).GetRecorder().SetSettings(before);
    // A region whose sensitivity, 40, is checked again after Cancel.
    Camera(0).GetRecordMotion().AddRegion(4, 40, {{7, 7}});
    Camera(0).SetAlarmInterval(9);
    // The sound is off while a sound file is set. Cancel must put the file back as it was.
    Camera(0).SetAlarmSound(0);
    Camera(0).SetSoundFile("/kept/while/off.wav");
    CRecAlarmSetUp sheet(kCaption);
    sheet.SetChannelSet(&bank);
    script.Sheet(kCaption, [&](plat::PropertySheet& s) {
        // Page index 2 is the alarm page, in the same order as pages[] in the next test.
        ASSERT_EQ(s.GetPageCount(), 4);
        CRecSetupPage& rec = sheet.m_recPage;
        rec.ClickDlgButton(IDC_REC_ENABLE);  // off
        rec.ChooseItem(IDC_REGION_LIST, 0);
        rec.ClickDlgButton(IDC_REC_DELETE_REGION);
        // The switch commits camera 0: recording off and region deleted, as the two asserts show.
        rec.ChooseItem(IDC_CAMERA_LIST, 1);
        ASSERT_EQ(Camera(0).GetRecorder().GetSettings().enabled, 0) << "committed on the switch";
        ASSERT_TRUE(Camera(0).GetRecordMotion().Regions().empty());

        ASSERT_TRUE(s.SetActivePage(2));
        CAlrmSetUpPage& alarm = sheet.m_alarmPage;
        alarm.SetDlgItemText(IDC_ALARM_INTERVAL, "33");
        // The alarm page commits the interval 33 on a camera switch in the same way.
        alarm.ChooseItem(IDC_CAMERA_LIST, 1);
        ASSERT_EQ(Camera(0).GetAlarmInterval(), 33);
        s.PressButton(plat::IDCANCEL);
    });
    // DoModal runs the script above and returns the button that closed the sheet.
    EXPECT_EQ(sheet.DoModal(), plat::IDCANCEL);

    const RecorderSettings after = Camera(0).GetRecorder().GetSettings();
    EXPECT_EQ(after.enabled, 1);
    EXPECT_EQ(after.frameRate, before.frameRate);
    EXPECT_EQ(after.folders, before.folders);
    ASSERT_EQ(Camera(0).GetRecordMotion().Regions().size(), 1u);
    EXPECT_EQ(Camera(0).GetRecordMotion().Regions()[0]->sensitivity, 40);
    EXPECT_EQ(Camera(0).GetAlarmInterval(), 9);
    EXPECT_EQ(Camera(0).GetSoundFile(), "/kept/while/off.wav");
    // Cancel leaves a line containing "Program configurate" in Control.log under KOVA_DATA_DIR.
    EXPECT_NE(kova_test::ReadWholeFile(data.file("Control.log")).find("Program configurate"), std::string::npos);
}

// On each of the four pages, a click on a row makes that row's camera current and selected. Pages
// are visited from last to first, rows 2 then 1.
TEST_F(RecAlarmSheet, AClickInACameraListEditsTheClickedCamera) {
    // Four channels, so the camera lists have rows 0 to 3.
    display_test::ChannelCount four(4);
    CRecAlarmSetUp sheet(kCaption);
    sheet.SetChannelSet(&bank);
    script.Sheet(kCaption, [&](plat::PropertySheet& s) {
        struct Shown {
            plat::PropertyPage& page;
            std::function<CCamera*()> camera;
        };
        const Shown pages[] = {
            {sheet.m_recPage, [&] { return sheet.m_recPage.CurrentCamera(); }},
            {sheet.m_recSchedulePage, [&] { return sheet.m_recSchedulePage.CurrentCamera(); }},
            {sheet.m_alarmPage, [&] { return sheet.m_alarmPage.CurrentCamera(); }},
            {sheet.m_alarmSchedulePage, [&] { return sheet.m_alarmSchedulePage.CurrentCamera(); }},
        };
        // i indexes both the sheet's pages and pages[], which share one order.
        for (int i = 3; i >= 0; --i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(s.SetActivePage(i));
            for (int row : {2, 1}) {
                ASSERT_TRUE(kova_test::ClickListRow(pages[i].page, IDC_CAMERA_LIST, row));
                EXPECT_EQ(pages[i].camera(), &Camera(row));
                EXPECT_EQ(pages[i].page.GetCurSel(IDC_CAMERA_LIST), row);
            }
        }
        // Recording switched on for the clicked camera records that camera.
        CRecSetupPage& rec = sheet.m_recPage;
        // Row 3, a camera that none of the earlier clicks touched.
        ASSERT_TRUE(kova_test::ClickListRow(rec, IDC_CAMERA_LIST, 3));
        rec.ClickDlgButton(IDC_REC_ENABLE);
        script.Folder(folder.path());
        rec.ClickDlgButton(IDC_PAGE_ADD_FOLDER);
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), plat::IDOK);
    // Only camera 3 is enabled, so the switch on and the folder went to the clicked camera and to
    // no other.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Camera(i).GetRecorder().GetSettings().enabled, i == 3 ? 1 : 0) << i;
}

// Camera 0's settings are committed on the switch and camera 1's on OK, and both survive.
TEST_F(RecAlarmSheet, OkKeepsWhatThePagesWrote) {
    CRecAlarmSetUp sheet(kCaption);
    sheet.SetChannelSet(&bank);
    script.Sheet(kCaption, [&](plat::PropertySheet& s) {
        CRecSetupPage& rec = sheet.m_recPage;
        rec.ClickDlgButton(IDC_REC_ENABLE);
        rec.ClickDlgButton(IDC_REC_CONTINUOUS);
        script.Folder(folder.path());
        rec.ClickDlgButton(IDC_PAGE_ADD_FOLDER);
        rec.ChooseItem(IDC_CAMERA_LIST, 1);
        // Camera 1 is enabled without the continuous click, so it records on motion.
        rec.ClickDlgButton(IDC_REC_ENABLE);
        script.Folder(folder.path());
        rec.ClickDlgButton(IDC_PAGE_ADD_FOLDER);
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), plat::IDOK);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Camera(i).GetRecorder().GetSettings().enabled, 1);
        EXPECT_EQ(Camera(i).GetRecorder().GetSettings().folders, Strings{folder.path()});
    }
    EXPECT_EQ(Camera(0).GetRecorder().GetSettings().continuous, 1);
    // Only camera 0 got the continuous click. Camera 1 stays on motion and so gets the
    // whole-picture region.
    EXPECT_EQ(Camera(1).GetRecorder().GetSettings().continuous, 0);
    EXPECT_EQ(Camera(1).GetRecordMotion().Regions().size(), 1u) << "on motion: the whole picture";
}

}  // namespace
