// The open-recordings dialog over a folder of day files: the day's cameras listed from the
// folder itself (a day's later files and lower-case names among them), entries clicked and
// the paths they give, another day picked on the date picker, select all and clear drawn on
// the list, a typed folder listed, the folder and time kept in the profile, Cancel keeping
// them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QDateTimeEdit>

#include "dialog_shots.h"
#include "platform/base/systime.h"
#include "platform/profile/profile.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "temp_dir.h"
#include "ui_support.h"
#include "viewer/dialogs/record_open_dlg.h"
#include "viewer_resources.h"

using namespace kovaviewer;

namespace {

std::vector<std::string> ListedItems(plat::Dialog& d) {
    std::vector<std::string> items;
    for (int i = 0; i < d.GetItemCount(IDC_RECORD_CAMERAS); ++i) items.push_back(d.GetItemText(IDC_RECORD_CAMERAS, i));
    return items;
}

void ClickItem(plat::Dialog& d, int id) { QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton); }

std::string Cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

class RecordOpenDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"20261215(CH1).QDR", "20261215(CH12).QDR", "20261215(Gate).QDR", "20261215(Box1).QDR",
                                 "20261215(CH17).QDR", "20261216(CH1).QDR", "notes(CH2).QDR", "20261215(CH3).txt"})
            ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file(name), ""));
        begin_ = plat::MakeLocalTime(2026, 12, 15, 9, 30, 0);
        profile_.WriteString("", "RecordPath", dir_.path());
        profile_.WriteInt("", "BeginTime", static_cast<int>(begin_));
    }

    ScopedViewerResources resources_;
    kova_test::TempDir dir_;
    plat::Profile profile_{"KOVAViewer"};
    int64_t begin_ = 0;
};

TEST_F(RecordOpenDialogTest, ClickedCamerasGiveTheirPathsCamerasFirst) {
    const std::string cwd = Cwd();
    CRecordOpenDlg dialog(&profile_);
    plat::ModalScript script;
    script.Dialog(IDD_RECORD_OPEN, [&](plat::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_RECORD_FOLDER), dir_.path());
        // Names in the folder's order; Box1 whole, CH17 a label like any other.
        EXPECT_EQ(ListedItems(d), (std::vector<std::string>{"Box1", "CH1", "CH12", "CH17", "Gate"}));
        for (int row : {4, 2, 1, 3}) ASSERT_TRUE(kova_test::ClickListRow(d, IDC_RECORD_CAMERAS, row));
        SaveDialogShot(d, "open_recordings");
        ClickItem(d, plat::IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), plat::IDOK);
    const std::string f = dir_.path() + "/";
    EXPECT_EQ(dialog.m_paths, (std::vector<std::string>{f + "20261215(CH1).QDR", f + "20261215(CH12).QDR",
                                                         f + "20261215(CH17).QDR", f + "20261215(Gate).QDR"}));
    EXPECT_EQ(dialog.m_beginTime, begin_);
    EXPECT_EQ(dialog.FilesFound(), 7);
    // Then the other labels in list order. The working directory is not the dialog's to change.
    EXPECT_EQ(Cwd(), cwd);
}

