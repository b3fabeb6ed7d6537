// The mailbox dialog as a person fills it: missing fields (string 164), a mailbox that gives
// no address (string 165), and a found address that ends the dialog and goes into the site's
// address field; its values are kept in the profile across runs, the password protected; Cancel
// stops a lookup under way.
#include <gtest/gtest.h>

#include <chrono>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include "monitor/monitor_ip_mail_dlg.h"
#include "monitor/site_setup_dlg.h"
#include "platform/net/tls_stream.h"
#include "platform/profile/profile.h"
#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/modal_script.h"
#include "pop3_peer.h"
#include "tests/support/loopback_listener.h"
#include "resources/ids/zelt_remote.h"
#include "ui_support.h"

namespace {

using mail_test::Pop3Peer;
using namespace zeltremote;

class MailboxDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
        ASSERT_NE(plat::LoadLanguageResourceDll(plat::kAppMonitor, KOVA_PROGRAM_DIR), nullptr);
        plat::SetSystemLanguageForTest({});
    }
    // Fills the four fields as typed and clicks Find; the lookup runs off the dialog's thread
    // and the dialog's timer takes its result.
    static void Find(plat::Dialog& d, const std::string& server, const std::string& id, const std::string& password,
                     const std::string& sender) {
        Fill(d, server, id, password, sender);
        d.ClickDlgButton(plat::IDOK);
        kova_test::ProcessEventsUntil([&] { return !static_cast<CMonitorIPMailDlg&>(d).IsLookingUp(); });
    }
    static void Fill(plat::Dialog& d, const std::string& server, const std::string& id, const std::string& password,
                     const std::string& sender) {
        for (auto [control, text] : {std::pair{IDC_MAILBOX_SERVER, server}, {IDC_MAIL_ID, id},
                                     {IDC_MAIL_PASSWORD, password}, {IDC_MAILBOX_SENDER, sender}}) {
            d.SetDlgItemText(control, "");
            d.TypeDlgItemText(control, text);
        }
    }
    // A left click of the mouse in the middle of `w`.
    static void Click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    plat::Profile profile_{SiteSettings::kProfileKey};
};

#define SKIP_WITHOUT_DOVECOT() \
    if (!Pop3Peer::Available()) GTEST_SKIP() << "dovecot is not installed (scripts/install-deps installs dovecot-pop3d)"

