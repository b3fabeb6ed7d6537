// The general page: what it shows of the core, what its OK writes, the password refusals,
// the restart schedule rules and the autostart entry.
#include <filesystem>
#include <fstream>
#include <functional>

#include "setup_core_fixture.h"
#include "platform/base/systime.h"
#include "platform/profile/autostart.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
#include "server/program_setup/program_setup_sheet.h"
#include "temp_dir.h"
#include "ui_support.h"

namespace {

// The caption shared by CVISKSetup and script.Sheet, so the handler attaches to the sheet that Run
// opens.
constexpr const char* kGeneralPageCaption = "Program Setup";

// Starts a four-camera core and drives the general page of the program setup sheet.
class GeneralPage : public kova_test::SetupCoreTest {
protected:
    void SetUp() override {
        SetupCoreTest::SetUp();
        StartCore(4);
    }
    void TearDown() override {
        // Clears any test clock, so the fixed time set by the restart-start test does not leak
        // into later tests.
        plat::SetClockForTest({});
        SetupCoreTest::TearDown();
    }

    // Runs the sheet; `act` drives the general page and ends the sheet.
    int Run(const std::function<void(CGeneralSetupPage&, plat::PropertySheet&)>& act) {
        CVISKSetup sheet(kGeneralPageCaption, nullptr, core.get(), nullptr);
        script.Sheet(kGeneralPageCaption, [&](plat::PropertySheet& s) { act(sheet.GeneralPage(), s); });
        // The return value is DoModal's result. `act` must end the sheet, or this never returns.
        return sheet.DoModal();
    }
    // Checks that OK closed the sheet. A case whose prompt refuses input but still closes must
    // queue that prompt inside `act`.
    void RunOk(const std::function<void(CGeneralSetupPage&)>& act) {
        Run([&](CGeneralSetupPage& p, plat::PropertySheet& s) {
            act(p);
            s.PressButton(plat::IDOK);
            EXPECT_TRUE(s.IsEnded());
        });
    }

    plat::ModalScript script;
};

TEST_F(GeneralPage, ShowsTheCore) {
    core->m_bAutorun = 1;
    core->m_bWatchDog = 0;
    core->m_bAdminPassword = 1;
    ASSERT_TRUE(core->SetAdminPassword("gate"));
    core->m_bProtected[CDvrCore::kProtectMinimise] = 1;
    core->m_bConfigFile = 0;
    core->m_strConfigFilePath = "/somewhere/old.zlc";
    core->m_bPtzEnable = 0;
    // The first two entries decide the selections checked at 587 and 588.
    core->m_nPtzPortProtocol = {1, 0, 1, 0};
    core->m_bAutoReBoot = 1;
    core->m_bPerHour = 1;
    core->m_bPerDay = 0;
    core->m_nPerHour = 1;
    core->GetProfile().WriteInt("", "FullScreen", 1);
    RunOk([&](CGeneralSetupPage& p) {
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_GEN_AUTORUN), 1);
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_GEN_WATCHDOG), 1) << "the check shows WatchDog 0 as ticked";
        EXPECT_EQ(p.GetDlgItemText(IDC_GEN_PASSWORD), "gate");
        EXPECT_EQ(p.GetDlgItemText(IDC_GEN_CONFIRM), "gate");
        EXPECT_EQ(p.IsDlgButtonChecked(2000), 1);
        EXPECT_EQ(p.IsDlgButtonChecked(1088), 0);
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_GEN_PASSWORD));
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_GEN_FULL_SCREEN), 1);
        // The path stays empty because m_bConfigFile is 0, even though a path is stored.
        EXPECT_EQ(p.GetDlgItemText(IDC_GEN_CONFIG_PATH), "") << "no path without the flag";
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_GEN_CONFIG_PATH));
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_GEN_BROWSE));
        EXPECT_EQ(p.GetCurSel(1130), 1);
        EXPECT_EQ(p.GetCurSel(1131), 0);
        EXPECT_FALSE(p.IsDlgItemEnabled(1130)) << "the protocols follow the pan/tilt/zoom check";
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_GEN_PTZ_LABEL_FIRST));
        // m_nPerHour of 1 selects the "1 hour" entry.
        EXPECT_EQ(p.GetItemText(IDC_GEN_HOURS, p.GetCurSel(IDC_GEN_HOURS)), "1 hour") << "not 12 hours";
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_GEN_HOURS));
        // Choosing Daily disables the hours list. Unticking auto restart then disables the
        // schedule controls, and OK later stores a period of 24 with auto reboot off.
        p.ClickDlgButton(IDC_GEN_DAILY);
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_GEN_HOURS));
        p.ClickDlgButton(IDC_GEN_AUTO_RESTART);
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_GEN_DAILY));
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_GEN_RESTART_DATE));
        p.ClickDlgButton(IDC_GEN_PTZ);
        EXPECT_TRUE(p.IsDlgItemEnabled(1133));
        // Protect None clears every protection and disables the confirmation. Clicking 1093 once
        // enables it again, and clicking it a second time disables it.
        p.ClickDlgButton(IDC_GEN_PROTECT_NONE);
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_GEN_CONFIRM));
        p.ClickDlgButton(1093);
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_GEN_CONFIRM));
        p.ClickDlgButton(1093);
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_GEN_CONFIRM));
    });
    // With no protection ticked, OK clears the flag but keeps the password text.
    EXPECT_EQ(core->m_bAdminPassword, 0) << "no protection left ticked";
    EXPECT_TRUE(core->CheckAdminPassword("gate")) << "the text itself stays";
    EXPECT_EQ(core->m_bPtzEnable, 1);
    EXPECT_EQ(core->m_bAutoReBoot, 0);
    EXPECT_EQ(core->m_nPerHour, 24);
    EXPECT_NE(Log().find("Program configurate"), std::string::npos);
}

