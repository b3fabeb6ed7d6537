// The time search dialog over a real day file: the search started with its button, an item
// clicked (its frame previewed and chosen), a double click that ends the dialog, and the
// "to" picker held at or after "from".
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QWidget>

#include <cstring>

#include "dialog_shots.h"
#include "lib/dayfiles/qd20_reader.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "temp_dir.h"
#include "ten_second_recording.h"
#include "ui_support.h"
#include "viewer/dialogs/time_search_dlg.h"
#include "viewer_resources.h"

using namespace kovaviewer;

namespace {

using kova_test::DialogTestTime;

// 40 frames ten seconds apart from 08:00:00 (the last at 08:06:30).
class TimeSearchDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("20261215(CH1).QDR");
        ASSERT_TRUE(kova_test::MakeTenSecondRecording(path_));
        ASSERT_EQ(reader_.Open(path_), 1);
        dialog_.m_strCameraName = "CH1";
        dialog_.m_rangeStart = plat::SystemTimeToTime(DialogTestTime(8, 0, 0));
        dialog_.m_rangeEnd = plat::SystemTimeToTime(DialogTestTime(8, 6, 30));
        dialog_.m_pReader = &reader_;
    }

    static std::vector<std::string> Items(plat::Dialog& d) {
        std::vector<std::string> items;
        for (int i = 0; i < d.GetItemCount(IDC_SEARCH_TIMES); ++i) items.push_back(d.GetItemText(IDC_SEARCH_TIMES, i));
        return items;
    }

    ScopedViewerResources resources_;
    kova_test::TempDir dir_;
    std::string path_;
    CQd20Reader reader_;
    CTimeSearchDlg dialog_;
};

