// The address book driven as a person drives it: clicks on its buttons and rows, keys typed
// into the entry dialog. What it writes is read back from the profile the way the session
// reads it when it looks for an account.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/base/ports.h"
#include "platform/profile/profile.h"
#include "platform/profile/protect.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/okarin_playback_book.h"
#include "resources/ids/okarin_viewer.h"
#include "tests/okarin/fake_session_host.h"
#include "tests/okarin/save_shot.h"
#include "ui_support.h"
#include "webcontrol/addressbook/server_list_dlg.h"
#include "webcontrol/viewer/session/viewer_session.h"
#include "webcontrol/viewer/viewer_dlg.h"

// Resource table that SetUp wraps in a plat::ResourceModule and makes the current resource handle,
// so the dialog ids used below can be opened.
extern const plat::ResourceTable okarin_test_resources;

namespace {

using namespace okarin_ids;
using okarin::CServerListDlg;

// The one profile key shared by the fixture's Profile, CViewerSession and CViewerDlg. What the
// book writes under it is therefore what the session and viewer read back.
constexpr const char* kBookKey = "OkarinBookTest";

// One book entry as it is typed into the entry dialog. Rows() leaves the password empty because
// the list does not show it.
struct Server {
    std::string label, address, user, password;
};

// Runs three rounds of queued events, so events posted by a click, and events posted in reaction
// to those, are handled before the next check.
void SettleBook() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Clicks at the centre of the control. ASSERT_NE in a void helper returns only from the helper, so
// on a missing id the calling lambda carries on.
void ClickButton(plat::Dialog& dialog, int id) {
    QWidget* w = dialog.GetDlgItem(id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    SettleBook();
}

// Replaces the text of an edit box by `text`, typed key by key.
void TypeInto(plat::Dialog& dialog, int id, const std::string& text) {
    QWidget* w = dialog.GetDlgItem(id);
    ASSERT_NE(w, nullptr) << id;
    // Focus first, so the Ctrl+A and Delete below go to this box.
    w->setFocus();
    // Select-all then Delete clears any text already present. The edit run of the entry dialog
    // opens prefilled, and the new text would otherwise be appended to the old.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, QString::fromStdString(text));
}

// Reads the profile file raw, as bytes on disk, so a password left in clear text anywhere in it
// can be found. If the file cannot be opened the result is an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test works on the kBookKey profile through profile_ and drives dialogs with a
// plat::ModalScript that answers each modal run in the order its answers were queued.
class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // module_ must outlive every dialog the test opens, because the resource handle points
        // into it.
        module_ = std::make_unique<plat::ResourceModule>(&okarin_test_resources);
        plat::SetResourceHandle(module_.get());
        // Every test starts from an empty book, also when several run in one process.
        for (const std::string& section : profile_.SectionNames()) profile_.DeleteSection(section);
        // The server count sits under the empty section name and is removed separately from the
        // named sections.
        profile_.DeleteValue("", "ServerNumber");
    }
    // Clears the handle before module_ is destroyed with the fixture, so nothing is left pointing
    // into it.
    void TearDown() override { plat::SetResourceHandle(nullptr); }

