// The viewer dialog driven as a person drives it: real clicks on its skin buttons, the speed
// slider and the video area, with the session's connections as scripted peers.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>

#include <functional>
#include <set>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWidget>

#include "platform/base/little_endian.h"
#include "platform/base/ports.h"
#include "platform/profile/profile.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/modal_script.h"
#include "tests/okarin/viewer_dialog_fixture.h"
#include "ui_support.h"

namespace {

using namespace okarin_test;
using okarin::CViewerDlg;
using okarin::LayoutModel;

constexpr const char* kKey = "OkarinDialogTest";

class ViewerDialogTest : public ViewerDialogFixture {
protected:
    ViewerDialogTest() : ViewerDialogFixture(kKey) {}

    // Runs the dialog modally; `act` drives it, then the close button ends it.
    // `answers` adds the answers of the modals the dialog opens.
    void Run(const std::function<void(CViewerDlg&)>& act,
             const std::function<void(plat::ModalScript&)>& answers = {}) {
        script_ = std::make_unique<plat::ModalScript>();
        RunViewer(*script_, act, answers);
    }
    // Bytes the command connection sent since `from`.
    std::string Commands(size_t from = 0) const {
        std::string out;
        auto peer = links_.host.Latest(plat::PortNumber(81));
        if (!peer) return out;
        for (size_t i = from; i < peer->sent.size(); ++i) out.append(peer->sent[i].begin(), peer->sent[i].end());
        return out;
    }
    size_t CommandCount() const {
        auto peer = links_.host.Latest(plat::PortNumber(81));
        return peer ? peer->sent.size() : 0;
    }
    static void MouseOnVideo(CViewerDlg& dialog, Qt::MouseButton button, int x, int y) {
        QTest::mouseClick(dialog.widget(), button, {}, QPoint(12 + x, 11 + y));
        Settle();
    }

    std::unique_ptr<plat::ModalScript> script_;
};

TEST_F(ViewerDialogTest, CommandButtonsSendTheirLettersOnTheCommandConnection) {
    struct Case {
        int id;
        const char* sent;
    };
    const Case cases[] = {
        {234, "x"}, {235, "a"}, {236, "z"}, {237, "q"}, {238, "s"}, {239, "d"}, {240, "c"}, {241, "w"},
        {242, "e"}, {243, "r"}, {244, "f"}, {255, "DA"}, {256, "C"}, {257, "DB"}, {259, "C"},
    };
    Run([&](CViewerDlg& dialog) {
        links_.host.Latest(plat::PortNumber(81))->events->OnLinkConnected(0);
        for (const Case& c : cases) {
            const size_t before = CommandCount();
            Click(dialog, c.id);
            EXPECT_EQ(Commands(before), c.sent) << c.id;
        }
        dialog.session()->commands().stepMode = 3;
        const size_t before = CommandCount();
        Click(dialog, 257);
        EXPECT_EQ(Commands(before), "GB");
    });
}

// The pointer resting on a button shows the string of the button's id. Both information
// buttons name what they open, the information message; the camera buttons have no text.
// Every way of closing the viewer's window ends it as its close button does (the layout
// stored, every channel's audio off); Enter and Esc do not end it.
TEST_F(ViewerDialogTest, EveryCloseEndsTheViewerAsTheCloseButtonDoes) {
    struct Case {
        const char* how;
        int layoutButton, layout;
        std::function<void(CViewerDlg&)> close;
    };
    const Case cases[] = {
        {"the close button", 222, 4, [](CViewerDlg& d) { Click(d, 245); }},
        {"the window's close", 220, 6,
         [](CViewerDlg& d) {
             d.widget()->close();
             Settle();
         }},
    };
    for (const Case& c : cases) {
        plat::ModalScript script;
        script.Dialog(201, [&](plat::Dialog& d) {
            auto& dialog = static_cast<CViewerDlg&>(d);
            dialog.session()->GetChannel(3).current().Audio = 1;
            Click(dialog, c.layoutButton);
            for (auto key : {Qt::Key_Escape, Qt::Key_Return}) {
                QTest::keyClick(dialog.widget(), key);
                Settle();
                EXPECT_FALSE(dialog.IsEnded()) << c.how;
            }
            c.close(dialog);
            EXPECT_TRUE(dialog.IsEnded()) << c.how;
            EXPECT_EQ(dialog.session()->GetChannel(3).current().Audio, 0) << c.how;
        });
        CViewerDlg dialog("127.0.0.1", kKey, &links_);
        EXPECT_EQ(dialog.DoModal(), plat::IDOK) << c.how;
        EXPECT_EQ(plat::Profile(kKey).GetInt("DisplayType", "DisplayType", -1), c.layout) << c.how;
    }
}

TEST_F(ViewerDialogTest, ButtonsShowTheirTooltipsWhereThePointerRests) {
    struct Case {
        int id;
        std::string tip;
    };
    const std::string information = plat::LoadResString(506);
    ASSERT_FALSE(information.empty());
    const Case cases[] = {{250, information}, {258, information}, {252, "Recording settings"}, {203, ""}};
    Run([&](CViewerDlg& dialog) {
        for (const Case& c : cases) {
            QWidget* w = dialog.ChildById(c.id)->widget();
            const QPoint at(w->width() / 2, w->height() / 2);
            QTest::mouseMove(w, at);
            QHelpEvent rest(QEvent::ToolTip, at, w->mapToGlobal(at));
            QCoreApplication::sendEvent(w, &rest);
            const std::string shown = QToolTip::isVisible() ? QToolTip::text().trimmed().toStdString() : "";
            EXPECT_EQ(shown, c.tip) << c.id;
            QToolTip::hideText();
            kova_test::ProcessEventsUntil([] { return !QToolTip::isVisible(); });
        }
    });
}

TEST_F(ViewerDialogTest, SpeedSliderSendsItsValueAsOneDigit) {
    Run([&](CViewerDlg& dialog) {
        EXPECT_EQ(CommandCount(), 0u) << "the start value is not sent";
        QWidget* track = dialog.speedSlider().widget();
        std::set<std::string> digits;
        for (int x = 0; x < track->width(); ++x) {
            const size_t before = CommandCount();
            QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(x, track->height() / 2));
            Settle();
            if (CommandCount() == before) continue;
            const std::string sent = Commands(before);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], '0' + dialog.speedSlider().GetPos());
            digits.insert(sent);
        }
        EXPECT_EQ(digits, (std::set<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
    });
}

