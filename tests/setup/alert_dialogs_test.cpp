// The alarm notice and mail tabs, run through the modal hook as the alarm pages will host
// them: adding, deleting and moving entries, the attempts range check, what StoreToJob
// writes, showing another job, and Enter and Escape leaving the tab open.
#include <functional>

#include "lib/alerts/alarm_notify_job.h"
#include "lib/alerts/mail_alert_job.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
#include "server/setup/alarm_notify_dlg.h"
#include "server/setup/mail_alert_dlg.h"
#include "ui_support.h"
#include "alert_tab_fixture.h"

namespace {

using alert_tab_test::Items;
using alert_tab_test::PressKeys;

// Each NotifyTab test starts from an enabled job that lists desk-a with 1 attempt and desk-b with
// 2. The job is bound to the dialog before Run shows it, so the tab opens already listing those
// two hosts.
class NotifyTab : public ::testing::Test {
protected:
    NotifyTab() {
        kova_test::UseEnglishLibrary();
        job.SetSettings({{{"desk-a", 1}, {"desk-b", 2}}});
        job.SetEnabled(true);
        dlg.SetJob(&job);
    }
    // Wraps the shared runner. `act` drives the open tab, then the hook ends it with OK, and the
    // test fails if the tab had already ended itself.
    void Run(const std::function<void(CAlarmNotifyDlg&)>& act) { alert_tab_test::Run<CAlarmNotifyDlg>(IDD_ALARM_NOTIFY, dlg, script, act); }
    // Types a host and an attempts value and presses Add, the way a user adds a row. A refused
    // value leaves the list as it was.
    void Add(CAlarmNotifyDlg& d, const std::string& host, const std::string& attempts) {
        d.SetDlgItemText(IDC_NOTIFY_HOST, host);
        d.SetDlgItemText(IDC_NOTIFY_ATTEMPTS, attempts);
        d.ClickDlgButton(IDC_NOTIFY_ADD);
    }

    CAlarmNotifyJob job;
    CAlarmNotifyDlg dlg;
    plat::ModalScript script;
};

TEST_F(NotifyTab, AddDeleteAndMoveDecideTheOrderOfTheHosts) {
    Run([&](CAlarmNotifyDlg& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_NOTIFY_ENABLE), 1);
        EXPECT_EQ(Items(d, IDC_NOTIFY_HOSTS), (std::vector<std::string>{"desk-a", "desk-b"}));
        Add(d, "10.0.0.9", "6");
        Add(d, "10.0.0.9", "3");   // listed already: nothing
        Add(d, "DESK-A", "0");     // another spelling is another host
        Add(d, "", "2");           // no host: nothing
        EXPECT_EQ(Items(d, IDC_NOTIFY_HOSTS), (std::vector<std::string>{"desk-a", "desk-b", "10.0.0.9", "DESK-A"}));

        // After the helper, desk-a and desk-b have swapped places, and the last row, DESK-A, is
        // left selected with nothing moved past the bottom.
        alert_tab_test::MoveAtTheEdges(d, IDC_NOTIFY_HOSTS, IDC_NOTIFY_UP, IDC_NOTIFY_DOWN);
        EXPECT_EQ(Items(d, IDC_NOTIFY_HOSTS), (std::vector<std::string>{"desk-b", "desk-a", "10.0.0.9", "DESK-A"}));

        d.SetCurSel(IDC_NOTIFY_HOSTS, 1);
        d.ClickDlgButton(IDC_NOTIFY_DELETE);
        plat::DragListItem(d, IDC_NOTIFY_HOSTS, 2, 0);  // the user drags DESK-A to the top
        EXPECT_EQ(Items(d, IDC_NOTIFY_HOSTS), (std::vector<std::string>{"DESK-A", "desk-b", "10.0.0.9"}));
        EXPECT_EQ(job.GetSettings().hosts.size(), 2u) << "the camera's job waits for StoreToJob";
        // StoreToJob writes the rows into the job. Until it runs, the job still holds its two
        // original hosts.
        d.StoreToJob();
    });
    EXPECT_TRUE(job.IsEnabled());
    EXPECT_EQ(job.GetSettings().hosts, (std::vector<NoticeHost>{{"DESK-A", 0}, {"desk-b", 2}, {"10.0.0.9", 6}}));
}

