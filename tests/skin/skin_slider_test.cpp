// The skin slider: value from the mouse, the value reported to the program, commands only
// on a change, thumb placement and masking, and no division by a zero range or travel.
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "lib/skin/skin_slider.h"
#include "skin_fixture.h"
#include "ui_support.h"

namespace {

// Records every command id the slider hands to its parent.
class SliderParent : public plat::Wnd {
public:
    std::vector<int> commands;
    bool OnCommand(int id) override {
        commands.push_back(id);
        return true;
    }
};

// The track's normal and hot colours; the hot one appears once the mouse is over the slider.
constexpr std::array<uint8_t, 3> kTrack{20, 20, 20}, kTrackHot{60, 60, 60};

class SkinSliderTest : public ::testing::Test {
protected:
    // Thumb bytes hold two 10 x 20 pictures in a row: first the picture (left half 0, right half
    // 200), then the mask (left half 255, right half 0); the mask test shows the 255 half as
    // see-through.
    void SetUp() override {
        // Track 220 x 20 (normal, hot); thumb 10 x 20 whose left half is see-through.
        pictures_.Add("Origin", 511, 220, 20, {kTrack, kTrackHot}, false);
        std::vector<uint8_t> thumb;
        for (int pic = 0; pic < 2; ++pic)
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 10; ++x) {
                    bool clear = x < 5;
                    uint8_t v = pic == 0 ? (clear ? 0 : 200) : (clear ? 255 : 0);  // picture, then mask
                    thumb.insert(thumb.end(), {v, v, v});
                }
        pictures_.AddRaw("Origin", 510, std::move(thumb));
        ASSERT_TRUE(parent_.CreateWnd("", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 300, 300}, nullptr, 0));
    }
    void TearDown() override { parent_.DestroyWindow(); }

    // Track 220 x 20 at the origin, thumb 10 x 20, track picture 511, thumb picture 510; the
    // travel rectangle bounds the thumb's positions.
    bool Make(CSkinSlider& s, int orientation, plat::Rect travel) {
        return s.Create(0, 0, 220, 20, 10, 20, &parent_, 511, 510, travel.left, travel.top, travel.right,
                        travel.bottom, orientation, plat::Rgb(1, 2, 3), pictures_.module(), "Origin");
    }
    // Commands reach the parent through the event loop, so it is pumped before counting them.
    size_t Commands() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return parent_.commands.size();
    }

    skin_test::SkinPictures pictures_;
    SliderParent parent_;
};

TEST_F(SkinSliderTest, HorizontalClicksAndDrags) {
    CSkinSlider s;
    ASSERT_TRUE(Make(s, CSkinSlider::kHorizontal, {10, 0, 210, 20}));
    s.SetRange(100);
    // With travel 10..210 and range 100, x = 60 gives (60 - 10) * 100 / 200 = 25.
    s.OnLButtonDown(plat::MK_LBUTTON, {60, 5});  // 50 from the left of 200
    EXPECT_EQ(s.GetPos(), 25);
    EXPECT_TRUE(s.IsDragging());
    // x = 400 is clamped to the range, stored as 100 and read as 99; the click and this move make
    // the two commands.
    s.OnMouseMove(plat::MK_LBUTTON, {400, 5});  // past the right end
    EXPECT_EQ(s.StoredPosition(), 100);
    EXPECT_EQ(s.GetPos(), 99) << "the maximum reads as maximum - 1";
    ASSERT_EQ(Commands(), 2u);
    EXPECT_EQ(parent_.commands, (std::vector<int>{511, 511}));
    // (208 - 10) * 100 / 200 = 99 stored; the value read stays 99, so no command follows, and none
    // for 100 either.
    s.OnMouseMove(plat::MK_LBUTTON, {208, 5});  // 99
    EXPECT_EQ(s.StoredPosition(), 99);
    s.OnMouseMove(plat::MK_LBUTTON, {300, 5});  // 100 again
    EXPECT_EQ(Commands(), 2u) << "99 and 100 both read as 99";
    s.OnLButtonUp(0, {300, 5});
    EXPECT_FALSE(s.IsDragging());
    // Without the button held, a move outside only clears the hot state.
    s.OnMouseMove(0, {-5, -5});
    EXPECT_FALSE(s.IsHot());
    EXPECT_EQ(Commands(), 2u) << "moving without dragging changes nothing";
    s.DestroyWindow();
}