    // Runs the address book; `act` drives it and must end it.
    int RunBook(const std::function<void(CServerListDlg&)>& act, const std::function<void(plat::ModalScript&)>& more = {}) {
        script_.reset();  // the old script hands the hook back first
        script_ = std::make_unique<plat::ModalScript>();
        // The cast holds because this answer is consumed by the book created below. `act` is
        // captured by reference, which is fine since RunBook's parameter lives until DoModal
        // returns.
        script_->Dialog(IDD_SERVER_LIST, [&](plat::Dialog& d) { act(static_cast<CServerListDlg&>(d)); });
        // `more` queues answers after the book's own, for dialogs the book opens in turn, such as
        // the entry dialog or an error box.
        if (more) more(*script_);
        // Kept in a member so tests can read chosenAddress, chosenUserName and chosenPassword
        // after DoModal has returned. Each run replaces it.
        result_ = std::make_unique<CServerListDlg>(profile_);
        // Returns the id of the button that ended the book, IDOK or IDCANCEL.
        return result_->DoModal();
    }
    // The answer for one run of the entry dialog: fills it with `s` and presses OK.
    static std::function<void(plat::Dialog&)> Fill(const Server& s) {
        // `s` is captured by value because the lambda runs later, during DoModal. A temporary such
        // as the one passed at the Roof entry is already gone by then.
        return [s](plat::Dialog& entry) {
            TypeInto(entry, IDC_BOOK_LABEL, s.label);
            TypeInto(entry, IDC_BOOK_ADDRESS, s.address);
            TypeInto(entry, IDC_BOOK_USER, s.user);
            TypeInto(entry, IDC_BOOK_PASSWORD, s.password);
            // Both password boxes get the same text; when they differ, the entry dialog stays
            // open.
            TypeInto(entry, IDC_BOOK_PASSWORD_AGAIN, s.password);
            ClickButton(entry, plat::IDOK);
        };
    }
    // Columns 0, 1 and 2 hold the label, the address and the user.
    std::vector<Server> Rows(CServerListDlg& book) {
        std::vector<Server> rows;
        for (int r = 0; r < book.GetItemCount(IDC_BOOK_LIST); ++r)
            rows.push_back({book.GetCellText(IDC_BOOK_LIST, r, 0), book.GetCellText(IDC_BOOK_LIST, r, 1),
                            book.GetCellText(IDC_BOOK_LIST, r, 2), ""});
        return rows;
    }
    // Each of the three Add clicks opens IDD_SERVER_ENTRY. The script answers those runs in the
    // order queued below, so row i gets servers[i]. OK on the book then stores all three.
    void AddThree() {
        const Server servers[] = {{"Gate", "10.0.0.1", "alice", "a-secret"},
                                  {"Hall", "10.0.0.2", "bob", "b-secret"},
                                  {"Yard", "10.0.0.3", "carol", "c-secret"}};
        ASSERT_EQ(RunBook(
                      [&](CServerListDlg& book) {
                          for (int i = 0; i < 3; ++i) ClickButton(book, IDC_BOOK_ADD);
                          ClickButton(book, plat::IDOK);
                      },
                      [&](plat::ModalScript& s) {
                          for (const Server& server : servers) s.Dialog(IDD_SERVER_ENTRY, Fill(server));
                      }),
                  plat::IDOK);
    }

    // Constructed before SetUp runs and, as the first member declared, destroyed last.
    plat::Profile profile_{kBookKey};
    std::unique_ptr<plat::ResourceModule> module_;
    std::unique_ptr<plat::ModalScript> script_;
    std::unique_ptr<CServerListDlg> result_;
};

