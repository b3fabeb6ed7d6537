// The user page: the services it takes out of use and gives back, what its OK writes into
// the core and the profile, and the account dialog's refusals.
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

#include <functional>

#include "fake_user_services.h"
#include "setup_core_fixture.h"
#include "platform/profile/protect.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
#include "server/program_setup/program_setup_sheet.h"
#include "server/setup/user_edit_dlg.h"
#include "ui_support.h"

namespace {

// The same caption names the sheet built in Run and the script step that waits for it, so the step
// is tied to this sheet.
constexpr const char* kUserPageCaption = "Program Setup";

using FakeServices = kova_test::FakeUserServices;

// Each test gets a core of eight channels with remote control on. `services` records, in order,
// each service call the page makes, and `script` answers the modal windows the page opens.
class UserPage : public kova_test::SetupCoreTest {
protected:
    void SetUp() override {
        SetupCoreTest::SetUp();
        StartCore(8);
        // With the servers on, opening the page stops the remote service, so most expected call
        // lists below begin with that stop.
        core->m_bRemoteControl = 1;
    }

    // Runs the sheet on the user page; `act` ends it.
    void Run(const std::function<void(CUserSetupPage&, plat::PropertySheet&)>& act) {
        // The sheet lives only for this Run, so its pages can't be used after Run returns. Each
        // Run builds it again from the core's current values.
        CVISKSetup sheet(kUserPageCaption, nullptr, core.get(), nullptr, 0, &services);
        // The step is queued before DoModal and runs once the sheet is showing. It finds the user
        // page's index among the sheet's pages and makes it active before `act` runs.
        script.Sheet(kUserPageCaption, [&](plat::PropertySheet& s) {
            for (int i = 0; i < s.GetPageCount(); ++i)
                if (s.GetPage(i) == &sheet.UserPage()) {
                    ASSERT_TRUE(s.SetActivePage(i));
                }
            act(sheet.UserPage(), s);
        });
        // DoModal returns only when `act` ends the sheet with a button.
        sheet.DoModal();
        // Every queued step must have been used. A dialog or message box the page never showed
        // leaves a step pending and fails here.
        EXPECT_EQ(script.pending(), 0u);
    }
    // Answers the next account dialog with these entries and OK.
    void Account(const std::string& name, const std::string& password, const std::string& confirmation, int rights) {
        // The values are captured by copy because the step runs later, when the page opens the
        // dialog, after this call has returned.
        script.Dialog(IDD_USER_EDIT, [=](plat::Dialog& d) {
            // A disabled name field is left as it is, which is why the edits below pass an empty
            // name.
            if (d.IsDlgItemEnabled(IDC_EDIT_NAME)) d.SetDlgItemText(IDC_EDIT_NAME, name);
            d.SetDlgItemText(IDC_EDIT_PASSWORD, password);
            d.SetDlgItemText(IDC_EDIT_CONFIRM, confirmation);
            // Bit 1 of `rights` ticks remote view and bit 2 ticks remote setting. For example, 3
            // ticks both and 2 ticks only setting, which the list shows as "No" in column 1 and
            // "Yes" in column 2.
            d.CheckDlgButton(IDC_EDIT_REMOTE_VIEW, rights & 1);
            d.CheckDlgButton(IDC_EDIT_REMOTE_SETTING, (rights & 2) ? 1 : 0);
            d.ClickDlgButton(plat::IDOK);
            // A refused OK leaves the dialog open. Cancelling it lets the click that opened it
            // return, so the test goes on with the next step.
            if (!d.IsEnded()) d.EndDialog(plat::IDCANCEL);  // refused: the test gives up
        });
    }

    FakeServices services;
    plat::ModalScript script;
};

// Uses the shared helper: it paints cameras 2 and 1 and clicks their lines on this page's camera
// list.
TEST_F(UserPage, PreviewFollowsTheClickedLine) {
    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        kova_test::ExpectPreviewFollowsClickedLines(*core, p);
        s.PressButton(plat::IDCANCEL);
    });
}

