// The camera page: channel switches for 8 and 16 cameras, cycling and dwell, and the video
// standard applied at once through the capture devices.
#include <functional>

#include "setup_core_fixture.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
#include "server/display/live_display.h"
#include "server/program_setup/program_setup_sheet.h"
#include "ui_support.h"

namespace {

// The same caption goes to CVISKSetup and to script.Sheet, so the scripted handler attaches to the
// sheet that Run opens.
constexpr const char* kCaption = "Program Setup";

// Capture controls that only record calls. GetStandards reports `current` as the active bit
// together with four names, and returns `open`, so a test can make the page act as if no device
// were open.
struct FakeCapture : ICaptureControls {
    long current = 0x10;  // PAL_B
    bool open = true;
    std::vector<long> applied;
    std::vector<std::array<int, 3>> levels;  // value, level, channel
    // Appends every call, so the order and number of level changes stay visible.
    void SetLevel(PictureValue value, int level, int channel) override { levels.push_back({value, level, channel}); }
    bool GetStandards(long& bit, std::vector<std::string>& names) override {
        bit = current;
        names = {"None", "NTSC_M", "PAL_B", "PAL_D"};
        return open;
    }
    // Records every bit the page applies, in order, which lets a test tell an applied choice from
    // a cancelled one.
    void ApplyStandard(long bit) override { applied.push_back(bit); }
};

// Starts an eight-camera core and drives the camera page through a scripted modal sheet that uses
// FakeCapture.
class CameraPage : public kova_test::SetupCoreTest {
protected:
    void SetUp() override {
        SetupCoreTest::SetUp();
        StartCore(8);
    }
    // The handler has to be queued before DoModal, because DoModal runs the modal loop that
    // consumes it. `act` must end the sheet with OK or Cancel, or DoModal never returns.
    void Run(const std::function<void(CCameraSetupPage&, plat::PropertySheet&)>& act) {
        CVISKSetup sheet(kCaption, nullptr, core.get(), &capture);
        script.Sheet(kCaption, [&](plat::PropertySheet& s) {
            // Page index 1 is the camera page of this sheet.
            EXPECT_TRUE(s.SetActivePage(1));
            act(sheet.CameraPage(), s);
        });
        sheet.DoModal();
        // Every queued dialog and message box must have been consumed, so an expected prompt that
        // never appeared fails the test.
        EXPECT_EQ(script.pending(), 0u);
    }