TEST_F(RecordOpenDialogTest, AnotherDayAndSelectAll) {
    CRecordOpenDlg dialog(&profile_);
    plat::ModalScript script;
    script.Dialog(IDD_RECORD_OPEN, [&](plat::Dialog& d) {
        auto* date = static_cast<QDateTimeEdit*>(d.GetDlgItem(IDC_RECORD_DATE));
        date->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(date, Qt::Key_Up);
        EXPECT_EQ(ListedItems(d), std::vector<std::string>{"CH1"});
        ClickItem(d, IDC_RECORD_SELECT_ALL);
        ClickItem(d, plat::IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), plat::IDOK);
    EXPECT_EQ(dialog.m_paths, std::vector<std::string>{dir_.path() + "/20261216(CH1).QDR"});
    EXPECT_EQ(dialog.m_beginTime, begin_ + 86400);
    EXPECT_EQ(profile_.GetInt("", "BeginTime", 0), begin_ + 86400);
}

TEST_F(RecordOpenDialogTest, ClearTypedFolderAndCancel) {
    kova_test::TempDir other;
    {
        CRecordOpenDlg dialog(&profile_);
        plat::ModalScript script;
        script.Dialog(IDD_RECORD_OPEN, [&](plat::Dialog& d) {
            ClickItem(d, IDC_RECORD_SELECT_ALL);
            ClickItem(d, IDC_RECORD_CLEAR);
            ASSERT_TRUE(kova_test::ClickListRow(d, IDC_RECORD_CAMERAS, 0));
            // A folder typed but never listed is remembered; the paths name the listed one.
            QTest::keyClick(d.GetDlgItem(IDC_RECORD_FOLDER), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d.GetDlgItem(IDC_RECORD_FOLDER), QString::fromStdString(other.path()));
            ClickItem(d, plat::IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), plat::IDOK);
        EXPECT_EQ(dialog.m_paths, std::vector<std::string>{dir_.path() + "/20261215(Box1).QDR"});
        EXPECT_EQ(profile_.GetString("", "RecordPath", ""), other.path());
    }
    // Cancel writes nothing, whatever was changed.
    profile_.WriteString("", "RecordPath", dir_.path());
    CRecordOpenDlg dialog(&profile_);
    plat::ModalScript script;
    script.Dialog(IDD_RECORD_OPEN, [&](plat::Dialog& d) {
        auto* time = static_cast<QDateTimeEdit*>(d.GetDlgItem(IDC_RECORD_TIME));
        QTest::keyClick(time, Qt::Key_Up);
        QTest::keyClicks(d.GetDlgItem(IDC_RECORD_FOLDER), "/x");
        ClickItem(d, plat::IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(profile_.GetString("", "RecordPath", ""), dir_.path());
    EXPECT_EQ(profile_.GetInt("", "BeginTime", 0), begin_);
}

TEST_F(RecordOpenDialogTest, BrowsedFolderIsListed) {
    kova_test::TempDir other;
    ASSERT_TRUE(kova_test::WriteWholeFile(other.file("20261215(Yard).QDR"), ""));
    CRecordOpenDlg dialog(&profile_);
    plat::ModalScript script;
    script.Dialog(IDD_RECORD_OPEN, [&](plat::Dialog& d) {
        ClickItem(d, IDC_RECORD_BROWSE);
        EXPECT_EQ(ListedItems(d), std::vector<std::string>{"Yard"});
        EXPECT_EQ(d.GetDlgItemText(IDC_RECORD_FOLDER), other.path());
        // A cancelled browse keeps the folder.
        ClickItem(d, IDC_RECORD_BROWSE);
        EXPECT_EQ(ListedItems(d), std::vector<std::string>{"Yard"});
        ClickItem(d, IDC_RECORD_SELECT_ALL);
        ClickItem(d, plat::IDOK);
    });
    script.Folder(other.path()).Folder("");
    ASSERT_EQ(dialog.DoModal(), plat::IDOK);
    EXPECT_EQ(dialog.m_paths, std::vector<std::string>{other.path() + "/20261215(Yard).QDR"});
    EXPECT_EQ(profile_.GetString("", "RecordPath", ""), other.path());
}

// The recording a camera went on with after its day file was refused ("_2"), and a name in
// lower case, are rows of their own, and each row opens its own file.
TEST_F(RecordOpenDialogTest, EveryDayFileOfTheDayIsListedAndOpensItself) {
    for (const char* name : {"20261215(CH1)_2.QDR", "20261215(Lane).qdr"})
        ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file(name), ""));
    CRecordOpenDlg dialog(&profile_);
    plat::ModalScript script;
    script.Dialog(IDD_RECORD_OPEN, [&](plat::Dialog& d) {
        EXPECT_EQ(ListedItems(d),
                  (std::vector<std::string>{"Box1", "CH1", "CH1_2", "CH12", "CH17", "Gate", "Lane"}));
        for (int row : {2, 6, 5, 1}) ASSERT_TRUE(kova_test::ClickListRow(d, IDC_RECORD_CAMERAS, row));
        ClickItem(d, plat::IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), plat::IDOK);
    const std::string f = dir_.path() + "/";
    EXPECT_EQ(dialog.m_paths, (std::vector<std::string>{f + "20261215(CH1).QDR", f + "20261215(CH1)_2.QDR",
                                                         f + "20261215(Gate).QDR", f + "20261215(Lane).qdr"}));
    EXPECT_EQ(dialog.FilesFound(), 9);
}

// Select All and Clear show at once on the list what OK then opens.
TEST_F(RecordOpenDialogTest, SelectAllAndClearAreDrawn) {
    CRecordOpenDlg dialog(&profile_);
    plat::ModalScript script;
    script.Dialog(IDD_RECORD_OPEN, [&](plat::Dialog& d) {
        const std::vector<int> all = {0, 1, 2, 3, 4};
        // The buttons take the focus first: a list losing it draws itself again anyway.
        ClickItem(d, IDC_RECORD_CLEAR);
        EXPECT_TRUE(kova_test::ListPaintsRowsAfter(d, IDC_RECORD_CAMERAS, all,
                                                   [&] { ClickItem(d, IDC_RECORD_SELECT_ALL); }));
        EXPECT_EQ(plat::GetSelectedRows(d, IDC_RECORD_CAMERAS), all);
        EXPECT_TRUE(kova_test::ListPaintsRowsAfter(d, IDC_RECORD_CAMERAS, all,
                                                   [&] { ClickItem(d, IDC_RECORD_CLEAR); }));
        EXPECT_TRUE(plat::GetSelectedRows(d, IDC_RECORD_CAMERAS).empty());
        ClickItem(d, plat::IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), plat::IDOK);
    EXPECT_TRUE(dialog.m_paths.empty());
}

// A folder typed into the box is listed when the typing pauses, and its rows open its files.
TEST_F(RecordOpenDialogTest, TypedFolderIsListed) {
    kova_test::TempDir other;
    ASSERT_TRUE(kova_test::WriteWholeFile(other.file("20261215(Yard).QDR"), ""));
    CRecordOpenDlg dialog(&profile_);
    plat::ModalScript script;
    script.Dialog(IDD_RECORD_OPEN, [&](plat::Dialog& d) {
        QWidget* folder = d.GetDlgItem(IDC_RECORD_FOLDER);
        QTest::mouseClick(folder, Qt::LeftButton);
        QTest::keyClick(folder, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(folder, QString::fromStdString(other.path()));
        EXPECT_TRUE(kova_test::ProcessEventsUntil([&] { return ListedItems(d) == std::vector<std::string>{"Yard"}; }))
            << ListedItems(d).size();
        EXPECT_EQ(d.GetDlgItemText(IDC_RECORD_FOLDER), other.path());
        ClickItem(d, IDC_RECORD_SELECT_ALL);
        ClickItem(d, plat::IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), plat::IDOK);
    EXPECT_EQ(dialog.m_paths, std::vector<std::string>{other.path() + "/20261215(Yard).QDR"});
    EXPECT_EQ(profile_.GetString("", "RecordPath", ""), other.path());
}

}  // namespace
