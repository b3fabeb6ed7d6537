// The skin button's states, with and without pressed and hover pictures, and its command
// on every release, also outside its outline.
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "lib/skin/skin_button.h"
#include "skin_fixture.h"
#include "ui_support.h"

namespace {

using skin_test::SkinPictures;

// Stands in for the button's parent and records every command id and character the button hands
// up, in order.
class Parent : public plat::Wnd {
public:
    std::vector<int> commands;
    std::vector<uint32_t> chars;
    bool OnCommand(int id) override {
        commands.push_back(id);
        return true;
    }
    void OnChar(uint32_t ch) override { chars.push_back(ch); }
};

// Three distinct colours, so a pixel grabbed from the button tells which state picture is drawn.
constexpr std::array<uint8_t, 3> kNormal{10, 20, 30}, kPressed{40, 50, 60}, kHover{70, 80, 90};
// kInside is within the 10 x 6 button and off the key column; kOnKey lies in column 0, which the
// fixture fills with the key colour; kAway lies outside the button.
constexpr plat::Point kInside{5, 3}, kOnKey{0, 3}, kAway{-1, -1};

// One mouse event fed to the button, with the raw value GetState must return after it.
struct Step {
    char action;  // d down, m move, u up
    plat::Point at;
    int state;    // expected state after the step
};

// pressedPic and hoverPic pick the picture resource through PictureFor and are passed to Create;
// commands is how many command messages the parent must receive for the case.
struct Case {
    const char* what;
    bool pressedPic, hoverPic, useRegion;
    std::vector<Step> steps;
    int commands;
};

class SkinButtonTest : public ::testing::Test {
protected:
    // Picture 300 holds three state pictures, 301 two and 302 one, all 10 x 6 with the key column,
    // so each flag combination finds a resource with as many pictures as Create asks for.
    void SetUp() override {
        pictures_.Add("Origin", 300, 10, 6, {kNormal, kPressed, kHover});
        pictures_.Add("Origin", 301, 10, 6, {kNormal, kPressed});
        pictures_.Add("Origin", 302, 10, 6, {kNormal});
        ASSERT_TRUE(parent_.CreateWnd("", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 100, 100}, nullptr, 0));
    }
    void TearDown() override { parent_.DestroyWindow(); }

    // For example, pressed without hover gives 301, the resource with a normal and a pressed
    // picture.
    uint32_t PictureFor(bool pressed, bool hover) { return pressed && hover ? 300 : pressed ? 301 : 302; }

    SkinPictures pictures_;
    Parent parent_;
};

TEST_F(SkinButtonTest, StateTable) {
    const Case cases[] = {
        {"hover, press, release inside", true, true, true,
         {{'m', kInside, 2}, {'d', kInside, 1}, {'u', kInside, 0}, {'m', kAway, 0}}, 1},
        {"press inside, leave, release outside", true, true, true,
         {{'m', kInside, 2}, {'d', kInside, 1}, {'m', kAway, 2}, {'u', kAway, 0}}, 1},
        {"press without hovering first, release outside", true, true, true,
         {{'d', kInside, 1}, {'m', kOnKey, 2}, {'u', kOnKey, 2}, {'m', kAway, 0}}, 1},
        {"press on the key colour is outside", true, true, true, {{'d', kOnKey, 2}, {'u', kOnKey, 2}}, 1},
        {"pressed picture only: hovering shows it", true, false, true,
         {{'m', kInside, 1}, {'d', kInside, 1}, {'u', kInside, 0}}, 1},
        {"normal picture only", false, false, true,
         {{'m', kInside, 0}, {'d', kInside, 0}, {'m', kAway, 0}, {'u', kAway, 0}}, 1},
        {"no region: every point is outside", true, true, false,
         {{'d', kInside, 2}, {'m', kInside, 2}, {'u', kInside, 2}, {'m', kInside, 0}}, 1},
        {"two clicks, two commands", true, true, true,
         {{'d', kInside, 1}, {'u', kInside, 1}, {'d', kInside, 1}, {'u', kAway, 1}}, 2},
    };
    // Fetched once before the loop: module() rebuilds the table on every call, and nothing is
    // added while the cases run.
    const plat::ResourceModule* module = pictures_.module();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSkinButton b;
        // 198 is the command id the parent must receive; the key colour is the one the fixture
        // paints into column 0.
        ASSERT_TRUE(b.Create(10, 10, 10, 6, 198, &parent_, PictureFor(c.pressedPic, c.hoverPic), c.pressedPic,
                             c.hoverPic, "Origin", plat::Rgb(skin_test::kKeyR, skin_test::kKeyG, skin_test::kKeyB), 0,
                             c.useRegion, module));
        EXPECT_EQ(b.GetState(), CSkinButton::kNormal);
        // Steps call the handlers directly rather than through Qt events, and the state is checked
        // after each one.
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.action == 'd') b.OnLButtonDown(plat::MK_LBUTTON, s.at);
            if (s.action == 'm') b.OnMouseMove(0, s.at);
            if (s.action == 'u') b.OnLButtonUp(0, s.at);
            EXPECT_EQ(b.GetState(), s.state) << "after step " << i << " '" << s.action << "'";
        }
        // The releases' commands reach the parent only through the event loop, so clearing here
        // drops the previous case's commands, not this one's.
        parent_.commands.clear();
        ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return parent_.commands.size() >= size_t(c.commands); }));
        // One more pass, so that a command beyond the expected count would arrive and fail the
        // comparison below.
        QCoreApplication::processEvents();
        EXPECT_EQ(parent_.commands, std::vector<int>(c.commands, 198));
        b.DestroyWindow();
    }
}