TEST_F(AddressBookTest, AddedServersAreStoredInOrderWithProtectedPasswords) {
    AddThree();
    // The default of -1 tells a missing count apart from a stored 0.
    EXPECT_EQ(profile_.GetInt("", "ServerNumber", -1), 3);
    const Server expected[] = {{"Gate", "10.0.0.1", "alice", "a-secret"},
                               {"Hall", "10.0.0.2", "bob", "b-secret"},
                               {"Yard", "10.0.0.3", "carol", "c-secret"}};
    for (int i = 0; i < 3; ++i) {
        // Sections are numbered from 0 in list order, e.g. the third row is ServerGroup\Server2.
        const std::string section = "ServerGroup\\Server" + std::to_string(i);
        EXPECT_EQ(profile_.GetString(section, "Label"), expected[i].label);
        EXPECT_EQ(profile_.GetString(section, "IPAddr"), expected[i].address);
        EXPECT_EQ(profile_.GetString(section, "Username"), expected[i].user);
        const std::string stored = profile_.GetString(section, "Password");
        EXPECT_TRUE(plat::IsProtected(stored)) << stored;
        // A failed Unprotect becomes an empty string, which never equals a non-empty expected
        // password.
        EXPECT_EQ(plat::Unprotect(stored).value_or(""), expected[i].password);
    }
    // Each of the three passwords contains "secret", so a clear copy of any one of them would be
    // found here.
    EXPECT_EQ(FileText(profile_.path()).find("secret"), std::string::npos) << "a password in the clear";

    // Reopened, the list shows the three in order and Cancel writes nothing.
    EXPECT_EQ(RunBook([&](CServerListDlg& book) {
                  const std::vector<Server> rows = Rows(book);
                  ASSERT_EQ(rows.size(), 3u);
                  for (int i = 0; i < 3; ++i) {
                      EXPECT_EQ(rows[static_cast<size_t>(i)].label, expected[i].label);
                      EXPECT_EQ(rows[static_cast<size_t>(i)].address, expected[i].address);
                      EXPECT_EQ(rows[static_cast<size_t>(i)].user, expected[i].user);
                  }
                  // Add opens the entry dialog, answered with Roof below, and adds a row. Cancel
                  // on the book then discards it, so the stored count stays 3.
                  ClickButton(book, IDC_BOOK_ADD);
                  ClickButton(book, plat::IDCANCEL);
              }, [](plat::ModalScript& s) { s.Dialog(IDD_SERVER_ENTRY, Fill({"Roof", "10.0.0.4", "dan", "d"})); }),
              plat::IDCANCEL);
    EXPECT_EQ(profile_.GetInt("", "ServerNumber", -1), 3);
}

TEST_F(AddressBookTest, DeletingTheMiddleOfThreeRemovesItsSectionAndPassword) {
    AddThree();
    // The stored, protected forms are kept, so the checks below can look for them after the
    // delete.
    const std::string deletedPassword = profile_.GetString("ServerGroup\\Server1", "Password");
    const std::string thirdPassword = profile_.GetString("ServerGroup\\Server2", "Password");
    ASSERT_FALSE(deletedPassword.empty());
    // Without a selection Delete does nothing; then the middle row is clicked and deleted.
    ASSERT_EQ(RunBook([&](CServerListDlg& book) {
                  ClickButton(book, IDC_BOOK_DELETE);
                  EXPECT_EQ(book.GetItemCount(IDC_BOOK_LIST), 3);
                  // Row 1 is Hall, the middle one of the three.
                  ASSERT_TRUE(kova_test::ClickListRow(book, IDC_BOOK_LIST, 1));
                  okarin_test::SaveShot(book.widget(), "okarin-address-book");
                  ClickButton(book, IDC_BOOK_DELETE);
                  // Three rows become two.
                  EXPECT_EQ(book.GetItemCount(IDC_BOOK_LIST), 2);
                  // Nothing is selected after a delete: a second press deletes nothing.
                  ClickButton(book, IDC_BOOK_DELETE);
                  EXPECT_EQ(book.GetItemCount(IDC_BOOK_LIST), 2);
                  ClickButton(book, plat::IDOK);
              }),
              plat::IDOK);
    // After the delete the later entry moves down: Yard goes from Server2 to Server1, and Server2
    // is removed.
    EXPECT_EQ(profile_.GetInt("", "ServerNumber", -1), 2);
    EXPECT_EQ(profile_.GetString("ServerGroup\\Server0", "Label"), "Gate");
    EXPECT_EQ(profile_.GetString("ServerGroup\\Server1", "Label"), "Yard");
    EXPECT_EQ(profile_.GetString("ServerGroup\\Server1", "Username"), "carol");
    // The moved password is still readable under its new section.
    EXPECT_EQ(plat::Unprotect(profile_.GetString("ServerGroup\\Server1", "Password")).value_or(""), "c-secret");
    const std::vector<std::string> sections = profile_.SectionNames();
    EXPECT_EQ(std::count(sections.begin(), sections.end(), "ServerGroup\\Server2"), 0);
    // Neither the deleted server's stored password nor the old copy of the moved one stays.
    for (const std::string& section : sections)
        for (const std::string& gone : {deletedPassword, thirdPassword})
            EXPECT_NE(profile_.GetString(section, "Password"), gone) << section;
    // The file is searched too, using a 16-character slice of each stored value from offset 4.
    const std::string file = FileText(profile_.path());
    EXPECT_EQ(file.find(deletedPassword.substr(4, 16)), std::string::npos);
    EXPECT_EQ(file.find(thirdPassword.substr(4, 16)), std::string::npos);
    // OK without a selection chose nothing.
    EXPECT_TRUE(result_->chosenAddress.empty());
}