TEST_F(NotifyTab, AttemptsOutsideTheRangeAreRefusedWithAMessage) {
    Run([&](CAlarmNotifyDlg& d) {
        // 7 and -1 lie just outside 0 to 6, the values accepted elsewhere in these tests. Each
        // refused value must raise exactly one message box, keep the list at two rows and put
        // focus back on the attempts field. An empty attempts field gets a message, unlike an
        // empty host, which Add ignores silently.
        for (const char* bad : {"7", "-1", "two", ""}) {
            script.MessageBox(0, plat::IDOK);
            Add(d, "desk-c", bad);
            EXPECT_EQ(script.pending(), 0u) << bad << ": no message";
            EXPECT_EQ(d.GetItemCount(IDC_NOTIFY_HOSTS), 2) << bad;
            EXPECT_EQ(d.GetFocusId(), IDC_NOTIFY_ATTEMPTS) << bad;
        }
        d.SetDlgItemText(IDC_NOTIFY_ATTEMPTS, "4");
        // Ten steps up from 4 would reach 14, but the spin stops at 6, the top of the accepted
        // range.
        plat::StepSpin(d, IDC_NOTIFY_ATTEMPTS_SPIN, 10);
        EXPECT_EQ(d.GetDlgItemText(IDC_NOTIFY_ATTEMPTS), "6") << "the arrows stop at 6";
        Add(d, "desk-c", "6");
        EXPECT_EQ(d.GetItemCount(IDC_NOTIFY_HOSTS), 3);
    });
}

TEST_F(NotifyTab, TheBoxGovernsTheControlsAndAnEmptyListIsStoredDisabled) {
    const int followers[] = {IDC_NOTIFY_HOST,  IDC_NOTIFY_ATTEMPTS, IDC_NOTIFY_ATTEMPTS_SPIN, IDC_NOTIFY_HOSTS,
                             IDC_NOTIFY_ADD,   IDC_NOTIFY_DELETE,   IDC_NOTIFY_UP,            IDC_NOTIFY_DOWN};
    Run([&](CAlarmNotifyDlg& d) {
        // The box starts checked because the job is enabled, so this click clears it, and every
        // follower must grey out.
        d.ClickDlgButton(IDC_NOTIFY_ENABLE);
        for (int id : followers) EXPECT_FALSE(d.IsDlgItemEnabled(id)) << id;
        PressKeys(d, IDC_NOTIFY_ENABLE);
        // With the box clear, the job is stored disabled and with no hosts, although the list
        // still shows desk-a and desk-b.
        d.StoreToJob();
        EXPECT_FALSE(job.IsEnabled());
        EXPECT_TRUE(job.GetSettings().hosts.empty());

        // Another camera's job, then set but emptied: stored as disabled, the int 0 alone.
        CAlarmNotifyJob other;
        other.SetSettings({{{"gate", 4}}});
        other.SetEnabled(true);
        d.SetJob(&other);
        // LoadFromJob refills the list from the new job. Because that job is enabled, the
        // followers come back.
        d.LoadFromJob();
        EXPECT_EQ(Items(d, IDC_NOTIFY_HOSTS), std::vector<std::string>{"gate"});
        for (int id : followers) EXPECT_TRUE(d.IsDlgItemEnabled(id)) << id;
        d.SetCurSel(IDC_NOTIFY_HOSTS, 0);
        d.ClickDlgButton(IDC_NOTIFY_DELETE);
        PressKeys(d, IDC_NOTIFY_HOST);
        d.StoreToJob();
        EXPECT_FALSE(other.IsEnabled());
        uint8_t blob[64];
        // The 64-byte buffer leaves room, but Save writes only 4 bytes, and all of them are zero.
        EXPECT_EQ(other.Save(blob, sizeof blob), 4);
        EXPECT_EQ(blob[0] | blob[1] | blob[2] | blob[3], 0);
    });
}

class MailTab : public ::testing::Test {
protected:
    MailTab() {
        kova_test::UseEnglishLibrary();
        job.SetSettings({"smtp.site.example", "kova@site.example", {"ops@x.example"}});
        job.SetEnabled(true);
        dlg.SetJob(&job);
    }
    void Run(const std::function<void(CMailAlertDlg&)>& act) { alert_tab_test::Run<CMailAlertDlg>(IDD_MAIL_ALERT, dlg, script, act); }

    CMailAlertJob job;
    CMailAlertDlg dlg;
    plat::ModalScript script;
};

