// The pager tab through the modal hook: the modem list, adding, deleting and moving pagers,
// the checks on what may be dialled, the enabled box, a PC without modems, and what
// StoreToJob and LoadFromJob do.
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/alerts/pager_alert_job.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
#include "server/setup/pager_alert_dlg.h"
#include "temp_dir.h"
#include "ui_support.h"
#include "alert_tab_fixture.h"

namespace {

using alert_tab_test::Items;
using alert_tab_test::PressKeys;

// The nine controls that the enabled box greys and ungreys together. The box itself,
// IDC_PAGER_ENABLE, is not in the list, so the tests check it on its own.
const std::vector<int> kFollowers = {IDC_PAGER_MODEM, IDC_PAGER_NUMBER, IDC_PAGER_FIRST_CODE, IDC_PAGER_SECOND_CODE,
                                     IDC_PAGER_ENTRIES, IDC_PAGER_UP, IDC_PAGER_DOWN, IDC_PAGER_ADD, IDC_PAGER_DELETE};

// Each test starts from a job set to the modem "Spare" with two pagers, enabled, and attached to
// the dialog before Run shows it. "Spare" is second in the modem list, so the job's modem sits at
// index 1.
class PagerTab : public ::testing::Test {
protected:
    PagerTab() {
        kova_test::UseEnglishLibrary();
        // The settings are {modem, entries}, and each entry is {number, first code, second code}.
        // The numbers 5550100 and 5550200 are the two pagers that later checks count on.
        EXPECT_TRUE(job.SetSettings({"Spare", {{"5550100", "11", "22"}, {"5550200", "33", "44"}}}));
        job.SetEnabled(true);
        // The job is attached before the dialog opens, so the dialog shows this job's modem,
        // pagers and box when it first appears.
        dlg.SetJob(&job);
    }
    // Only the no-modem test calls this, and it calls it before Run, so the dialog is built over
    // the new list.
    void SetModems(const std::string& list) { modems.Set(list); }
    // Shows the dialog modally under the script and runs act inside it. Checks placed after Run
    // see only what StoreToJob wrote to the job.
    void Run(const std::function<void(CPagerAlertDlg&)>& act) {
        alert_tab_test::Run<CPagerAlertDlg>(IDD_PAGER_ALERT, dlg, script, act);
    }
    // Fills the three edits and presses Add, as a user would. Whether an entry lands depends on
    // the checks the dialog makes, and no result is returned.
    static void Add(CPagerAlertDlg& d, const std::string& number, const std::string& first, const std::string& second) {
        d.SetDlgItemText(IDC_PAGER_NUMBER, number);
        d.SetDlgItemText(IDC_PAGER_FIRST_CODE, first);
        d.SetDlgItemText(IDC_PAGER_SECOND_CODE, second);
        d.ClickDlgButton(IDC_PAGER_ADD);
    }