// The user list has three columns. The first is at least as wide as the text "operator" plus 12
// pixels, and the right edge of the third stays inside the viewport.
TEST_F(UserPage, AccountNamesTakeTheRoomTheListHas) {
    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        auto* list = qobject_cast<QTreeWidget*>(p.GetDlgItem(IDC_USER_LIST));
        ASSERT_NE(list, nullptr);
        QHeaderView* header = list->header();
        ASSERT_EQ(header->count(), 3);
        EXPECT_GE(header->sectionSize(0), plat::ListTextWidth(p, IDC_USER_LIST, "operator") + 12)
            << "a name like operator is cut";
        EXPECT_LE(header->sectionPosition(2) + header->sectionSize(2), list->viewport()->width());
        s.PressButton(plat::IDCANCEL);
    });
}

// Each case sets the fake's connection and call state and the core's switches, opens the page and
// presses one button. A connected viewer keeps the remote service running and disables the servers
// switch. A call in progress keeps the modem open and disables the answering switch. The modem is
// opened again only on OK with answering on, and the remote service is started again only when
// remote control is on.
TEST_F(UserPage, ServicesAreOutOfUseWhileThePageIsOpen) {
    struct Case {
        const char* name;
        int remoteControl, modemControl;
        bool connections, call;
        int button;
        std::vector<std::string> expected;
        bool serversSwitchEnabled, modemSwitchEnabled;
    };
    const Case cases[] = {
        {"idle, cancelled", 1, 0, false, false, plat::IDCANCEL, {"close modem", "stop remote", "start remote"}, true, true},
        {"idle, OK", 1, 1, false, false, plat::IDOK, {"close modem", "stop remote", "open Modem B", "start remote"}, true,
         true},
        {"servers off, cancelled", 0, 0, false, false, plat::IDCANCEL, {"close modem", "stop remote"}, true, true},
        {"a viewer connected", 1, 0, true, false, plat::IDCANCEL, {"close modem"}, false, true},
        {"a call in progress, OK", 1, 1, false, true, plat::IDOK, {"stop remote", "start remote"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake is reset so one case's calls don't carry into the next. The core is shared, so
        // its switches are set again for every case.
        services = FakeServices{};
        services.connections = c.connections;
        services.call = c.call;
        core->m_bRemoteControl = c.remoteControl;
        core->m_bModemControl = c.modemControl;
        core->m_strModemName = "Modem B";
        Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
            EXPECT_EQ(p.IsDlgItemEnabled(IDC_USER_SERVERS), c.serversSwitchEnabled);
            EXPECT_EQ(p.IsDlgItemEnabled(IDC_USER_MODEM_ANSWER), c.modemSwitchEnabled);
            // The modem list only shows a chosen name when answering is on.
            if (c.modemControl) {
                EXPECT_EQ(p.GetItemText(IDC_USER_MODEM, p.GetCurSel(IDC_USER_MODEM)), "Modem B");
            }
            s.PressButton(c.button);
        });
        // The calls are compared in order, so a stop and a start made in the other order fail the
        // check.
        EXPECT_EQ(services.calls, c.expected);
        // Neither button changes the switches when nothing on the page was touched.
        EXPECT_EQ(core->m_bRemoteControl, c.remoteControl);
        EXPECT_EQ(core->m_bModemControl, c.modemControl);
    }
}