    FakeCapture capture;
    plat::ModalScript script;
};

TEST_F(CameraPage, ChannelSwitchesFor8And16Cameras) {
    for (int channels : {8, 16}) {
        SCOPED_TRACE(channels);
        // The channel count is set before the core is remade, so each pass runs against a core
        // built for 8 or for 16 channels.
        kova_test::SetChannelCount(channels);
        core = MakeCore();
        CDvrSystem& system = core->GetDvrSystem();
        // Every channel is switched off and then only channel 2 is switched on, so rows 1 and 2
        // show that the page reads each channel on its own.
        for (int ch = 0; ch < CChannelBank::kCameras; ++ch) system.EnableChannel(ch, 0);
        system.EnableChannel(2, 1);
        Run([&](CCameraSetupPage& p, plat::PropertySheet& s) {
            // The list holds the capture channels plus two more rows, and the last of those shows
            // camera 17.
            ASSERT_EQ(p.GetItemCount(IDC_CAMERA_LIST), channels + 2);
            EXPECT_TRUE(plat::IsItemChecked(p, IDC_CAMERA_LIST, 2));
            EXPECT_FALSE(plat::IsItemChecked(p, IDC_CAMERA_LIST, 1));
            EXPECT_EQ(p.GetItemText(IDC_CAMERA_LIST, channels + 1), system.GetCamera(17)->GetName());
            // Tick All followed by unticking row 2 means OK should enable every listed channel
            // except channel 2.
            p.ClickDlgButton(IDC_CAM_TICK_ALL);
            plat::SetItemChecked(p, IDC_CAMERA_LIST, 2, false);
            s.PressButton(plat::IDOK);
        });
        for (int ch = 0; ch < CChannelBank::kCameras; ++ch) {
            // Capture channels at or above the configured count are not listed, so they keep the 0
            // set above. For example, with 8 channels, channels 8 up to kCaptureCameras - 1 stay
            // off.
            const bool listed = ch < channels || ch >= CChannelBank::kCaptureCameras;
            EXPECT_EQ(system.GetCamera(ch)->IsEnabled(), listed && ch != 2 ? 1 : 0) << "channel " << ch;
        }
    }
}

TEST_F(CameraPage, PreviewFollowsTheClickedLine) {
    Run([&](CCameraSetupPage& p, plat::PropertySheet& s) {
        kova_test::ExpectPreviewFollowsClickedLines(*core, p);
        s.PressButton(plat::IDCANCEL);
    });
}

TEST_F(CameraPage, CyclingAndDwell) {
    CLiveDisplay& display = core->GetDvrSystem().GetLiveDisplay();
    // Cycling and an interval of 9 are set beforehand, so the page's first display can be checked
    // against them.
    display.SetAutoCycle(1);
    display.SetAutoCycleInterval(9);
    Run([&](CCameraSetupPage& p, plat::PropertySheet& s) {
        EXPECT_EQ(p.IsDlgButtonChecked(IDC_CAM_CYCLE_ON), 1);
        EXPECT_EQ(p.GetDlgItemText(IDC_CAM_DWELL), "9");
        p.SetDlgItemText(IDC_CAM_DWELL, "61");
        // The refusal box for a dwell above 60 is queued and answered with OK before OK is
        // pressed.
        script.MessageBox(0, plat::IDOK);
        s.PressButton(plat::IDOK);
        EXPECT_FALSE(s.IsEnded()) << "a dwell above 60 keeps the page";
        p.SetDlgItemText(IDC_CAM_DWELL, "1");
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(display.GetAutoCycle(), 1);
    EXPECT_EQ(display.GetAutoCycleInterval(), 1) << "a typed 1 is taken, though the arrows stop at 2";
    Run([&](CCameraSetupPage& p, plat::PropertySheet& s) {
        // Switching cycling off disables the dwell field. After OK the interval reads 5, not the 1
        // stored just before.
        p.ClickDlgButton(IDC_CAM_CYCLE_OFF);
        EXPECT_FALSE(p.IsDlgItemEnabled(IDC_CAM_DWELL));
        s.PressButton(plat::IDOK);
    });
    EXPECT_EQ(display.GetAutoCycle(), 0);
    EXPECT_EQ(display.GetAutoCycleInterval(), 5);
}

TEST_F(CameraPage, VideoStandardIsAppliedAtOnceAndKeptOnCancel) {
    Run([&](CCameraSetupPage& p, plat::PropertySheet& s) {
        script.Dialog(IDD_STRING_CHOICE, [](plat::Dialog& d) {
            EXPECT_EQ(d.GetItemCount(IDC_CHOICE_LIST), 4);
            EXPECT_EQ(d.GetItemText(IDC_CHOICE_LIST, d.GetCurSel(IDC_CHOICE_LIST)), "PAL_B") << "the current standard";
            // Row 1 is expected to apply bit 0x1, while the current bit 0x10 shows as the
            // preselected "PAL_B".
            d.ChooseItem(IDC_CHOICE_LIST, 1);
            d.ClickDlgButton(plat::IDOK);
        });
        p.ClickDlgButton(IDC_CAM_STANDARD);
        EXPECT_EQ(capture.applied, std::vector<long>{0x1});
        // The choice is applied to the device and written to the profile while the sheet is still
        // open.
        EXPECT_EQ(core->GetProfile().GetInt("", "Signal", -1), 1);
        // Cancelling the choice dialog must leave both `applied` and the profile untouched.
        script.Dialog(IDD_STRING_CHOICE, plat::IDCANCEL);
        p.ClickDlgButton(IDC_CAM_STANDARD);
        script.Dialog(IDD_STRING_CHOICE, [](plat::Dialog& d) {
            d.ChooseItem(IDC_CHOICE_LIST, 0);
            d.ClickDlgButton(plat::IDOK);
        });
        p.ClickDlgButton(IDC_CAM_STANDARD);
        s.PressButton(plat::IDCANCEL);
    });
    EXPECT_EQ(capture.applied, (std::vector<long>{0x1, 0x0})) << "a cancelled choice applies nothing";
    EXPECT_EQ(core->GetProfile().GetInt("", "Signal", -1), 0) << "\"None\" stores 0, and the sheet's Cancel keeps it";

    // Nothing is queued here, so clicking the standard button must open no choice dialog at all.
    capture.open = false;
    Run([&](CCameraSetupPage& p, plat::PropertySheet& s) {
        p.ClickDlgButton(IDC_CAM_STANDARD);  // no device open: no list to choose from
        s.PressButton(plat::IDCANCEL);
    });
}

}  // namespace