TEST_F(ViewerDialogTest, LayoutAndCameraButtonsChooseWhatTheVideoAreaShows) {
    struct Case {
        int id, layout;
    };
    const Case cases[] = {{226, 0}, {225, 1}, {224, 2}, {223, 3}, {222, 4}, {221, 5}, {220, 6}, {219, 7}};
    Run([&](CViewerDlg& dialog) {
        LayoutModel& layout = dialog.session()->layout();
        for (const Case& c : cases) {
            Click(dialog, c.id);
            EXPECT_EQ(layout.GetLayout(), c.layout) << c.id;
            if (c.layout != 7) {
                for (int cell = 0; cell < layout.CellCount(); ++cell) EXPECT_EQ(layout.GetCellCamera(cell), cell);
            }
        }
        Click(dialog, 226);
        Click(dialog, 203 + 9);  // camera 10: full-screen single view, sequence off
        EXPECT_TRUE(dialog.fullScreen());
        EXPECT_EQ(layout.GetLayout(), 7);
        EXPECT_EQ(layout.GetCellCamera(0), 9);
        EXPECT_EQ(layout.sequenceOn, 0);
        EXPECT_EQ(layout.savedLayout, 0);
        // A quick right click leaves full screen and brings the 16 cells back.
        MouseOnVideo(dialog, Qt::RightButton, 100, 100);
        EXPECT_FALSE(dialog.fullScreen());
        EXPECT_EQ(layout.GetLayout(), 0);
        Click(dialog, 247);
        EXPECT_FALSE(dialog.running());
        Click(dialog, 248);
        EXPECT_TRUE(dialog.running());
        Click(dialog, 220);  // 4 cells, saved on close
    });
    EXPECT_EQ(plat::Profile(kKey).GetInt("DisplayType", "DisplayType", -1), 6);
}