TEST_F(UserPage, SwitchesChangeTheServices) {
    // Servers off: stopped, and not started again.
    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        p.ClickDlgButton(IDC_USER_SERVERS);
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(core->m_bRemoteControl, 0);
    EXPECT_FALSE(services.remoteRunning);
    // The first stop comes from opening the page. The second stop, with the web page stop, comes
    // from OK with the servers switched off.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"close modem", "stop remote", "stop remote", "stop web page"}));
    EXPECT_EQ(core->GetProfile().GetInt("", "RemoteControl", -1), 0) << "the switch reaches the profile at once";
    // On again, with the second modem answering.
    services.calls.clear();
    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        // Answering is off at this point, so the modem list stays disabled until the answering
        // switch is clicked.
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_USER_MODEM)) << "the list follows the answering switch";
        p.ClickDlgButton(IDC_USER_SERVERS);
        p.ClickDlgButton(IDC_USER_MODEM_ANSWER);
        EXPECT_TRUE(p.IsDlgItemEnabled(IDC_USER_MODEM));
        // Item 1 of the modem list is expected to be stored as the name "Modem B" on OK.
        p.ChooseItem(IDC_USER_MODEM, 1);
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(core->m_bRemoteControl, 1);
    EXPECT_TRUE(services.remoteRunning);
    EXPECT_EQ(core->m_bModemControl, 1);
    EXPECT_EQ(core->m_strModemName, "Modem B");
    EXPECT_EQ(services.calls, (std::vector<std::string>{"close modem", "stop remote", "open Modem B", "start remote"}));
}

// With no modem in the fake, answering is disabled and unchecked, even though the core has it on.
TEST_F(UserPage, NoModemDisablesAnswering) {
    services.modems.clear();
    core->m_bModemControl = 1;
    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_USER_MODEM_ANSWER));
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_USER_MODEM_ANSWER), 0);
        s.PressButton(plat::IDCANCEL);
    });
}

TEST_F(UserPage, AccountsMoveIntoTheUserListAndTheProfile) {
    // The accounts are ann with flags 1, bob with flags 3 and cy with flags 2. The page is
    // expected to list them in this order.
    ASSERT_TRUE(core->GetUserList().AddUser("ann", "a1", 1));
    ASSERT_TRUE(core->GetUserList().AddUser("bob", "b1", 3));
    ASSERT_TRUE(core->GetUserList().AddUser("cy", "c1", 2));
    core->SaveUsers();
    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        ASSERT_EQ(p.Accounts().size(), 3u);
        EXPECT_EQ(p.GetCellText(IDC_USER_LIST, 1, 0), "bob");
        EXPECT_EQ(p.GetCellText(IDC_USER_LIST, 1, 1), "Yes");
        EXPECT_EQ(p.GetCellText(IDC_USER_LIST, 2, 1), "No");
        EXPECT_EQ(p.GetCellText(IDC_USER_LIST, 2, 2), "Yes");
        // Refused: a name taken, an empty password, an empty name; then one accepted.
        Account("ann", "x", "x", 1);
        script.MessageBox(IDS_ACCOUNT_REFUSED, plat::IDOK);
        p.ClickDlgButton(IDC_USER_ADD);
        Account("dee", "", "", 1);
        script.MessageBox(IDS_ACCOUNT_REFUSED, plat::IDOK);
        p.ClickDlgButton(IDC_USER_ADD);
        Account("", "x", "x", 1);
        script.MessageBox(IDS_ACCOUNT_REFUSED, plat::IDOK);
        p.ClickDlgButton(IDC_USER_ADD);
        // With flags 3, dee's row 3 shows "Yes" under remote setting.
        Account("dee", "pw", "pw", 3);
        p.ClickDlgButton(IDC_USER_ADD);
        ASSERT_EQ(p.Accounts().size(), 4u);
        EXPECT_EQ(p.GetCellText(IDC_USER_LIST, 3, 2), "Yes");
        // A confirmation that differs changes nothing.
        plat::SetRowSelected(p, IDC_USER_LIST, 0, true);
        // The two texts differ only in the case of one letter, so the password check is
        // case-sensitive.
        Account("", "new", "neW", 3);
        script.MessageBox(IDS_PASSWORD_MISMATCH, plat::IDOK);
        p.ClickDlgButton(IDC_USER_EDIT);
        EXPECT_EQ(p.Accounts()[0].password, "a1");
        // Row 0 is still selected, so this edits ann: password a2 and flags 2, which shows "No"
        // for remote view.
        Account("", "a2", "a2", 2);
        p.ClickDlgButton(IDC_USER_EDIT);
        EXPECT_EQ(p.Accounts()[0].password, "a2");
        EXPECT_EQ(p.Accounts()[0].flags, 2);
        EXPECT_EQ(p.GetCellText(IDC_USER_LIST, 0, 1), "No");
        plat::SetRowSelected(p, IDC_USER_LIST, 0, false);
        plat::SetRowSelected(p, IDC_USER_LIST, 1, true);
        p.ClickDlgButton(IDC_USER_DELETE);
        // After the first delete no row is selected, so the second click deletes nothing and four
        // accounts become three, not two.
        p.ClickDlgButton(IDC_USER_DELETE);
        EXPECT_EQ(p.Accounts().size(), 3u) << "no row is selected after a delete";
        // The rows are now ann, cy and dee, so row 1 is cy. Deleting it leaves ann and dee, as
        // checked after OK.
        plat::SetRowSelected(p, IDC_USER_LIST, 1, true);
        p.ClickDlgButton(IDC_USER_DELETE);
        ASSERT_EQ(p.Accounts().size(), 2u);
        EXPECT_EQ(core->GetUserList().GetCount(), 3) << "nothing reaches the user list before OK";
        s.PressButton(plat::IDOK);
    });
    const std::vector<UserAccount> accounts = core->GetUserList().Accounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].name, "ann");
    EXPECT_EQ(accounts[0].flags, 2);
    EXPECT_EQ(accounts[1].name, "dee");
    plat::Profile& profile = core->GetProfile();
    // The count matches the two accounts. dee, the second account, is in section User1, and the
    // section beyond the new count no longer holds a name.
    EXPECT_EQ(profile.GetInt("", "UserNumber", -1), 2);
    EXPECT_EQ(profile.GetString("User1", "UserName"), "dee");
    const std::string stored = profile.GetString("User1", "Password");
    EXPECT_NE(stored, "pw") << "stored protected";
    // A failed Unprotect gives an empty string through value_or, which fails the check instead of
    // throwing.
    EXPECT_EQ(plat::Unprotect(stored).value_or(""), "pw");
    EXPECT_EQ(profile.GetString("User2", "UserName"), "") << "the section of a gone account is removed";
}