TEST_F(AddressBookTest, EditingKeepsTheOtherPasswordsAndOkHandsOverTheSelectedServer) {
    AddThree();
    ASSERT_EQ(RunBook(
                  [&](CServerListDlg& book) {
                      ClickButton(book, IDC_BOOK_EDIT);  // no selection: no dialog
                      // Row 2 is Yard.
                      ASSERT_TRUE(kova_test::ClickListRow(book, IDC_BOOK_LIST, 2));
                      ClickButton(book, IDC_BOOK_EDIT);
                      // The edit changes row 2 in place; the row neither moves nor gets
                      // duplicated.
                      EXPECT_EQ(book.GetCellText(IDC_BOOK_LIST, 2, 0), "Back yard");
                      EXPECT_EQ(book.GetCellText(IDC_BOOK_LIST, 2, 1), "10.0.0.33");
                      ClickButton(book, plat::IDOK);
                  },
                  [](plat::ModalScript& s) {
                      s.Dialog(IDD_SERVER_ENTRY, [](plat::Dialog& entry) {
                          // The entry dialog opens with the row's values, the password in both
                          // masked boxes.
                          EXPECT_EQ(entry.GetDlgItemText(IDC_BOOK_LABEL), "Yard");
                          EXPECT_EQ(entry.GetDlgItemText(IDC_BOOK_ADDRESS), "10.0.0.3");
                          EXPECT_EQ(entry.GetDlgItemText(IDC_BOOK_USER), "carol");
                          EXPECT_EQ(entry.GetDlgItemText(IDC_BOOK_PASSWORD), "c-secret");
                          EXPECT_EQ(entry.GetDlgItemText(IDC_BOOK_PASSWORD_AGAIN), "c-secret");
                          okarin_test::SaveShot(entry.widget(), "okarin-server-entry");
                          TypeInto(entry, IDC_BOOK_LABEL, "Back yard");
                          TypeInto(entry, IDC_BOOK_ADDRESS, "10.0.0.33");
                          ClickButton(entry, plat::IDOK);
                      });
                  }),
              plat::IDOK);
    // OK with row 2 still selected hands over the edited address together with the account left
    // unchanged.
    EXPECT_EQ(result_->chosenAddress, "10.0.0.33");
    EXPECT_EQ(result_->chosenUserName, "carol");
    EXPECT_EQ(result_->chosenPassword, "c-secret");
    // Every stored password still unprotects to its original, so rewriting the book on save kept
    // all three.
    const char* passwords[] = {"a-secret", "b-secret", "c-secret"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plat::Unprotect(profile_.GetString("ServerGroup\\Server" + std::to_string(i), "Password")).value_or(""),
                  passwords[i]);
    EXPECT_EQ(profile_.GetString("ServerGroup\\Server2", "Label"), "Back yard");
}