TEST_F(GeneralPage, PasswordAndProtections) {
    struct Case {
        const char* name;
        std::vector<int> checks;
        std::string password, confirmation;
        uint32_t refusal;  // message shown, 0 for none
        int flag;          // admin password flag after OK
    };
    // One character over the limit is refused, while `longest`, exactly at the limit, is accepted.
    const std::string tooLong(CDvrCore::kMaxAdminPassword + 1, 'x');
    const std::string longest(CDvrCore::kMaxAdminPassword, 'x');
    const Case cases[] = {
        {"minimise only", {2000}, "new", "new", 0, 1},
        {"all eight", {1088, 1091, 1094, 1089, 1092, 1093, 2000, 2002}, "new", "new", 0, 1},
        {"longest password", {1088}, longest, longest, 0, 1},
        {"no confirmation", {1088}, "new", "", IDS_PASSWORD_NO_CONFIRMATION, -1},
        {"one letter differs", {1088}, "new", "nex", IDS_PASSWORD_MISMATCH, -1},
        {"case differs", {1088}, "new", "NEW", IDS_PASSWORD_MISMATCH, -1},
        {"too long", {1088}, tooLong, tooLong, IDS_PASSWORD_TOO_LONG, -1},
        {"nothing ticked", {}, "whatever", "other", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh core for each case, so one case's OK cannot carry into the next.
        core = MakeCore();
        core->m_bAdminPassword = 1;
        ASSERT_TRUE(core->SetAdminPassword("old"));
        // Only the viewer protection is set beforehand, so refused cases can check that exactly
        // that state survives.
        core->m_bProtected.fill(0);
        core->m_bProtected[CDvrCore::kProtectViewer] = 1;
        Run([&](CGeneralSetupPage& p, plat::PropertySheet& s) {
            // Each case starts from no protection and then clicks only its own checks.
            p.ClickDlgButton(IDC_GEN_PROTECT_NONE);
            for (int id : c.checks) p.ClickDlgButton(id);
            p.SetDlgItemText(IDC_GEN_PASSWORD, c.password);
            p.SetDlgItemText(IDC_GEN_CONFIRM, c.confirmation);
            if (c.refusal) script.MessageBox(c.refusal, plat::IDOK);
            s.PressButton(plat::IDOK);
            EXPECT_EQ(s.IsEnded(), c.refusal == 0) << "a refused password keeps the sheet open";
            // A refused OK leaves the sheet open, so Cancel ends it and DoModal returns.
            if (!s.IsEnded()) s.PressButton(plat::IDCANCEL);
        });
        EXPECT_EQ(script.pending(), 0u);
        // A refused password must leave the old flag, password and protections as they were.
        if (c.flag < 0) {
            EXPECT_EQ(core->m_bAdminPassword, 1) << "the old protection stays";
            EXPECT_TRUE(core->CheckAdminPassword("old"));
            EXPECT_EQ(core->m_bProtected[CDvrCore::kProtectViewer], 1);
            EXPECT_EQ(core->m_bProtected[CDvrCore::kProtectExit], 0);
            continue;
        }
        EXPECT_EQ(core->m_bAdminPassword, c.flag);
        // With nothing ticked, mismatched entries are accepted, the flag goes to 0 and the
        // password stays "old".
        EXPECT_TRUE(core->CheckAdminPassword(c.flag ? c.password : "old"));
        // kProtectionChecks maps index i of m_bProtected to its check id, so each operation's flag
        // must equal whether its check was clicked.
        for (size_t i = 0; i < CGeneralSetupPage::kProtectionChecks.size(); ++i) {
            const bool ticked = std::count(c.checks.begin(), c.checks.end(), CGeneralSetupPage::kProtectionChecks[i]) > 0;
            EXPECT_EQ(core->m_bProtected[i], ticked ? 1 : 0) << "operation " << i;
        }
    }
}

TEST_F(GeneralPage, RestartPeriodIsNeverBelowAnHour) {
    struct Case {
        const char* name;
        int radio;
        int hoursEntry;  // -1: no selection
        int storedBefore;
        int expected;
    };
    // Entry 0 gives 1 hour and entry 6 gives 12. No entry keeps the old period but never goes
    // below 1. Daily and weekly ignore the entry and give 24 and 168.
    const Case cases[] = {
        {"every hour", IDC_GEN_EVERY_N_HOURS, 0, 6, 1},
        {"every twelve hours", IDC_GEN_EVERY_N_HOURS, 6, 6, 12},
        {"no entry keeps the old period", IDC_GEN_EVERY_N_HOURS, -1, 8, 8},
        {"no entry and no old period", IDC_GEN_EVERY_N_HOURS, -1, 0, 1},
        {"daily", IDC_GEN_DAILY, 3, 6, 24},
        {"weekly", IDC_GEN_WEEKLY, 3, 6, 168},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core->m_bAutoReBoot = 1;
        core->m_bPerHour = 1;
        core->m_nPerHour = c.storedBefore;
        RunOk([&](CGeneralSetupPage& p) {
            p.ClickDlgButton(c.radio);
            // An index of -1 clears the selection in the hours list.
            p.SetCurSel(IDC_GEN_HOURS, c.hoursEntry);
        });
        EXPECT_EQ(core->m_nPerHour, c.expected);
        EXPECT_EQ(core->m_bPerHour, c.radio == IDC_GEN_EVERY_N_HOURS ? 1 : 0);
        EXPECT_EQ(core->m_bPerDay, c.radio == IDC_GEN_DAILY ? 1 : 0);
        EXPECT_EQ(core->m_bPerWeek, c.radio == IDC_GEN_WEEKLY ? 1 : 0);
        EXPECT_EQ(core->GetProfile().GetInt("", "nPerHour", -1), c.expected) << "saved to the profile";
    }
}

// Under a fixed clock, a start in the past is stored, a far-future start is refused and the
// previous start kept, and a start an hour ahead is refused and stored as now.
TEST_F(GeneralPage, RestartStartIsCheckedAgainstTheYearsAndNow) {
    const int64_t now = plat::MakeLocalTime(2026, 12, 14, 12, 0, 0);
    plat::SetClockForTest([now] { return plat::WallTime{now, 0}; });
    const int64_t previous = plat::MakeLocalTime(2026, 1, 2, 3, 4, 5);
    struct Case {
        const char* name;
        plat::SYSTEMTIME date;
        bool refused;
        int64_t expected;
    };
    const Case cases[] = {
        {"a past start", plat::LocalSystemTime(plat::MakeLocalTime(2026, 12, 1, 7, 30, 0)), false,
         plat::MakeLocalTime(2026, 12, 1, 7, 30, 0)},
        {"year 2037", plat::LocalSystemTime(plat::MakeLocalTime(2037, 1, 1, 7, 30, 0)), true, previous},
        {"an hour ahead", plat::LocalSystemTime(now + 3600), true, now},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core->m_bAutoReBoot = 1;
        core->m_dwMixStartTime = static_cast<int>(previous);
        RunOk([&](CGeneralSetupPage& p) {
            EXPECT_EQ(plat::GetDateTimeFormat(p, IDC_GEN_RESTART_DATE), "yyyy/MM/dd");
            EXPECT_EQ(plat::GetDateTimeFormat(p, IDC_GEN_RESTART_TIME), "HH:mm:ss");
            // The date and time pickers get the same value, so the start they make up together is
            // the case's date.
            plat::SetDateTime(p, IDC_GEN_RESTART_DATE, c.date);
            plat::SetDateTime(p, IDC_GEN_RESTART_TIME, c.date);
            // The refusal is queued inside RunOk, so OK still closes the sheet; the refusal
            // changes only which start is stored.
            if (c.refused) script.MessageBox(IDS_RESTART_START_REFUSED, plat::IDOK);
        });
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(core->m_dwMixStartTime, c.expected);
    }
}

TEST_F(GeneralPage, AutostartEntryFollowsTheCheck) {
    const std::string entry = plat::AutostartEntryPath(CGeneralSetupPage::kAutostartName);
    // Removed first, so an entry left by an earlier run cannot pass the first check.
    std::filesystem::remove(entry);
    // The autorun check is clicked only when it differs from the wanted state, so the helper can
    // also press OK with the check unchanged.
    auto press = [&](bool tick) {
        RunOk([&](CGeneralSetupPage& p) {
            if (p.IsDlgButtonChecked(IDC_GEN_AUTORUN) != (tick ? 1 : 0)) p.ClickDlgButton(IDC_GEN_AUTORUN);
        });
    };
    core->m_bAutorun = 0;
    press(false);
    EXPECT_FALSE(std::filesystem::exists(entry)) << "an unchanged check leaves the folder alone";

    press(true);
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_EQ(core->m_bAutorun, 1);
    EXPECT_EQ(core->GetProfile().GetInt("", "Autorun", -1), 1);
    const std::string text = kova_test::ReadWholeFile(entry);
    EXPECT_NE(text.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"/"), std::string::npos) << text;

    // The user's own edits of the entry survive an OK that does not change the check.
    { std::ofstream(entry) << "edited by hand\n"; }
    // The check is already ticked, so this OK leaves the entry alone, and the hand edit survives.
    press(true);
    EXPECT_EQ(kova_test::ReadWholeFile(entry), "edited by hand\n");

    press(false);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(core->m_bAutorun, 0);
}

// The path is wrapped in double quotes and '%' is doubled. '$', '`' and '"' each get a backslash,
// and then every backslash is doubled, so one backslash in the path becomes four.
TEST(DesktopExecArgument, QuotesAndEscapes) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/opt/kova/KOVA", "\"/opt/kova/KOVA\""},
        {"/opt/my kova/KOVA", "\"/opt/my kova/KOVA\""},
        {"/opt/100%/KOVA", "\"/opt/100%%/KOVA\""},
        {"/opt/$x`y\"/KOVA", "\"/opt/\\\\$x\\\\`y\\\\\"/KOVA\""},
        {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::DesktopExecArgument(c.path), c.expected) << c.path;
    // Writing is refused for a relative program path, a name containing "..", and a path
    // containing a newline.
    EXPECT_FALSE(plat::WriteAutostartEntry("x", "relative/KOVA"));
    EXPECT_FALSE(plat::WriteAutostartEntry("../x", "/opt/KOVA"));
    EXPECT_FALSE(plat::WriteAutostartEntry("x", "/opt/KO\nVA"));
}

}  // namespace