TEST_F(MailTab, AddAndRemoveRecipients) {
    Run([&](CMailAlertDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_MAIL_SERVER), "smtp.site.example");
        EXPECT_EQ(d.GetDlgItemText(IDC_MAIL_SENDER), "kova@site.example");
        for (const char* address : {"guard@x.example", "", "ops@x.example"}) {
            d.SetDlgItemText(IDC_MAIL_ADDRESS, address);
            d.ClickDlgButton(IDC_MAIL_ADD);
        }
        EXPECT_EQ(Items(d, IDC_MAIL_RECIPIENTS),
                  (std::vector<std::string>{"ops@x.example", "guard@x.example", "ops@x.example"}))
            << "repeats are allowed, an empty address is not";
        // After each Add the address field is cleared and focus returns to it, ready for the next
        // address.
        EXPECT_EQ(d.GetDlgItemText(IDC_MAIL_ADDRESS), "");
        EXPECT_EQ(d.GetFocusId(), IDC_MAIL_ADDRESS);
        d.ClickDlgButton(IDC_MAIL_REMOVE);  // nothing selected
        EXPECT_EQ(d.GetItemCount(IDC_MAIL_RECIPIENTS), 3);
        d.SetCurSel(IDC_MAIL_RECIPIENTS, 0);
        d.ClickDlgButton(IDC_MAIL_REMOVE);
        EXPECT_EQ(Items(d, IDC_MAIL_RECIPIENTS), (std::vector<std::string>{"guard@x.example", "ops@x.example"}));
        PressKeys(d, IDC_MAIL_ADDRESS);
        d.StoreToJob();
    });
    EXPECT_TRUE(job.IsEnabled());
    EXPECT_EQ(job.GetSettings().recipients, (std::vector<std::string>{"guard@x.example", "ops@x.example"}));
}

TEST_F(MailTab, StoredEnabledOnlyWithServerSenderAndARecipient) {
    struct Case {
        const char* name;
        bool box;
        std::string server, sender;
        bool keepRecipients;
        bool enabled;
    };
    // Each failing case drops one piece from the complete case, so a disabled result points to
    // that single missing piece.
    const std::vector<Case> cases = {
        {"complete", true, "mail.example", "me@example", true, true},
        {"box clear", false, "mail.example", "me@example", true, false},
        {"no server", true, "", "me@example", true, false},
        {"no sender", true, "mail.example", "", true, false},
        {"no recipient", true, "mail.example", "me@example", false, false},
    };
    Run([&](CMailAlertDlg& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each pass uses a fresh job, enabled with old values. A disabled store can then be
            // told apart, because its server and sender stay old.
            CMailAlertJob target;
            target.SetSettings({"old.example", "old@example", {"a@x"}});
            target.SetEnabled(true);
            d.SetJob(&target);
            d.LoadFromJob();
            // The box is checked after LoadFromJob because target is enabled, so one click clears
            // it.
            if (!c.box) d.ClickDlgButton(IDC_MAIL_ENABLE);
            d.SetDlgItemText(IDC_MAIL_SERVER, c.server);
            d.SetDlgItemText(IDC_MAIL_SENDER, c.sender);
            if (!c.keepRecipients) {
                // Row 0 is the only recipient, a@x, so this empties the list.
                d.SetCurSel(IDC_MAIL_RECIPIENTS, 0);
                d.ClickDlgButton(IDC_MAIL_REMOVE);
            }
            d.StoreToJob();
            const MailAlertSettings s = target.GetSettings();
            EXPECT_EQ(target.IsEnabled(), c.enabled);
            // A disabled job is stored with no recipients, even in the box-clear case where the
            // list still held a@x.
            EXPECT_EQ(s.recipients.empty(), !c.enabled);
            EXPECT_EQ(s.server, c.enabled ? c.server : "old.example") << "a disabled job keeps its server";
            EXPECT_EQ(s.sender, c.enabled ? c.sender : "old@example");
        }
        // Points the dialog back at the fixture's job, since each `target` went out of scope at
        // the end of its loop pass.
        d.SetJob(&job);
    });
}

TEST_F(MailTab, ADisabledJobShowsNothingAndDisablesTheControls) {
    // The job is disabled before Run, so the tab opens without showing the job's server or
    // recipient.
    job.SetEnabled(false);
    Run([&](CMailAlertDlg& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_MAIL_ENABLE), 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_MAIL_SERVER), "");
        EXPECT_EQ(d.GetItemCount(IDC_MAIL_RECIPIENTS), 0);
        for (int id : {IDC_MAIL_SERVER, IDC_MAIL_SENDER, IDC_MAIL_ADDRESS, IDC_MAIL_RECIPIENTS, IDC_MAIL_ADD, IDC_MAIL_REMOVE})
            EXPECT_FALSE(d.IsDlgItemEnabled(id)) << id;
        d.ClickDlgButton(IDC_MAIL_ENABLE);
        EXPECT_TRUE(d.IsDlgItemEnabled(IDC_MAIL_ADD));
    });
}

}  // namespace