TEST_F(ViewerDialogTest, MouseOnTheVideoAreaSelectsTogglesSingleViewAndSwapsCameras) {
    Run([&](CViewerDlg& dialog) {
        LayoutModel& layout = dialog.session()->layout();
        Click(dialog, 226);
        GivePicture(dialog, 5);
        GivePicture(dialog, 6);
        // Cell 1 (camera 1) has no picture: the layout stays.
        MouseOnVideo(dialog, Qt::LeftButton, 200, 10);
        EXPECT_EQ(layout.GetLayout(), 0);
        EXPECT_EQ(layout.GetSelectedCell(), 1);
        // Cell 5 (camera 5, at 160,120) has one: single view of it, and back.
        QTest::mouseMove(dialog.widget(), QPoint(12 + 170, 11 + 130));
        MouseOnVideo(dialog, Qt::LeftButton, 170, 130);
        EXPECT_EQ(layout.GetLayout(), 7);
        EXPECT_EQ(layout.GetCellCamera(0), 5);
        MouseOnVideo(dialog, Qt::LeftButton, 300, 300);
        EXPECT_EQ(layout.GetLayout(), 0);
        // Middle drag from cell 5 to cell 6 swaps their cameras.
        QTest::mouseMove(dialog.widget(), QPoint(12 + 170, 11 + 130));
        QTest::mousePress(dialog.widget(), Qt::MiddleButton, {}, QPoint(12 + 170, 11 + 130));
        QTest::mouseMove(dialog.widget(), QPoint(12 + 330, 11 + 130));
        QTest::mouseRelease(dialog.widget(), Qt::MiddleButton, {}, QPoint(12 + 330, 11 + 130));
        EXPECT_EQ(layout.GetCellCamera(5), 6);
        EXPECT_EQ(layout.GetCellCamera(6), 5);
        // Releasing on a cell without a picture does nothing.
        QTest::mouseMove(dialog.widget(), QPoint(12 + 330, 11 + 130));
        QTest::mousePress(dialog.widget(), Qt::MiddleButton, {}, QPoint(12 + 330, 11 + 130));
        QTest::mouseMove(dialog.widget(), QPoint(12 + 490, 11 + 130));
        QTest::mouseRelease(dialog.widget(), Qt::MiddleButton, {}, QPoint(12 + 490, 11 + 130));
        EXPECT_EQ(layout.GetCellCamera(7), 7);
    });
}

TEST_F(ViewerDialogTest, CellMenuOffersTheOtherCamerasWithPictures) {
    Run([&](CViewerDlg& dialog) {
        LayoutModel& layout = dialog.session()->layout();
        Click(dialog, 226);
        GivePicture(dialog, 2);
        GivePicture(dialog, 6);
        QTest::mouseMove(dialog.widget(), QPoint(12 + 330, 11 + 10));
        MouseOnVideo(dialog, Qt::RightButton, 330, 10);  // cell 2
        EXPECT_EQ(layout.GetCellCamera(2), 6);
    }, [](plat::ModalScript& s) { s.Menu(262, 504 + 6); });
    const plat::ModalRequest* menu = nullptr;
    for (const auto& r : script_->shown())
        if (r.kind == plat::ModalKind::Menu) menu = &r;
    ASSERT_NE(menu, nullptr);
    const auto& items = menu->menuItems;
    std::vector<std::string> texts;
    for (const auto& item : items)
        if (!item.separator) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Remove camera", "Cam7"}));
}

TEST_F(ViewerDialogTest, AddressBookIsLockedWhileAChannelIsInChangeServerMode) {
    plat::Profile(kKey).WriteInt("CameraInfo\\CameraStatus", "CameraStatus4", 2);
    Run(
        [&](CViewerDlg& dialog) {
            EXPECT_EQ(dialog.changeServerFlag, 1);
            Click(dialog, 290);
        },
        [](plat::ModalScript& s) { s.MessageBox(0, plat::IDOK); });
    ASSERT_EQ(script_->shown().size(), 2u);
    EXPECT_NE(script_->shown().back().text.find("change-server"), std::string::npos);
    plat::Profile(kKey).DeleteSection("CameraInfo\\CameraStatus");
}

}  // namespace

namespace {

TEST(FullScreenView, VideoAreaTakesTheLargestWholeScaleThatFits) {
    struct Case {
        int w, h;
        plat::Rect video;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},         {800, 600, {80, 60, 720, 540}},
        {1920, 1080, {320, 60, 1600, 1020}},  {3840, 2160, {640, 120, 3200, 2040}},
        {1279, 2000, {319, 760, 959, 1240}},    {600, 400, {-20, -40, 620, 440}},
    };
    for (const Case& c : cases) {
        const plat::Rect r = plat::FullScreenView::PictureRect(c.w, c.h);
        EXPECT_EQ(r.left, c.video.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.video.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.video.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.video.bottom) << c.w << "x" << c.h;
    }
}

}  // namespace