// The list has ten rows for eight channels. Rows 0 to 7 are channels 0 to 7, and rows 8 and 9 are
// channels 16 and 17, as the checks after OK show.
TEST_F(UserPage, WebChannelsOfEightCameras) {
    core->m_bWebCamera.fill(0);
    core->m_bWebCamera[8] = 1;  // not a channel of this recorder: left alone
    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        ASSERT_EQ(p.GetItemCount(IDC_CAMERA_LIST), 10);
        EXPECT_EQ(p.GetItemText(IDC_CAMERA_LIST, 8), core->GetDvrSystem().GetCamera(16)->GetName());
        // The channel count label must contain the digit 8.
        EXPECT_NE(p.GetDlgItemText(IDC_CHANNEL_COUNT).find('8'), std::string::npos);
        p.ClickDlgButton(IDC_USER_WEB_TICK_ALL);
        // Tick all and then untick row 3, so channel 3 alone is stored as 0.
        plat::SetItemChecked(p, IDC_CAMERA_LIST, 3, false);
        s.PressButton(plat::IDOK);
    });
    for (int ch : {0, 1, 2, 4, 5, 6, 7, 16, 17}) {
        EXPECT_EQ(core->m_bWebCamera[ch], 1) << ch;
        EXPECT_EQ(core->GetProfile().GetInt("WebCamera", "WebCamera" + std::to_string(ch), -1), 1) << ch;
    }
    EXPECT_EQ(core->m_bWebCamera[3], 0);
    EXPECT_EQ(core->GetProfile().GetInt("WebCamera", "WebCamera3", -1), 0);
    // Channel 8 is not a row, so no profile key is written for it.
    EXPECT_EQ(core->GetProfile().GetInt("WebCamera", "WebCamera8", -1), -1);
}