TEST_F(AddressBookTest, PasswordsThatDifferKeepTheEntryDialogOpen) {
    ASSERT_EQ(RunBook(
                  [&](CServerListDlg& book) {
                      ClickButton(book, IDC_BOOK_ADD);
                      ClickButton(book, plat::IDOK);
                  },
                  [](plat::ModalScript& s) {
                      s.Dialog(IDD_SERVER_ENTRY, [](plat::Dialog& entry) {
                          // Label and user are left empty; the entry is still accepted once the
                          // passwords match.
                          TypeInto(entry, IDC_BOOK_ADDRESS, "10.0.0.9");
                          TypeInto(entry, IDC_BOOK_PASSWORD, "secret");
                          // Differs only in the case of its first letter, which already counts as
                          // a mismatch.
                          TypeInto(entry, IDC_BOOK_PASSWORD_AGAIN, "Secret");
                          ClickButton(entry, plat::IDOK);
                          // The mismatch keeps the entry dialog open, so the second password can
                          // be retyped in the same run.
                          EXPECT_FALSE(entry.IsEnded());
                          TypeInto(entry, IDC_BOOK_PASSWORD_AGAIN, "secret");
                          ClickButton(entry, plat::IDOK);
                          EXPECT_TRUE(entry.IsEnded());
                      });
                      // Answers the error box that the mismatch shows.
                      s.MessageBox(0, plat::IDOK);
                  }),
              plat::IDOK);
    const plat::ModalRequest* box = nullptr;
    // Keeps the last message-box request among everything the script showed.
    for (const auto& r : script_->shown())
        if (r.kind == plat::ModalKind::MessageBox) box = &r;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "Password doesn't match");
    EXPECT_EQ(box->caption, "Error");
    // Exactly one server is stored, with the password that matched.
    EXPECT_EQ(profile_.GetInt("", "ServerNumber", -1), 1);
    EXPECT_EQ(plat::Unprotect(profile_.GetString("ServerGroup\\Server0", "Password")).value_or(""), "secret");
}

TEST_F(AddressBookTest, StoredPasswordsOfEveryFormAreReadAndNoneIsLost) {
    // Written as an older version and by hand: a plain password, a protected one, and one
    // that cannot be turned back (another key). Sections beyond the count are stale.
    profile_.WriteInt("", "ServerNumber", 3);
    // stored[1] is filled at the next step with a pointer into isProtected, which lives until the
    // end of the test.
    const char* stored[] = {"plain-old", "", "pw1:AAAAbroken"};
    const std::string isProtected = plat::Protect("kept").value();
    stored[1] = isProtected.c_str();
    for (int i = 0; i < 3; ++i) {
        const std::string section = "ServerGroup\\Server" + std::to_string(i);
        profile_.WriteString(section, "IPAddr", "10.1.0." + std::to_string(i + 1));
        profile_.WriteString(section, "Username", "user" + std::to_string(i));
        profile_.WriteString(section, "Password", stored[i]);
    }
    // A stale section past the count of 3, spelled in different letter case. The final check
    // expects no password under the ServerGroup\Server7 spelling.
    profile_.WriteString("serverGROUP\\server7", "Password", "stale");

    // The session finds the account of the plain entry for its server.
    {
        okarin_test::FakeSessionHost host;
        okarin::CViewerSession session(host, kBookKey);
        session.serverAddress = "10.1.0.1";
        session.Connect();
        EXPECT_EQ(session.userName, "user0");
        EXPECT_EQ(session.password, "plain-old");
    }
    ASSERT_EQ(RunBook([&](CServerListDlg& book) {
                  // Row 0 holds the plain password.
                  ASSERT_TRUE(kova_test::ClickListRow(book, IDC_BOOK_LIST, 0));
                  ClickButton(book, plat::IDOK);
              }),
              plat::IDOK);
    EXPECT_EQ(result_->chosenPassword, "plain-old");
    // Saved again: the plain one is now protected, the unreadable one is kept as it was.
    const std::string first = profile_.GetString("ServerGroup\\Server0", "Password");
    // OK rewrote the book, and the plain password is now in protected form.
    EXPECT_TRUE(plat::IsProtected(first));
    EXPECT_EQ(plat::Unprotect(first).value_or(""), "plain-old");
    EXPECT_EQ(plat::Unprotect(profile_.GetString("ServerGroup\\Server1", "Password")).value_or(""), "kept");
    // The value that cannot be unprotected is written back unchanged.
    EXPECT_EQ(profile_.GetString("ServerGroup\\Server2", "Password"), "pw1:AAAAbroken");
    EXPECT_EQ(profile_.GetString("ServerGroup\\Server7", "Password"), "");
}

