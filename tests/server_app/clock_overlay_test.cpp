// The clock overlay: its text at a fixed time, refreshed by its timer, and drawn as text alone
// on a see-through background (never an empty box).
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include "platform/base/systime.h"
#include "server/app/clock_overlay_dlg.h"
#include "ui_support.h"

namespace {

class ClockOverlayTest : public ::testing::Test {
protected:
    void SetUp() override { kova_test::UseEnglishLibrary(); }
    void TearDown() override { plat::SetClockForTest({}); }
    void SetNow(int64_t seconds) {
        plat::SetClockForTest([seconds] { return plat::WallTime{seconds, 0}; });
    }
};

TEST_F(ClockOverlayTest, TextAtFixedTimes) {
    const struct {
        int y, mo, d, h, mi, s;
        const char* text;
    } cases[] = {
        {2026, 3, 7, 9, 5, 3, "03/07 09:05:03"},
        {2004, 12, 31, 23, 59, 59, "12/31 23:59:59"},
        {2037, 1, 1, 0, 0, 0, "01/01 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CClockOverlayDlg::ClockText(plat::MakeLocalTime(c.y, c.mo, c.d, c.h, c.mi, c.s)), c.text);
}

TEST_F(ClockOverlayTest, TimerRefreshesTheTextDrawnOnASeeThroughWindow) {
    const int64_t start = plat::MakeLocalTime(2026, 3, 7, 9, 5, 3);
    SetNow(start);
    CClockOverlayDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.GetWindowText(), "03/07 09:05:03") << "the time is there from the start";
    SetNow(start + 61);
    dlg.OnTimer(CClockOverlayDlg::kClockTimer);
    EXPECT_EQ(dlg.GetWindowText(), "03/07 09:06:04");
    dlg.OnTimer(CClockOverlayDlg::kClockTimer + 1);
    EXPECT_EQ(dlg.GetWindowText(), "03/07 09:06:04") << "other timers change nothing";

    const QImage shot = dlg.widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(shot.isNull());
    int clear = 0, white = 0, black = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qAlpha(p) == 0) ++clear;
            else if (qAlpha(p) == 255 && qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240) ++white;
            else if (qAlpha(p) == 255 && qRed(p) < 16 && qGreen(p) < 16 && qBlue(p) < 16) ++black;
        }
    const int all = shot.width() * shot.height();
    EXPECT_GT(clear, all / 2) << "the background lets the picture through";
    EXPECT_GT(white, 40) << "the digits";
    EXPECT_GT(black, 40) << "their rim";
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);

    // Painted again over what it showed a second before (as a window's buffer keeps it), the
    // new time looks exactly as it does on a fresh buffer: no earlier digit shows under it.
    QImage kept(dlg.widget()->size(), QImage::Format_ARGB32_Premultiplied);
    kept.fill(Qt::transparent);
    dlg.widget()->render(&kept, QPoint(), QRegion(), QWidget::DrawChildren);
    SetNow(start + 62);
    dlg.OnTimer(CClockOverlayDlg::kClockTimer);
    dlg.widget()->render(&kept, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage fresh(dlg.widget()->size(), QImage::Format_ARGB32_Premultiplied);
    fresh.fill(Qt::transparent);
    dlg.widget()->render(&fresh, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_TRUE(kept == fresh);
    dlg.DestroyWindow();
}

}  // namespace