    // Two modems in file order, "Office modem" then "Spare". The list shows each name before "=".
    alert_tab_test::ModemList modems{"Office modem = /dev/ttyS90 data voice\nSpare = /dev/ttyS91 data\n"};
    CPagerAlertJob job;
    CPagerAlertDlg dlg;
    plat::ModalScript script;
};

// Pagers are listed by number only, and the order in the list is the order stored in the job.
TEST_F(PagerTab, AddDeleteAndMoveDecideTheOrderOfThePagers) {
    Run([&](CPagerAlertDlg& d) {
        EXPECT_EQ(Items(d, IDC_PAGER_MODEM), (std::vector<std::string>{"Office modem", "Spare"}));
        EXPECT_EQ(d.GetCurSel(IDC_PAGER_MODEM), 1) << "the job's modem is shown";
        EXPECT_EQ(Items(d, IDC_PAGER_ENTRIES), (std::vector<std::string>{"5550100", "5550200"}));
        Add(d, "5550300", "1", "2");
        Add(d, "5550100", "9", "9");  // that number is listed: nothing
        Add(d, "5550400", "1", "2");  // the same codes for another number
        Add(d, "5550500", "", "2");   // a code missing: nothing
        // An empty number is dropped as well.
        Add(d, "", "1", "2");
        // Of the five adds, only two land: the repeated number, the missing code and the empty
        // number are refused, while codes reused under a new number are allowed.
        EXPECT_EQ(Items(d, IDC_PAGER_ENTRIES),
                  (std::vector<std::string>{"5550100", "5550200", "5550300", "5550400"}));

        alert_tab_test::MoveAtTheEdges(d, IDC_PAGER_ENTRIES, IDC_PAGER_UP, IDC_PAGER_DOWN);
        d.ClickDlgButton(IDC_PAGER_UP);
        d.SetCurSel(IDC_PAGER_ENTRIES, 3);
        d.ClickDlgButton(IDC_PAGER_DELETE);
        plat::DragListItem(d, IDC_PAGER_ENTRIES, 2, 0);  // the user drags the last one to the top
        // Dragging index 2 to 0 put 5550400 first, so before the drag the list read 5550200,
        // 5550100, 5550400.
        EXPECT_EQ(Items(d, IDC_PAGER_ENTRIES), (std::vector<std::string>{"5550400", "5550200", "5550100"}));
        // Choosing a modem changes only the dialog. The job still holds "Spare" until StoreToJob
        // runs.
        d.ChooseItem(IDC_PAGER_MODEM, 0);
        EXPECT_EQ(job.GetSettings().entries.size(), 2u) << "the camera's job waits for StoreToJob";
        // Writes the modem, the entries in list order, and the enabled state into the job in a
        // single call.
        d.StoreToJob();
    });
    EXPECT_TRUE(job.IsEnabled());
    const PagerAlertSettings stored = job.GetSettings();
    EXPECT_EQ(stored.modem, "Office modem");
    // 5550400 carries the codes 1 and 2 from its Add. The two first pagers keep their codes
    // through every move.
    EXPECT_EQ(stored.entries,
              (std::vector<PagerEntry>{{"5550400", "1", "2"}, {"5550200", "33", "44"}, {"5550100", "11", "22"}}));
}

// Each bad entry must raise exactly one message box, leave the list at the fixture's two pagers,
// and move the focus to the field at fault.
TEST_F(PagerTab, WhatTheModemCouldNotDialIsRefusedWithAMessage) {
    struct Case {
        std::string number, first, second;
        int focus;
        std::string message;  // in the words of the language library
    };
    // The message comes from IDS_DIAL_CHARACTERS with %d filled in as 60, the cap on each field.
    const std::string characters = "Nur Wahlzeichen, hoechstens 60.";
    const std::vector<Case> cases = {
        {"555;H", "1", "2", IDC_PAGER_NUMBER, characters},  // a second modem command
        {"555", "12a", "2", IDC_PAGER_FIRST_CODE, characters},
        {"555", "1", "2\r", IDC_PAGER_SECOND_CODE, characters},
        // Each text alone is fine; with the pauses the dial string is 61 characters.
        {std::string(30, '5'), std::string(11, '1'), std::string(10, '2'), IDC_PAGER_SECOND_CODE,
         "Zusammen hoechstens 50 Zeichen."},
    };
    // Swaps these two resource strings for the test, which proves the messages are formatted from
    // the language library rather than built into the code.
    kova_test::TranslatedStrings words({{IDS_DIAL_CHARACTERS, "Nur Wahlzeichen, hoechstens %d."},
                                        {IDS_PAGER_DIAL_TOO_LONG, "Zusammen hoechstens %d Zeichen."}});
    Run([&](CPagerAlertDlg& d) {
        for (const Case& c : cases) {
            // Queues a single IDOK answer. pending() falling to 0 afterwards shows that the box
            // appeared.
            script.MessageBox(0, plat::IDOK);
            Add(d, c.number, c.first, c.second);
            EXPECT_EQ(script.pending(), 0u) << c.number << " " << c.first << ": no message";
            // ASSERT here so that back() below is never called on an empty list.
            ASSERT_FALSE(script.shown().empty());
            EXPECT_EQ(script.shown().back().text, c.message);
            EXPECT_EQ(d.GetItemCount(IDC_PAGER_ENTRIES), 2) << c.number << " " << c.first;
            // For the length case the focus goes to the second code, the field that pushed the
            // total over.
            EXPECT_EQ(d.GetFocusId(), c.focus) << c.number << " " << c.first;
        }
        // One character less: the modem's longest dial string, with pauses and "#".
        Add(d, std::string(30, '5'), std::string(11, '1'), std::string(9, '2'));
        // Spaces, "*", "W", "#" and "P" pass as dial characters. After this add the list holds
        // four pagers.
        Add(d, "*70 W 555", "#1", "P2");
        EXPECT_EQ(d.GetItemCount(IDC_PAGER_ENTRIES), 4);
    });
}

// The box greys its followers. A job stored with no pagers is disabled even while its box is
// checked.
TEST_F(PagerTab, TheBoxGovernsTheControlsAndAnEmptyListIsStoredDisabled) {
    Run([&](CPagerAlertDlg& d) {
        for (int id : kFollowers) EXPECT_TRUE(d.IsDlgItemEnabled(id)) << id;
        // The box starts checked because the job is enabled, so this click clears it.
        d.ClickDlgButton(IDC_PAGER_ENABLE);
        for (int id : kFollowers) EXPECT_FALSE(d.IsDlgItemEnabled(id)) << id;
        PressKeys(d, IDC_PAGER_ENABLE);
        d.StoreToJob();
        EXPECT_FALSE(job.IsEnabled());
        EXPECT_EQ(job.GetSettings().modem, "") << "a disabled job keeps no modem";

        // Another camera's job, on a modem this PC lacks: the modem shown stays; the box
        // follows the job. Set but emptied, it is stored disabled.
        CPagerAlertJob other;
        // "Gone modem" is not in the fixture's modem list.
        ASSERT_TRUE(other.SetSettings({"Gone modem", {{"777", "1", "2"}}}));
        other.SetEnabled(true);
        // LoadFromJob must clear this leftover text.
        d.SetDlgItemText(IDC_PAGER_NUMBER, "half typed");
        d.SetJob(&other);
        d.LoadFromJob();
        EXPECT_EQ(d.GetDlgItemText(IDC_PAGER_NUMBER), "");
        EXPECT_EQ(Items(d, IDC_PAGER_ENTRIES), std::vector<std::string>{"777"});
        // Index 1 is "Spare", kept from the first job because the new job's modem is not listed. A
        // newly opened dialog shows index 0 instead.
        EXPECT_EQ(d.GetCurSel(IDC_PAGER_MODEM), 1);
        // The box follows the enabled job back on, even though it was cleared above, so every
        // follower is active again.
        for (int id : kFollowers) EXPECT_TRUE(d.IsDlgItemEnabled(id)) << id;
        d.SetCurSel(IDC_PAGER_ENTRIES, 0);
        d.ClickDlgButton(IDC_PAGER_DELETE);
        // Deleting the only pager leaves the list empty, so the job is stored disabled.
        d.StoreToJob();
        EXPECT_FALSE(other.IsEnabled());
        uint8_t blob[16];
        // Save returns the number of bytes written. The 16-byte buffer leaves room to spare.
        EXPECT_EQ(other.Save(blob, sizeof blob), 4) << "the int 0 alone";
    });
}

// A newly opened dialog whose job names an absent modem selects the first modem. StoreToJob then
// writes that modem's name into the job.
TEST_F(PagerTab, AJobOnAnAbsentModemShowsTheFirst) {
    ASSERT_TRUE(job.SetSettings({"Gone modem", {{"777", "1", "2"}}}));
    Run([&](CPagerAlertDlg& d) {
        EXPECT_EQ(d.GetCurSel(IDC_PAGER_MODEM), 0);
        d.StoreToJob();
    });
    EXPECT_EQ(job.GetSettings().modem, "Office modem");
}

// With an empty modem list, the box is unchecked and greyed even though the fixture's job is
// enabled.
TEST_F(PagerTab, WithoutModemsEveryControlIsDisabledAndTheJobStoredDisabled) {
    SetModems("");
    Run([&](CPagerAlertDlg& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_PAGER_ENABLE), 0);
        EXPECT_FALSE(d.IsDlgItemEnabled(IDC_PAGER_ENABLE));
        for (int id : kFollowers) EXPECT_FALSE(d.IsDlgItemEnabled(id)) << id;
        d.LoadFromJob();
        // LoadFromJob must not check the box again from the enabled job while no modem exists.
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_PAGER_ENABLE), 0) << "nor after showing the job again";
        d.StoreToJob();
    });
    EXPECT_FALSE(job.IsEnabled());
}

}  // namespace