TEST_F(AddressBookTest, TheSessionLogsInWithTheAccountTheBookWrote) {
    AddThree();
    okarin_test::FakeSessionHost host;
    okarin::CViewerSession session(host, kBookKey);
    // Bob's entry (Hall), the second one stored by AddThree.
    session.serverAddress = "10.0.0.2";
    session.Connect();
    EXPECT_EQ(session.userName, "bob");
    EXPECT_EQ(session.password, "b-secret");
    // Channel 5's live link uses the same account as the session.
    EXPECT_EQ(session.GetChannel(5).live.Name, "bob");
    EXPECT_EQ(session.GetChannel(5).live.Password, "b-secret");
}

TEST_F(AddressBookTest, TheViewersBookButtonConnectsToTheChosenServerWithItsAccount) {
    AddThree();
    // Builds the viewer's links on a FakeSessionHost, so the test can see where each connection
    // went.
    struct Links : okarin::LinkMaker {
        std::unique_ptr<okarin::Link> MakeLink(okarin::LinkEvents* events) override { return host.MakeLink(events); }
        okarin_test::FakeSessionHost host;
    } links;
    // The viewer's buttons are reached through ChildById(...)->widget() rather than GetDlgItem.
    auto clickSkin = [](plat::Dialog& viewer, int id) {
        QWidget* w = viewer.ChildById(id)->widget();
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        SettleBook();
    };
    plat::ModalScript script;
    script.Dialog(okarin_ids::IDD_VIEWER, [&](plat::Dialog& d) {
        auto& viewer = static_cast<okarin::CViewerDlg&>(d);
        okarin::CViewerSession& s = *viewer.session();
        // Before any book run, the viewer has connected to the address it was started with.
        EXPECT_EQ(links.host.Latest(plat::PortNumber(81))->address, "127.0.0.1");
        // This book run is answered first, by the answer queued at 343.
        clickSkin(viewer, IDC_ADDRESS_BOOK);  // OK without a row: no new connection
        EXPECT_EQ(s.serverAddress, "127.0.0.1");
        clickSkin(viewer, IDC_ADDRESS_BOOK);
        EXPECT_EQ(s.serverAddress, "10.0.0.2");
        EXPECT_EQ(s.userName, "bob");
        EXPECT_EQ(s.password, "b-secret");
        EXPECT_EQ(links.host.Latest(plat::PortNumber(81))->address, "10.0.0.2");
        EXPECT_EQ(s.GetChannel(0).live.RemoteIPAddr, "10.0.0.2");
        // Close ends the viewer, and DoModal then returns IDOK.
        clickSkin(viewer, IDC_VIEWER_CLOSE);
    });
    // The two IDD_SERVER_LIST answers are used in the order they were queued: the first for the
    // first book run, the second for the next.
    script.Dialog(IDD_SERVER_LIST, [](plat::Dialog& book) { ClickButton(book, plat::IDOK); });
    script.Dialog(IDD_SERVER_LIST, [](plat::Dialog& book) {
        ASSERT_TRUE(kova_test::ClickListRow(book, IDC_BOOK_LIST, 1));
        ClickButton(book, plat::IDOK);
    });
    okarin::CViewerDlg viewer("127.0.0.1", kBookKey, &links);
    EXPECT_EQ(viewer.DoModal(), plat::IDOK);
}

}  // namespace