TEST_F(MailboxDialogTest, MissingFieldsAndAnEmptyMailboxKeepTheDialogOpen) {
    SKIP_WITHOUT_DOVECOT();
    Pop3Peer pop("watch", "s3cret");
    plat::ModalScript script;
    CMonitorIPMailDlg dlg(profile_, nullptr);
    dlg.m_nPort = pop.port();
    script.Dialog(IDD_MONITOR_IP_MAIL, [&](plat::Dialog& d) {
        script.MessageBox(IDS_MAIL_FIELDS_MISSING, plat::IDOK);
        Find(d, "127.0.0.1", "watch", "", "site@example.org");
        EXPECT_FALSE(d.IsEnded());
        script.MessageBox(IDS_NO_ANNOUNCEMENT, plat::IDOK);
        Find(d, "127.0.0.1", "watch", "wrong", "site@example.org");
        EXPECT_FALSE(d.IsEnded());
        script.MessageBox(IDS_NO_ANNOUNCEMENT, plat::IDOK);
        Find(d, "127.0.0.1", "watch", "s3cret", "site@example.org");  // logged in, nothing there
        EXPECT_FALSE(d.IsEnded());
        d.ClickDlgButton(plat::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(dlg.m_strFoundAddress.empty());

    // What was entered last is kept, the password not in the clear.
    const MailboxSettings kept = MailboxSettings::Load(plat::Profile(SiteSettings::kProfileKey));
    EXPECT_EQ(kept.server, "127.0.0.1");
    EXPECT_EQ(kept.userId, "watch");
    EXPECT_EQ(kept.password, "s3cret");
    EXPECT_EQ(kept.sender, "site@example.org");
    EXPECT_NE(plat::Profile(SiteSettings::kProfileKey).GetString("", "MailPWD", ""), "s3cret");
}

TEST_F(MailboxDialogTest, AFoundAddressGoesIntoTheSiteDialog) {
    SKIP_WITHOUT_DOVECOT();
    Pop3Peer pop("watch", "s3cret");
    pop.Deliver("Date: Tue, 01 Dec 2026 10:00:00 +0000\r\nFrom: site@example.org\r\nTo: site@example.org\r\nSubject: IP of Vorezoz Idoduz Changed - 01/12/2026\r\n"
                "\r\n198.51.100.20\r\n");
    plat::ModalScript script;
    CSiteSetupDlg site(profile_, nullptr);
    site.m_bModemsGiven = true;  // no modem: LAN only
    script.Dialog(IDD_SITE_SETUP, [&](plat::Dialog& d) {
        EXPECT_FALSE(d.IsDlgItemEnabled(IDC_SITE_MODEM_TYPE));
        script.Dialog(IDD_MONITOR_IP_MAIL, [&](plat::Dialog& m) {
            static_cast<CMonitorIPMailDlg&>(m).m_nPort = pop.port();
            script.MessageBox(0, plat::IDOK);  // string 166 with the address in it
            Find(m, "127.0.0.1", "watch", "s3cret", "site@example.org");
            EXPECT_TRUE(m.IsEnded());
        });
        d.ClickDlgButton(IDC_SITE_BY_MAIL);
        EXPECT_EQ(d.GetDlgItemText(IDC_SITE_ADDRESS), "198.51.100.20");
        d.TypeDlgItemText(IDC_SITE_NAME, "admin");
        d.TypeDlgItemText(IDC_SITE_PASSWORD, "secret");
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(site.DoModal(), plat::IDOK);
    EXPECT_EQ(script.pending(), 0u);
    const SiteSettings kept = SiteSettings::Load(plat::Profile(SiteSettings::kProfileKey));
    EXPECT_EQ(kept.address, "198.51.100.20");
    EXPECT_EQ(kept.type, SiteSettings::kLan);
    EXPECT_EQ(kept.name, "admin");
    EXPECT_EQ(kept.password, "secret");
    EXPECT_EQ(plat::Profile(SiteSettings::kProfileKey).GetInt("", "ModemControl", -1), 0);
}

// The site dialog as it opens and changes mode: the folder button shows its icon alone, and
// "By mail..." (which finds a LAN address) goes with the LAN fields.
TEST_F(MailboxDialogTest, TheSiteDialogsButtonsFollowTheMode) {
    plat::ModalScript script;
    CSiteSetupDlg site(profile_, nullptr);
    site.m_bModemsGiven = true;
    site.m_modems = {"Line B"};
    script.Dialog(IDD_SITE_SETUP, [&](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_SITE_BROWSE), "");
        const struct {
            int radio;
            bool lan;
        } modes[] = {{IDC_SITE_MODEM_TYPE, false}, {IDC_SITE_LAN_TYPE, true}, {IDC_SITE_MODEM_TYPE, false}};
        for (const auto& m : modes) {
            SCOPED_TRACE(m.radio);
            d.ClickDlgButton(m.radio);
            EXPECT_EQ(d.IsDlgItemEnabled(IDC_SITE_BY_MAIL), m.lan);
            EXPECT_EQ(d.IsDlgItemEnabled(IDC_SITE_ADDRESS), m.lan);
            EXPECT_EQ(d.IsDlgItemEnabled(IDC_SITE_PHONE), !m.lan);
        }
        d.ClickDlgButton(plat::IDCANCEL);
    });
    EXPECT_EQ(site.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(script.pending(), 0u);
}

// A mailbox that takes logins over TLS only, with a certificate of its own making: the
// dialog finds nothing until the certificate is pinned in the profile, and the pin stays
// there across the dialog's saves.
TEST_F(MailboxDialogTest, AMailboxOverTlsIsReadWithThePinnedCertificateOnly) {
    SKIP_WITHOUT_DOVECOT();
    Pop3Peer pop("watch", "s3cret", true);
    pop.Deliver("Date: Tue, 01 Dec 2026 10:00:00 +0000\r\nFrom: site@example.org\r\nTo: site@example.org\r\nSubject: IP of Vorezoz Idoduz Changed - 01/12/2026\r\n"
                "\r\n198.51.100.30\r\n");
    const std::string pin = plat::TlsStream::CertificateSha256(pop.certificatePem());
    ASSERT_FALSE(pin.empty());
    for (const bool pinned : {false, true}) {
        SCOPED_TRACE(pinned);
        profile_.WriteString("", "MailCertificate", pinned ? pin : "");
        plat::ModalScript script;
        CMonitorIPMailDlg dlg(profile_, nullptr);
        dlg.m_nPort = pop.port();
        script.Dialog(IDD_MONITOR_IP_MAIL, [&](plat::Dialog& d) {
            script.MessageBox(pinned ? 0 : IDS_NO_ANNOUNCEMENT, plat::IDOK);
            Find(d, "127.0.0.1", "watch", "s3cret", "site@example.org");
            EXPECT_EQ(d.IsEnded(), pinned);
            if (!d.IsEnded()) d.ClickDlgButton(plat::IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), pinned ? plat::IDOK : plat::IDCANCEL);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(dlg.m_strFoundAddress, pinned ? "198.51.100.30" : "");
        EXPECT_EQ(plat::Profile(SiteSettings::kProfileKey).GetString("", "MailCertificate", ""), pinned ? pin : "");
    }
}

// The announcement address is typed into its own field with the keyboard like the others,
// kept in the profile ("MailFrom") and shown again at the next run; the lookup takes mail
// from that address only, so a newer announcement from another sender gives nothing away.
TEST_F(MailboxDialogTest, TheAnnouncementAddressTypedInIsKeptAndOnlyItsMailIsTrusted) {
    SKIP_WITHOUT_DOVECOT();
    Pop3Peer pop("watch", "s3cret");
    pop.Deliver("Date: Tue, 01 Dec 2026 10:00:00 +0000\r\nFrom: Site <site@example.org>\r\nTo: watch@example.org\r\n"
                "Subject: IP of Vorezoz Idoduz Changed - 01/12/2026\r\n\r\n198.51.100.20\r\n");
    pop.Deliver("Date: Tue, 01 Dec 2026 11:00:00 +0000\r\nFrom: intruder@example.net\r\nTo: watch@example.org\r\n"
                "Subject: IP of Vorezoz Idoduz Changed - 01/12/2026\r\n\r\n203.0.113.9\r\n");
    {
        plat::ModalScript script;
        CMonitorIPMailDlg dlg(profile_, nullptr);
        dlg.m_nPort = pop.port();
        script.Dialog(IDD_MONITOR_IP_MAIL, [&](plat::Dialog& d) {
            for (auto [control, text] : {std::pair{IDC_MAILBOX_SERVER, "127.0.0.1"}, {IDC_MAIL_ID, "watch"},
                                         {IDC_MAIL_PASSWORD, "s3cret"}, {IDC_MAILBOX_SENDER, "site@example.org"}}) {
                // Click into the field, select what it holds and type over it.
                Click(d.GetDlgItem(control));
                QTest::keyClick(d.GetDlgItem(control), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(d.GetDlgItem(control), text);
            }
            script.MessageBox(0, plat::IDOK);  // string 166 with the address in it
            Click(d.GetDlgItem(plat::IDOK));
            kova_test::ProcessEventsUntil([&] { return !static_cast<CMonitorIPMailDlg&>(d).IsLookingUp(); });
            EXPECT_TRUE(d.IsEnded());
        });
        EXPECT_EQ(dlg.DoModal(), plat::IDOK);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(dlg.m_strFoundAddress, "198.51.100.20");
    }
    EXPECT_EQ(plat::Profile(SiteSettings::kProfileKey).GetString("", "MailFrom", ""), "site@example.org");
    EXPECT_EQ(pop.Mails().size(), 2u);  // the foreign mail is not the site's to delete

    // The next run shows what was kept.
    plat::ModalScript script;
    CMonitorIPMailDlg again(profile_, nullptr);
    script.Dialog(IDD_MONITOR_IP_MAIL, [&](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_MAILBOX_SENDER), "site@example.org");
        EXPECT_EQ(d.GetDlgItemText(IDC_MAILBOX_SERVER), "127.0.0.1");
        Click(d.GetDlgItem(plat::IDCANCEL));
    });
    EXPECT_EQ(again.DoModal(), plat::IDCANCEL);
}

// Cancel while the mailbox is read stops the lookup: a mail server that takes the connection
// and never answers (each reply may take 30 s) no longer holds the dialog open.
TEST_F(MailboxDialogTest, CancelStopsALookupThatASilentMailServerHolds) {
    kova_test::LoopbackListener silent([](int fd) { kova_test::ReadToEnd(fd, 60000); });
    plat::ModalScript script;
    CMonitorIPMailDlg dlg(profile_, nullptr);
    dlg.m_nPort = silent.port();
    script.Dialog(IDD_MONITOR_IP_MAIL, [&](plat::Dialog& d) {
        Fill(d, "127.0.0.1", "watch", "s3cret", "site@example.org");
        Click(d.GetDlgItem(plat::IDOK));
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return silent.accepted() == 1; }));
        EXPECT_TRUE(dlg.IsLookingUp());
        EXPECT_FALSE(d.IsDlgItemEnabled(plat::IDOK));
        Click(d.GetDlgItem(plat::IDCANCEL));
        // Well inside the server's 30 s reply time-out; no message box about the mailbox.
        EXPECT_TRUE(kova_test::ProcessEventsUntil([&] { return d.IsEnded(); }, std::chrono::seconds(10)));
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.shown().size(), 1u);  // the dialog alone
    EXPECT_FALSE(dlg.IsLookingUp());
    EXPECT_TRUE(dlg.m_strFoundAddress.empty());
}

}  // namespace
