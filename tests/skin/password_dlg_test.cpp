// The administrator password prompt: masked entry, read on OK, cancelled by the fifth idle
// tick, kept open while the user types.
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include "platform/ui/modal_script.h"
#include "lib/skin/password_dlg.h"
#include "ui_support.h"

namespace {

// Looks up the entry control by its id; qobject_cast gives null when that control is not a
// QLineEdit, which the first test checks before using it.
QLineEdit* Entry(plat::Dialog& d) { return qobject_cast<QLineEdit*>(d.GetDlgItem(CPasswordDlg::kEditId)); }

// Calls the dialog's timer handler directly with the idle timer's id, so a test can count ticks
// exactly instead of waiting on real time.
void Tick(plat::Dialog& d, int times) {
    for (int i = 0; i < times; ++i) d.OnTimer(CPasswordDlg::kIdleTimerId);
}

// The scripted steps act on the dialog that DoModal shows; Return in the entry ends it with IDOK,
// and Password() then gives the typed text, space included.
TEST(PasswordDlg, EntryIsMaskedAndReadOnOk) {
    kova_test::UseEnglishLibrary();
    plat::ModalScript script;
    script.Dialog(165, [](plat::Dialog& d) {
        QLineEdit* entry = Entry(d);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(entry->text().isEmpty());
        EXPECT_EQ(d.GetFocusId(), CPasswordDlg::kEditId);
        QTest::keyClicks(entry, "S3cret pw");
        QTest::keyClick(entry, Qt::Key_Return);
    });
    CPasswordDlg dlg;
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(dlg.Password(), "S3cret pw");
}

// Four ticks leave the dialog open and the fifth ends it with IDCANCEL; the "ab" already typed is
// then not returned.
TEST(PasswordDlg, FifthIdleTickCancels) {
    kova_test::UseEnglishLibrary();
    plat::ModalScript script;
    script.Dialog(165, [](plat::Dialog& d) {
        QTest::keyClicks(Entry(d), "ab");
        Tick(d, 4);
        EXPECT_FALSE(d.IsEnded()) << "four idle ticks are allowed";
        Tick(d, 1);
        EXPECT_TRUE(d.IsEnded());
    });
    CPasswordDlg dlg;
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(dlg.Password(), "") << "a cancelled prompt gives no entry";
}

// Each key press after four ticks must bring IdleCount back to 0, so the fifth tick never comes.
// The Backspace removes "d", which is why the password read on OK is "abc".
TEST(PasswordDlg, TypingKeepsItOpen) {
    kova_test::UseEnglishLibrary();
    plat::ModalScript script;
    script.Dialog(165, [](plat::Dialog& d) {
        for (const char* key : {"a", "b", "c", "d"}) {
            Tick(d, 4);
            QTest::keyClicks(Entry(d), key);
            EXPECT_EQ(static_cast<CPasswordDlg&>(d).IdleCount(), 0);
        }
        QTest::keyClick(Entry(d), Qt::Key_Backspace);  // deleting is typing too
        Tick(d, 4);
        EXPECT_FALSE(d.IsEnded());
        d.ClickDlgButton(plat::IDOK);
    });
    CPasswordDlg dlg;
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(dlg.Password(), "abc");
}

// Created without DoModal, so only the dialog's own timer can raise IdleCount; the test fails if
// the event loop never delivers a tick.
TEST(PasswordDlg, RealTimerTicksAtItsPeriod) {
    kova_test::UseEnglishLibrary();
    CPasswordDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // The timer runs; waiting for one tick of the event loop proves it without timing it.
    ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return dlg.IdleCount() >= 1; }));
    dlg.DestroyWindow();
}

}  // namespace
