// The skinned window: background painted from its picture, key colour cut when asked, the
// object's own end after its window, failure without its picture.
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "lib/skin/skin_button.h"
#include "lib/skin/skin_window.h"
#include "skin_fixture.h"
#include "ui_support.h"

namespace {

// Counts destructor runs of Counted, so a test can tell whether DestroyWindow deleted the object.
int g_deleted = 0;

// A skinned window that counts its own deletion.
class Counted : public CSkinWindow {
public:
    ~Counted() override { ++g_deleted; }
};

// The window is made with new and never deleted by the test; g_deleted reaching 1 after
// DestroyWindow shows the window deletes itself. The region and mask leave out column 0, which
// holds the key colour.
TEST(SkinWindow, PaintsItsPictureAndEndsItself) {
    skin_test::SkinPictures pictures;
    pictures.Add("Origin", 512, 40, 30, {{{90, 100, 110}}});
    g_deleted = 0;
    auto* w = new Counted;
    ASSERT_TRUE(w->CreateSkinned(40, 30, 512, "Origin", plat::Rgb(skin_test::kKeyR, skin_test::kKeyG, skin_test::kKeyB),
                                 0, "KOVA", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 40, 30}, nullptr, true,
                                 pictures.module()));
    EXPECT_EQ(w->GetWindowText(), "KOVA");
    QImage shot = w->widget()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 15)), QColor(90, 100, 110));
    EXPECT_FALSE(w->region().Contains({0, 5}));
    EXPECT_TRUE(w->region().Contains({1, 5}));
    EXPECT_FALSE(w->widget()->mask().contains(QPoint(0, 5)));
    w->DestroyWindow();
    EXPECT_EQ(g_deleted, 1);
}

// With the region flag off, both region and mask stay empty. The stack object is never created, so
// nothing deletes it: picture 513 is missing, and a 41-pixel width exceeds the 40-pixel picture.
TEST(SkinWindow, WithoutRegionAndWithoutPicture) {
    skin_test::SkinPictures pictures;
    pictures.Add("Origin", 512, 40, 30, {{{90, 100, 110}}});
    g_deleted = 0;
    auto* w = new Counted;
    ASSERT_TRUE(w->CreateSkinned(40, 30, 512, "Origin", 0, 0, "", plat::WS_POPUP, {0, 0, 40, 30}, nullptr, false,
                                 pictures.module()));
    EXPECT_TRUE(w->region().rects.empty());
    EXPECT_TRUE(w->widget()->mask().isEmpty());
    w->DestroyWindow();

    Counted missing;
    EXPECT_FALSE(missing.CreateSkinned(40, 30, 513, "Origin", 0, 0, "", plat::WS_POPUP, {0, 0, 40, 30}, nullptr,
                                       false, pictures.module()));
    EXPECT_FALSE(missing.CreateSkinned(41, 30, 512, "Origin", 0, 0, "", plat::WS_POPUP, {0, 0, 40, 30}, nullptr,
                                       false, pictures.module()))
        << "a picture too small for the size asked for";
}

// Both buttons share picture 1; the tooltip is the string with the button's command id, and empty
// when the string table lacks it: 198 gives "Exit", 182 gives nothing.
TEST(SkinWindow, ButtonTooltipsComeFromStrings) {
    kova_test::UseEnglishLibrary();  // has string 198, no string 182
    skin_test::SkinPictures pictures;
    pictures.Add("Origin", 512, 40, 30, {{{90, 100, 110}}});
    pictures.Add("Origin", 1, 10, 6, {{{1, 2, 3}}});
    const plat::ResourceModule* module = pictures.module();
    auto* w = new CSkinWindow;
    ASSERT_TRUE(w->CreateSkinned(40, 30, 512, "Origin", 0, 0, "", plat::WS_POPUP, {0, 0, 40, 30}, nullptr, false,
                                 module));
    CSkinButton exit, camera;
    ASSERT_TRUE(exit.Create(0, 0, 10, 6, 198, w, 1, false, false, "Origin", 0, 0, false, module));
    ASSERT_TRUE(camera.Create(10, 0, 10, 6, 182, w, 1, false, false, "Origin", 0, 0, false, module));
    EXPECT_EQ(exit.ToolTipText(), "Exit");
    EXPECT_EQ(camera.ToolTipText(), "");
    w->DestroyWindow();
}

}  // namespace