// A press shows the pressed colour; moving away with the button held shows the hover colour; the
// mask leaves out column 0, which holds the key colour.
TEST_F(SkinButtonTest, DrawsTheStatePictureAndCutsTheKey) {
    CSkinButton b;
    ASSERT_TRUE(b.Create(10, 10, 10, 6, 198, &parent_, 300, true, true, "Origin",
                         plat::Rgb(skin_test::kKeyR, skin_test::kKeyG, skin_test::kKeyB), 0, true, pictures_.module()));
    auto colourAt = [&](int x, int y) { return QColor(b.widget()->grab().toImage().pixel(x, y)); };
    EXPECT_EQ(colourAt(5, 3), QColor(10, 20, 30));
    b.OnLButtonDown(plat::MK_LBUTTON, kInside);
    EXPECT_EQ(colourAt(5, 3), QColor(40, 50, 60));
    b.OnMouseMove(plat::MK_LBUTTON, kAway);
    EXPECT_EQ(colourAt(5, 3), QColor(70, 80, 90));
    // The key column is not part of the shape.
    QRegion mask = b.widget()->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 3)));
    EXPECT_TRUE(mask.contains(QPoint(1, 3)));
    b.DestroyWindow();
}

TEST_F(SkinButtonTest, MissingOrShortPictureFails) {
    // 10 * 6 * 3 * 2 bytes are two 10 x 6 RGB pictures, while a button with pressed and hover
    // pictures needs three.
    pictures_.AddRaw("Origin", 303, std::vector<uint8_t>(10 * 6 * 3 * 2));  // two pictures, three asked for
    const plat::ResourceModule* module = pictures_.module();
    CSkinButton missing, shortOne, wrongType;
    // No picture 999 exists, so Create fails.
    EXPECT_FALSE(missing.Create(0, 0, 10, 6, 1, &parent_, 999, true, true, "Origin", 0, 0, true, module));
    EXPECT_FALSE(shortOne.Create(0, 0, 10, 6, 1, &parent_, 303, true, true, "Origin", 0, 0, true, module));
    // Looked up as "origin" although it was added as "Origin".
    EXPECT_TRUE(wrongType.Create(0, 0, 10, 6, 1, &parent_, 300, true, true, "origin", 0, 0, true, module))
        << "type names compare without case";
    // A failed Create leaves no window behind.
    EXPECT_FALSE(missing.IsWindow());
    wrongType.DestroyWindow();
}

// A character given to the button reaches the parent's OnChar unchanged.
TEST_F(SkinButtonTest, CharactersGoToTheParent) {
    CSkinButton b;
    ASSERT_TRUE(b.Create(0, 0, 10, 6, 198, &parent_, 302, false, false, "Origin", 0, 0, false, pictures_.module()));
    b.OnChar('x');
    EXPECT_EQ(parent_.chars, std::vector<uint32_t>{'x'});
    b.DestroyWindow();
}

}  // namespace