TEST_F(UserPage, AddressAndAnnouncement) {
    // The PC's own address shows while the address is automatic.
    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        uint32_t a = 0;
        ASSERT_TRUE(plat::GetIpAddress(p, IDC_USER_ADDRESS, a));
        // While the address is automatic, the field shows the address value and can't be edited.
        EXPECT_EQ(a, 0x0A010203u);
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_USER_ADDRESS));
        // Announcement with one text missing is stored off, its texts emptied.
        p.ClickDlgButton(IDC_USER_ANNOUNCE);
        // The mailbox password is left empty, so one text is missing.
        for (int id : {IDC_USER_MAILBOX_SERVER, IDC_USER_SMTP, IDC_USER_MAIL_ADDRESS, IDC_USER_MAILBOX_USER})
            p.SetDlgItemText(id, "x");
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(core->m_bIpAnnounce, 0);
    EXPECT_EQ(core->GetIpAnnounceSettings().mailboxServer, "");

    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        p.ClickDlgButton(IDC_USER_ANNOUNCE);
        const char* texts[] = {"pop.example", "smtp.example", "me@example", "me", "secret"};
        const int ids[] = {IDC_USER_MAILBOX_SERVER, IDC_USER_SMTP, IDC_USER_MAIL_ADDRESS, IDC_USER_MAILBOX_USER,
                           IDC_USER_MAILBOX_PASSWORD};
        for (int i = 0; i < 5; ++i) p.SetDlgItemText(ids[i], texts[i]);
        // An interval of 19 makes OK show a message box, which the step queued next answers, and
        // keeps the sheet open. Then 90 is accepted.
        p.SetDlgItemText(IDC_USER_INTERVAL, "19");
        script.MessageBox(0, plat::IDOK);
        s.PressButton(plat::IDOK);
        EXPECT_FALSE(s.IsEnded()) << "an interval below 20 keeps the page";
        p.SetDlgItemText(IDC_USER_INTERVAL, "90");
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(core->m_bIpAnnounce, 1);
    CDvrCore::IpAnnounceSettings a = core->GetIpAnnounceSettings();
    EXPECT_EQ(a.smtpServer, "smtp.example");
    EXPECT_EQ(a.mailboxPassword, "secret");
    EXPECT_EQ(a.interval, 90);
    // The saved text is searched for the password as typed.
    EXPECT_EQ(Saved(*core).find("secret"), std::string::npos) << "the mailbox password is not in the file in the clear";

    // A fixed address switches the announcement off and is stored as typed.
    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        // Reopening reloads what was stored: the announcement is ticked and the password shows in
        // its field as typed.
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_USER_ANNOUNCE), 1);
        EXPECT_EQ(p.GetDlgItemText(IDC_USER_MAILBOX_PASSWORD), "secret");
        // Choosing a fixed address unticks the announcement and disables it and its mail fields.
        p.ClickDlgButton(IDC_USER_FIXED_ADDRESS);
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_USER_ANNOUNCE), 0);
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_USER_ANNOUNCE));
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_USER_SMTP));
        plat::SetIpAddress(p, IDC_USER_ADDRESS, 0xC0A80114u);
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(core->m_bPublicAddress, 1);
    EXPECT_EQ(core->m_strPublicAddress, "192.168.1.20");
    EXPECT_EQ(core->m_bIpAnnounce, 0);
    Run([&](CUserSetupPage& p, plat::PropertySheet& s) {
        uint32_t a2 = 0;
        ASSERT_TRUE(plat::GetIpAddress(p, IDC_USER_ADDRESS, a2));
        // Reopening shows the fixed address in the field again.
        EXPECT_EQ(a2, 0xC0A80114u) << "the fixed address comes back";
        s.PressButton(plat::IDCANCEL);
    });
}

}  // namespace
