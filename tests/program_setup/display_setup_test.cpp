// The display setup sheet (rename and colour pages), the rename dialog and the picture
// dialog of the camera menu.
#include <QtTest/QTest>

#include <functional>

#include "setup_core_fixture.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
#include "server/program_setup/display_setup_sheet.h"
#include "server/setup/picture_adjust_dlg.h"
#include "server/setup/rename_dlg.h"
#include "ui_support.h"

namespace {

// The caption shared by COtherSetup and script.Sheet, so the scripted handler finds the display
// sheet.
constexpr const char* kDisplayCaption = "Display Setup";

// Unlike FakeCapture, this card keeps only the latest level for each channel and value. It reports
// no standards and ignores ApplyStandard.
struct LevelCard : ICaptureControls {
    // The last level the card got, by channel and value.
    std::map<std::pair<int, int>, int> levels;
    // operator[] overwrites, so only the last level sent for a pair remains.
    void SetLevel(PictureValue value, int level, int channel) override { levels[{channel, value}] = level; }
    bool GetStandards(long&, std::vector<std::string>&) override { return false; }
    void ApplyStandard(long) override {}
    // Reads values 0 to 3 for one channel. operator[] inserts 0 for a pair never set, so a channel
    // the page never touched reads as all zeros.
    std::array<int, 4> Of(int channel) {
        return {levels[{channel, 0}], levels[{channel, 1}], levels[{channel, 2}], levels[{channel, 3}]};
    }
};

// Starts an eight-camera core. Run opens the display sheet on the given page: index 0 is the
// rename page and index 1 the colour page.
class DisplaySetup : public kova_test::SetupCoreTest {
protected:
    void SetUp() override {
        SetupCoreTest::SetUp();
        StartCore(8);
    }
    // `act` must end the sheet, and every scripted prompt must be consumed by the time DoModal
    // returns.
    void Run(int page, const std::function<void(plat::PropertySheet&, COtherSetup&)>& act) {
        COtherSetup sheet(kDisplayCaption, nullptr, core.get(), &card);
        script.Sheet(kDisplayCaption, [&](plat::PropertySheet& s) {
            EXPECT_TRUE(s.SetActivePage(page));
            act(s, sheet);
        });
        sheet.DoModal();
        EXPECT_EQ(script.pending(), 0u);
    }
    // Dereferences without a check, so `i` must name an existing camera.
    CCamera& Camera(int i) { return *core->GetDvrSystem().GetCamera(i); }