TEST_F(ViewerDialogTest, FullScreenKeepsTheClockOnTheScreenAndAQuickRightClickLeaves) {
    {
        plat::Profile profile(kKey);
        profile.WriteInt("", "ZoomOutDlgPx", 99999);
        profile.WriteInt("", "ZoomOutDlgPy", -500);
    }
    Run([&](CViewerDlg& dialog) {
        Click(dialog, 227);
        ASSERT_TRUE(dialog.fullScreen());
        ASSERT_NE(dialog.fullScreenView(), nullptr);
        // The clock is inside the full-screen window, so nothing stacks it under the picture,
        // and the position saved far off the screen is brought back onto it.
        const QWidget* view = dialog.fullScreenView()->widget();
        EXPECT_EQ(dialog.clock().widget()->parentWidget(), view);
        const plat::Rect screen{0, 0, view->width(), view->height()};
        const plat::Rect clock = dialog.clock().GetWindowRect();
        EXPECT_TRUE(dialog.clock().IsWindowVisible());
        EXPECT_GE(clock.left, screen.left);
        EXPECT_LE(clock.right, screen.right);
        EXPECT_GE(clock.top, screen.top);
        EXPECT_LE(clock.bottom, screen.bottom);
        // The clock shows the time as a caption does: white writing on blue.
        QWidget* face = dialog.clock().widget();
        const QImage shown = face->grab().toImage();
        int writing = 0, caption = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb p = shown.pixel(x, y);
                writing += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
                caption += p == qRgb(0x0A, 0x24, 0x6A);
            }
        EXPECT_GT(writing, 20) << "no time written on the clock";
        EXPECT_GT(caption, shown.width() * shown.height() / 2);
        // Dragged like a caption, it stays where it was left, and the next time opens there.
        QTest::mousePress(face, Qt::LeftButton, {}, QPoint(4, 4));
        QMouseEvent move(QEvent::MouseMove, QPointF(4 - 30, 4 + 20), face->mapToGlobal(QPointF(4 - 30, 4 + 20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(face, &move);
        QTest::mouseRelease(face, Qt::LeftButton, {}, QPoint(4 - 30, 4 + 20));
        const plat::Rect moved = dialog.clock().GetWindowRect();
        EXPECT_EQ(moved.left, clock.left - 30);
        EXPECT_EQ(moved.top, clock.top + 20);
        MouseOnVideo(dialog, Qt::RightButton, 10, 10);
        EXPECT_FALSE(dialog.fullScreen());
        EXPECT_EQ(dialog.fullScreenView(), nullptr);
        EXPECT_FALSE(dialog.clock().IsWindowVisible());
    });
    // The clock's place on the screen is kept for the next time: off the screen's right and
    // top edges it came back onto them, then was dragged 30 left and 20 down.
    EXPECT_LT(plat::Profile(kKey).GetInt("", "ZoomOutDlgPx", 99999), 99999);
    EXPECT_EQ(plat::Profile(kKey).GetInt("", "ZoomOutDlgPy", -500), 20);
}

TEST_F(ViewerDialogTest, AboutAreaAndALongRightClickInFullScreen) {
    FakeTicks ticks;
    Run(
        [&](CViewerDlg& dialog) {
            // The About area opens the About box whatever the cells hold.
            QTest::mouseClick(dialog.widget(), Qt::LeftButton, {}, QPoint(700, 80));
            Settle();
            GivePicture(dialog, 0);
            Click(dialog, 227);
            ASSERT_TRUE(dialog.fullScreen());
            // Held 500 ms or longer: the cell menu instead of leaving full screen.
            QTest::mousePress(dialog.widget(), Qt::RightButton, {}, QPoint(12 + 20, 11 + 20));
            ticks.Advance(500);
            QTest::mouseRelease(dialog.widget(), Qt::RightButton, {}, QPoint(12 + 20, 11 + 20));
            Settle();
            EXPECT_TRUE(dialog.fullScreen());
            // A quick one leaves.
            QTest::mousePress(dialog.widget(), Qt::RightButton, {}, QPoint(12 + 20, 11 + 20));
            ticks.Advance(499);
            QTest::mouseRelease(dialog.widget(), Qt::RightButton, {}, QPoint(12 + 20, 11 + 20));
            Settle();
            EXPECT_FALSE(dialog.fullScreen());
        },
        [](plat::ModalScript& s) { s.Dialog(1, plat::IDOK).Menu(262, 0); });
    std::vector<uint32_t> ids;
    for (const auto& r : script_->shown()) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{201, 1, 262}));
}