TEST_F(TimeSearchDialogTest, SearchClickAndChoose) {
    plat::ModalScript script;
    script.Dialog(IDD_TIME_SEARCH, [](plat::Dialog& d) {
        auto& dlg = static_cast<CTimeSearchDlg&>(d);
        EXPECT_EQ(d.GetWindowText(), "Time Search -- CH1");
        QTest::mouseClick(d.GetDlgItem(IDC_SEARCH_START), Qt::LeftButton);
        EXPECT_EQ(Items(d), (std::vector<std::string>{"08:00:00", "08:01:00", "08:02:00", "08:03:00", "08:04:00",
                                                       "08:05:00", "08:06:00"}));
        EXPECT_FALSE(dlg.HasPreview());
        ASSERT_TRUE(kova_test::ClickListRow(d, IDC_SEARCH_TIMES, 2));
        EXPECT_EQ(dlg.m_nChosenFrame, 12);
        EXPECT_TRUE(dlg.HasPreview());
        SaveDialogShot(d, "time_search");
        QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(dialog_.DoModal(), plat::IDOK);
    EXPECT_EQ(dialog_.m_nChosenFrame, 12);
}

TEST_F(TimeSearchDialogTest, NarrowerRangeAndDoubleClick) {
    plat::ModalScript script;
    script.Dialog(IDD_TIME_SEARCH, [](plat::Dialog& d) {
        // The from hour up a step and back: the pickers are typed as a person does.
        QWidget* from = d.GetDlgItem(IDC_SEARCH_FROM);
        QTest::keyClick(from, Qt::Key_Tab);  // hour to minute
        QTest::keyClicks(from, "03");
        QTest::mouseClick(d.GetDlgItem(IDC_SEARCH_START), Qt::LeftButton);
        EXPECT_EQ(Items(d), (std::vector<std::string>{"08:03:00", "08:04:00", "08:05:00", "08:06:00"}));
        auto* list = static_cast<QListWidget*>(d.GetDlgItem(IDC_SEARCH_TIMES));
        // The events a double click brings, in their order.
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_EQ(dialog_.DoModal(), plat::IDOK);
    EXPECT_EQ(dialog_.m_nChosenFrame, 24);
}

// The bar shows each step of the bisection as it is taken, then goes back to the start.
TEST_F(TimeSearchDialogTest, TheProgressBarFollowsTheBisection) {
    plat::ModalScript script;
    script.Dialog(IDD_TIME_SEARCH, [](plat::Dialog& d) {
        auto* bar = qobject_cast<QProgressBar*>(d.GetDlgItem(IDC_SEARCH_PROGRESS));
        ASSERT_NE(bar, nullptr);
        std::vector<int> shown;
        const QMetaObject::Connection seen =
            QObject::connect(bar, &QProgressBar::valueChanged, [&shown](int value) { shown.push_back(value); });
        QTest::mouseClick(d.GetDlgItem(IDC_SEARCH_START), Qt::LeftButton);
        QObject::disconnect(seen);
        // 40 frames from 08:00:00, searched from 08:00:00: five steps down to frame 0.
        EXPECT_EQ(bar->maximum(), 5);
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 0}));
        QTest::mouseClick(d.GetDlgItem(plat::IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dialog_.DoModal(), plat::IDCANCEL);
}

TEST_F(TimeSearchDialogTest, ToNeverBeforeFromAndOkWithoutChoice) {
    plat::ModalScript script;
    script.Dialog(IDD_TIME_SEARCH, [](plat::Dialog& d) {
        // "To" 08:06:30 an hour back is before "from" 08:00:00: it moves to "from".
        QTest::keyClick(d.GetDlgItem(IDC_SEARCH_TO), Qt::Key_Down);
        const plat::SYSTEMTIME to = plat::GetDateTime(d, IDC_SEARCH_TO);
        EXPECT_EQ(to.wHour, 8);
        EXPECT_EQ(to.wMinute, 0);
        EXPECT_EQ(to.wSecond, 0);
        // Moving "to" later is left alone.
        QTest::keyClick(d.GetDlgItem(IDC_SEARCH_TO), Qt::Key_Up);
        EXPECT_EQ(plat::GetDateTime(d, IDC_SEARCH_TO).wHour, 9);
        QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(dialog_.DoModal(), plat::IDOK);
    EXPECT_EQ(dialog_.m_nChosenFrame, -1);
}


// A recording whose frames claim the picture size a test gives, and say they decoded: what a
// damaged or foreign file can hand the dialog past the reader's own checks.
class ClaimedSizeReader : public CQd10Reader {
public:
    int width = 320, height = 240;
    bool decodes = true;

    int GetFrameCount() override { return 40; }
    int ReadFrame(int frame, FrameInfo* info, uint8_t* picture) override {
        m_pictureDecoded = false;
        if (frame < 0 || frame >= 40) return 0;
        FrameInfo h{};
        h.width = width;
        h.height = height;
        h.time = DialogTestTime(8, frame / 6, frame % 6 * 10);
        if (info) *info = h;
        if (picture) {
            std::memset(picture, 0x80, 320 * 240 * 3);  // all a pane's buffer holds
            m_pictureDecoded = decodes;
        }
        return 1;
    }
};

TEST_F(TimeSearchDialogTest, APreviewIsDrawnOnlyWhenItsClaimedSizeFitsTheBuffer) {
    struct Case {
        int width, height;
        bool decodes, shown;
    } cases[] = {
        {320, 240, true, true},   {160, 480, true, true},  {640, 480, true, false}, {321, 240, true, false},
        {-320, 240, true, false}, {320, -240, true, false}, {0, 240, true, false},  {65536, 65536, true, false},
        {320, 240, false, false},
    };
    for (const Case& c : cases) {
        ClaimedSizeReader reader;
        reader.width = c.width;
        reader.height = c.height;
        reader.decodes = c.decodes;
        CTimeSearchDlg dialog;
        dialog.m_rangeStart = plat::SystemTimeToTime(DialogTestTime(8, 0, 0));
        dialog.m_rangeEnd = plat::SystemTimeToTime(DialogTestTime(8, 6, 30));
        dialog.m_pReader = &reader;
        plat::ModalScript script;
        script.Dialog(IDD_TIME_SEARCH, [&](plat::Dialog& d) {
            auto& dlg = static_cast<CTimeSearchDlg&>(d);
            QTest::mouseClick(d.GetDlgItem(IDC_SEARCH_START), Qt::LeftButton);
            ASSERT_TRUE(kova_test::ClickListRow(d, IDC_SEARCH_TIMES, 1));
            EXPECT_EQ(dlg.HasPreview(), c.shown) << c.width << "x" << c.height << " decoded " << c.decodes;
            // Painting reads the preview by its size: past the buffer, the sanitizer stops the test.
            d.widget()->grab();
            QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.DoModal(), plat::IDOK);
        EXPECT_EQ(dialog.m_nChosenFrame, 6);
    }
}

}  // namespace