// Vertical positions are stored as range minus value: SetPos(30) stores 70, and the thumb sits 70
// of 100 pixels down the travel.
TEST_F(SkinSliderTest, VerticalValuesAreTurnedRound) {
    CSkinSlider s;
    ASSERT_TRUE(Make(s, CSkinSlider::kVertical, {0, 0, 20, 100}));
    s.SetRange(100);
    s.SetPos(30);
    EXPECT_EQ(s.StoredPosition(), 70);
    EXPECT_EQ(s.GetPos(), 30);
    EXPECT_EQ(s.ThumbOrigin().y, 70) << "70% of the way down";
    s.SetPos(0);
    EXPECT_EQ(s.GetPos(), 0);
    s.SetPos(100);
    EXPECT_EQ(s.GetPos(), 99);
    s.DestroyWindow();
}

// Travel from 50 to 50 has no length: x = 50 maps to 0 and any x past it to the full range, 8.
TEST_F(SkinSliderTest, ZeroRangeAndZeroTravel) {
    CSkinSlider s;
    ASSERT_TRUE(Make(s, CSkinSlider::kHorizontal, {50, 0, 50, 20}));
    s.SetRange(8);
    s.OnLButtonDown(plat::MK_LBUTTON, {50, 5});
    EXPECT_EQ(s.StoredPosition(), 0) << "nothing lies inside a travel of no length";
    s.OnMouseMove(plat::MK_LBUTTON, {51, 5});
    EXPECT_EQ(s.StoredPosition(), 8) << "past its end";
    s.OnMouseMove(plat::MK_LBUTTON, {50, 5});
    EXPECT_EQ(s.StoredPosition(), 0) << "at its start";
    // With range 0 the value reads 0, the thumb stays at the travel's start and painting still
    // works; a negative SetPos stores 0.
    s.SetRange(0);
    s.OnMouseMove(plat::MK_LBUTTON, {200, 5});
    EXPECT_EQ(s.GetPos(), 0);
    EXPECT_EQ(s.ThumbOrigin().x, 50);
    s.widget()->grab();  // paints without dividing by zero
    s.SetPos(-4);
    EXPECT_EQ(s.StoredPosition(), 0);
    s.DestroyWindow();
}

// SetPos(50) puts the thumb at 10 + 50 * 200 / 100 = 110, so x = 112 falls in its see-through half
// and 117 in its opaque half; x = 50 is bare track.
TEST_F(SkinSliderTest, ThumbIsMaskedOverTheTrack) {
    CSkinSlider s;
    ASSERT_TRUE(Make(s, CSkinSlider::kHorizontal, {10, 0, 210, 20}));
    s.SetRange(100);
    s.SetPos(50);  // thumb at x = 110
    QImage shot = s.widget()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(112, 10)), QColor(20, 20, 20)) << "see-through half shows the track";
    EXPECT_EQ(QColor(shot.pixel(117, 10)), QColor(200, 200, 200)) << "opaque half shows the thumb";
    EXPECT_EQ(QColor(shot.pixel(50, 10)), QColor(20, 20, 20));
    s.OnMouseMove(0, {60, 5});  // hot
    shot = s.widget()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(50, 10)), QColor(60, 60, 60));
    s.DestroyWindow();
}

// Thumb picture 999 does not exist, so Create fails and leaves no window.
TEST_F(SkinSliderTest, MissingPictureFails) {
    CSkinSlider s;
    EXPECT_FALSE(s.Create(0, 0, 220, 20, 10, 20, &parent_, 511, 999, 0, 0, 200, 20, 3, 0, pictures_.module(),
                          "Origin"));
    EXPECT_FALSE(s.IsWindow());
}

}  // namespace