    LevelCard card;
    plat::ModalScript script;
};

// Opening the dialog pushes the profile's levels to the card, and the sliders change the card
// live. Cancel pushes the profile values back and writes nothing. OK writes all four values,
// including ones the user did not touch.
TEST_F(DisplaySetup, PictureDialogRestoresTheCardOnCancel) {
    CPictureAdjustDlg dlg;
    dlg.SetProfile(&core->GetProfile());
    dlg.SetCapture(&card);
    // m_nChannel picks both the card channel and the suffix of the profile keys, which is why
    // "Contrast3" and "Hue3" are checked below.
    dlg.m_nChannel = 3;
    dlg.m_strCameraName = "Gate";
    script.Dialog(IDD_PICTURE_ADJUST, [&](plat::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Picture -- Gate");
        // With no stored value for channel 3, the dialog shows and sends the defaults: contrast
        // 160 and 127 for the others.
        EXPECT_EQ(d.GetDlgItemText(IDC_CONTRAST_TEXT), "160") << "a channel never adjusted";
        EXPECT_EQ(card.Of(3), (std::array<int, 4>{127, 160, 127, 127}));
        d.SetPos(IDC_BRIGHTNESS, 200);
        // SetPos alone raises no notification, so OnSelChange stands in for the change the slider
        // would report; that is what reaches the card.
        d.OnSelChange(IDC_BRIGHTNESS);
        EXPECT_EQ(d.GetDlgItemText(IDC_BRIGHTNESS_TEXT), "200");
        EXPECT_EQ(card.Of(3)[kBrightness], 200);
        d.ClickDlgButton(IDC_PICTURE_RESET);
        EXPECT_EQ(card.Of(3), (std::array<int, 4>{127, 127, 127, 127})) << "reset gives contrast 127 too";
        d.ClickDlgButton(plat::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(card.Of(3), (std::array<int, 4>{127, 160, 127, 127})) << "the card is back where the profile says";
    // The default of -1 proves that no Contrast3 key was written.
    EXPECT_EQ(core->GetProfile().GetInt("Contrast", "Contrast3", -1), -1);

    script.Dialog(IDD_PICTURE_ADJUST, [&](plat::Dialog& d) {
        d.SetPos(IDC_HUE, 10);
        d.OnSelChange(IDC_HUE);
        d.ClickDlgButton(plat::IDOK);
    });
    // The same dialog object is run a second time and again starts from the profile.
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(core->GetProfile().GetInt("Hue", "Hue3", -1), 10);
    // Contrast was never moved, yet OK stores its shown value of 160 alongside the changed hue.
    EXPECT_EQ(core->GetProfile().GetInt("Contrast", "Contrast3", -1), 160);
}

// The colour page stores the camera it shows when another camera is chosen, so saturation 40 for
// camera 0 survives the sheet's Cancel.
TEST_F(DisplaySetup, ColourPageStoresACameraWhenAnotherIsChosen) {
    Run(1, [&](plat::PropertySheet& s, COtherSetup& sheet) {
        CColorSetupPage& p = sheet.ColorPage();
        EXPECT_EQ(p.GetItemCount(IDC_CAMERA_LIST), 8);
        p.SetPos(IDC_SATURATION, 40);
        p.OnSelChange(IDC_SATURATION);
        EXPECT_EQ(card.Of(0)[kSaturation], 40);
        p.ChooseItem(IDC_CAMERA_LIST, 1);
        EXPECT_EQ(p.CurrentChannel(), 1);
        // Camera 1 was never adjusted, so its slider shows 127.
        EXPECT_EQ(p.GetDlgItemText(IDC_SATURATION_TEXT), "127");
        p.SetPos(IDC_BRIGHTNESS, 1);
        p.OnSelChange(IDC_BRIGHTNESS);
        s.PressButton(plat::IDCANCEL);
    });
    EXPECT_EQ(core->GetProfile().GetInt("Saturation", "Saturation0", -1), 40) << "stored when camera 1 was chosen";
    EXPECT_EQ(core->GetProfile().GetInt("Brightness", "Brightness1", -1), -1) << "Cancel stores nothing";
    // Cancel neither stores camera 1's brightness nor restores the card, so the card keeps the
    // level 1 it was sent.
    EXPECT_EQ(card.Of(1)[kBrightness], 1) << "and takes nothing back from the card";
}

// Each step repaints the camera before working the control. The preview can therefore match only
// if the control's own action refreshed it.
TEST_F(DisplaySetup, ColourPagePreviewFollowsEverySliderChange) {
    // Each step changes the picture the camera delivers (as the card's new values do), then
    // works a control as the user does: the preview shows the new picture at once.
    struct Step {
        const char* what;
        int control;
        Qt::Key key;  // Qt::Key_unknown: a mouse click
        // The value painted into camera 0 just before the step.
        uint32_t picture;
    };
    const Step steps[] = {
        {"brightness up", IDC_BRIGHTNESS, Qt::Key_PageUp, 0x0000C0u},
        {"brightness down", IDC_BRIGHTNESS, Qt::Key_Left, 0x00C000u},
        {"contrast", IDC_CONTRAST, Qt::Key_Right, 0xC00000u},
        {"hue", IDC_HUE, Qt::Key_PageDown, 0x404040u},
        {"saturation", IDC_SATURATION, Qt::Key_Right, 0xC0C000u},
        {"reset", IDC_PICTURE_RESET, Qt::Key_unknown, 0x00C0C0u},
    };
    kova_test::PaintCamera(Camera(0), 0x808080u);
    Run(1, [&](plat::PropertySheet& s, COtherSetup& sheet) {
        CColorSetupPage& p = sheet.ColorPage();
        EXPECT_EQ(kova_test::PreviewColour(p), 0x808080u);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            kova_test::PaintCamera(Camera(0), step.picture);
            QWidget* control = p.GetDlgItem(step.control);
            ASSERT_NE(control, nullptr);
            if (step.key == Qt::Key_unknown) {
                QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() / 2, control->height() / 2));
            } else {
                // The position is recorded first, so the test can confirm the key actually moved
                // the slider rather than passing on a repaint alone.
                const int before = p.GetPos(step.control);
                QTest::keyClick(control, step.key);
                EXPECT_NE(p.GetPos(step.control), before) << "the key moved the slider";
            }
            EXPECT_EQ(kova_test::PreviewColour(p), step.picture);
        }
        s.PressButton(plat::IDCANCEL);
    });
}

TEST_F(DisplaySetup, RenamePageCommitsOnCameraChangeAndRefusesBadNames) {
    // "Yard" is taken, so typing it for camera 2 counts as a duplicate.
    Camera(5).SetName("Yard");
    // A day file keeps the first 240 bytes of a name: another camera's file.
    Camera(6).SetName(std::string(240, 'A') + "1");
    const std::string before = Camera(2).GetName();
    const std::string tooLong(256, 'n');
    Run(0, [&](plat::PropertySheet& s, COtherSetup& sheet) {
        CRenamePage& p = sheet.RenamePage();
        // Refused names: empty, one containing a slash, "..", a duplicate, one of 256 characters,
        // and one equal in its first 240 bytes to camera 6's name.
        for (const std::string& bad : {std::string(), std::string("a/b"), std::string(".."), std::string("Yard"), tooLong,
                                       std::string(240, 'A') + "2"}) {
            SCOPED_TRACE(bad);
            p.ChooseItem(IDC_CAMERA_LIST, 2);
            ASSERT_EQ(p.CurrentChannel(), 2);
            p.SetDlgItemText(IDC_RENAME_NEW, bad);
            // The refusal is queued before the selection changes, because choosing another camera
            // is what commits the typed name.
            script.MessageBox(IDS_CAMERA_NAME_REFUSED, plat::IDOK);
            p.ChooseItem(IDC_CAMERA_LIST, 3);
            // A refused name keeps both the current channel and the list selection on camera 2,
            // and leaves its name untouched.
            EXPECT_EQ(p.CurrentChannel(), 2) << "the page stays on the camera";
            EXPECT_EQ(p.GetCurSel(IDC_CAMERA_LIST), 2);
            EXPECT_EQ(Camera(2).GetName(), before);
        }
        p.SetDlgItemText(IDC_RENAME_NEW, "Door");
        // The colour dialog is scripted to return this colour when the colour button is clicked.
        script.Colour(plat::Rgb(1, 2, 3));
        p.ClickDlgButton(IDC_RENAME_COLOUR);
        // Moving to camera 3 commits both the name and the colour of camera 2.
        p.ChooseItem(IDC_CAMERA_LIST, 3);
        EXPECT_EQ(p.CurrentChannel(), 3);
        EXPECT_EQ(Camera(2).GetName(), "Door") << "renamed at once";
        EXPECT_EQ(Camera(2).GetColor(), plat::Rgb(1, 2, 3));
        EXPECT_EQ(p.Colour(), Camera(3).GetColor()) << "the sample shows the new camera's colour";
        EXPECT_EQ(p.GetDlgItemText(IDC_RENAME_OLD), Camera(3).GetName());
        // A refused name on OK keeps the sheet open.
        p.SetDlgItemText(IDC_RENAME_NEW, "Door");
        // "Door" now belongs to camera 2, so typing it for camera 3 is refused on OK.
        script.MessageBox(IDS_CAMERA_NAME_REFUSED, plat::IDOK);
        s.PressButton(plat::IDOK);
        EXPECT_FALSE(s.IsEnded());
        s.PressButton(plat::IDCANCEL);
    });
    // The rename was committed by the camera change, so the sheet's Cancel does not undo it.
    EXPECT_EQ(Camera(2).GetName(), "Door") << "Cancel keeps what a camera change committed";
    EXPECT_NE(Log().find("Program configurate"), std::string::npos);
}

TEST_F(DisplaySetup, AClickInTheCameraListEditsTheClickedCamera) {
    const std::string first = Camera(0).GetName();
    Run(1, [&](plat::PropertySheet& s, COtherSetup& sheet) {
        CColorSetupPage& p = sheet.ColorPage();
        // ClickListRow clicks the list as a user would, rather than setting the selection
        // directly, and the page must follow the clicked row.
        ASSERT_TRUE(kova_test::ClickListRow(p, IDC_CAMERA_LIST, 4));
        EXPECT_EQ(p.CurrentChannel(), 4);
        p.SetPos(IDC_HUE, 10);
        p.OnSelChange(IDC_HUE);
        EXPECT_EQ(card.Of(4)[kHue], 10);

        ASSERT_TRUE(s.SetActivePage(0));
        CRenamePage& r = sheet.RenamePage();
        ASSERT_TRUE(kova_test::ClickListRow(r, IDC_CAMERA_LIST, 2));
        EXPECT_EQ(r.CurrentChannel(), 2);
        EXPECT_EQ(r.GetDlgItemText(IDC_RENAME_OLD), Camera(2).GetName());
        r.SetDlgItemText(IDC_RENAME_NEW, "Lobby");
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(Camera(2).GetName(), "Lobby") << "the name typed for the clicked camera";
    EXPECT_EQ(Camera(0).GetName(), first);
    EXPECT_EQ(core->GetProfile().GetInt("Hue", "Hue4", -1), 10);
    // The hue went to the clicked camera 4 and not to camera 0, which was shown before the click.
    EXPECT_NE(core->GetProfile().GetInt("Hue", "Hue0", -1), 10) << "not the camera shown before";
}

TEST_F(DisplaySetup, RenameDialogRefusesADuplicateAndKeepsItsOwnName) {
    struct Case {
        std::string typed;
        bool accepted;
    };
    // A day file keeps the first 240 bytes of a name: names alike in those are one name.
    const std::string longName = std::string(240, 'A') + "1";
    // Names are compared on their first 240 bytes. So 240 'A's + "2" and longName + "1" clash with
    // longName, while 239 'A's + "2" differs at byte 240 and passes. "Cam 2" passes because the
    // dialog's own old name is not in m_otherNames.
    const Case cases[] = {{"Gate", true},     {"Yard", false}, {"", false}, {std::string(240, 'A') + "2", false},
                          {longName + "1", false}, {std::string(239, 'A') + "2", true}, {"Cam 2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CRenameDlg dlg;
        // The old and new names start equal, and m_otherNames holds only the other cameras' names.
        dlg.m_strOldName = dlg.m_strNewName = "Cam 2";
        dlg.m_otherNames = {"Yard", "Cam 1", longName};
        script.Dialog(IDD_RENAME, [&](plat::Dialog& d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_RENAME_OLD), "Cam 2");
            d.SetDlgItemText(IDC_RENAME_NEW, c.typed);
            if (!c.accepted) script.MessageBox(IDS_CAMERA_NAME_REFUSED, plat::IDOK);
            d.ClickDlgButton(plat::IDOK);
            EXPECT_EQ(d.IsEnded(), c.accepted);
            // After a refusal the dialog stays open, so Cancel ends it and DoModal can return.
            if (!d.IsEnded()) d.ClickDlgButton(plat::IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), c.accepted ? plat::IDOK : plat::IDCANCEL);
        if (c.accepted) {
            EXPECT_EQ(dlg.m_strNewName, c.typed);
        }
    }
}

}  // namespace
