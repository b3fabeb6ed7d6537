// The drawing channel set: the mouse table of the video area (hover, selection, zoom, swaps,
// BMP snapshots), the channel popup menu and its commands, the blob, and frames drawn as they
// are delivered and as the title channel takes its turn.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "platform/draw/back_buffer.h"
#include "platform/ui/modal_script.h"
#include "lib/pictures/bmp_file.h"
#include "lib/snapshot/channel_snapshot.h"
#include "server/display/dvr_system.h"
#include "server/display/dvr_system_host.h"
#include "lib/skin/password_dlg.h"
#include "temp_dir.h"
#include "tests/channels/jpeg_file_maker.h"
#include "tests/display/display_fixture.h"
#include "ui_support.h"

using display_test::EnableAndShow;
using display_test::PixelAt;
using display_test::Uniform;
using kova_test::TempDir;

namespace {

// The main window's side, recording what the channel set asked for.
class FakeHost : public IDvrSystemHost {
public:
    // No owner window is offered, so dialogs and menus that the channel set raises get no parent;
    // the ModalScript and ModalHook set up by each test answer them instead.
    plat::Wnd* GetOwnerWindow() override { return nullptr; }
    // Logs the request and returns the one password that AProtectedMenuNeedsThePassword types; the
    // rejected "s3cret" and "S3cret!" show that the entry must match it exactly, letter case and
    // length included.
    std::string GetAdminPassword() override {
        calls.push_back("password");
        return "S3cret";
    }
    // Logs the channel and the name it had before the dialog, so
    // MenuCommandsActOnTheCellTheMenuWasOpenedOn expects "rename 4 CH5". With newName unset it
    // reports a cancel and leaves name and colour as they were.
    bool RunRenameDialog(int channel, std::string& name, plat::COLORREF& colour) override {
        calls.push_back("rename " + std::to_string(channel) + " " + name);
        if (!newName) return false;
        name = *newName;
        colour = newColour;
        return true;
    }
    // Answers with setupOk, which starts false, so the first setup in
    // CameraSetupGivesAMotionRecorderAWholePictureAlarmRegion counts as cancelled.
    bool RunCameraSetupSheet(int channel, const std::string& caption) override {
        calls.push_back("setup " + std::to_string(channel) + " " + caption);
        return setupOk;
    }
    // Always cancelled: the tests only check that the picture command reached the host.
    bool RunPictureDialog(int channel) override {
        calls.push_back("picture " + std::to_string(channel));
        return false;
    }

    // Every host call in order, compared whole by the tests. An empty log after the popup tests
    // shows that opening a menu and answering it with command 0 asks the host nothing.
    std::vector<std::string> calls;
    std::optional<std::string> newName;
    plat::COLORREF newColour = 0;
    bool setupOk = false;
};

class DvrSystemTest : public ::testing::Test {
protected:
    // The menu texts and captions that the tests compare, such as "LOGO" and "CH3", are the
    // English ones.
    static void SetUpTestSuite() { kova_test::UseEnglishLibrary(); }

    // Only channels 0 to 15 are cameras under the channel count of 16; 16 is the title channel.
    // Mode 3 is the nine-cell 3x3 layout, and most cell numbers in these tests refer to it.
    void SetUp() override {
        system_.SetHost(&host_);
        system_.SetDisplayOrigin(12, 11);
        EnableAndShow(system_, 0, 17);
        display().AssignChannels(0);
        ASSERT_EQ(display().GetMode(), 3);
    }

    CLiveDisplay& display() { return system_.GetLiveDisplay(); }

    // A main-window point inside cell `cell` of the current mode.
    static std::pair<int, int> PointIn(int mode, int cell) {
        // Example: mode 3, cell 4 is {212,160,428,320}; its centre (320,240) plus the origin
        // (12,11) gives the main-window point (332,251).
        const plat::Rect r = CLiveDisplay::CellRect(mode, cell);
        return {12 + (r.left + r.right) / 2, 11 + (r.top + r.bottom) / 2};
    }
    // The mode is read on each call, so after a zoom the same cell number maps to the new layout.
    void Mouse(int event, int cell) {
        auto [x, y] = PointIn(display().GetMode(), cell);
        system_.OnMouseEvent(event, x, y);
    }
    // Moves to `cell` and clicks there with the button of `down` and `up`.
    void Click(int down, int up, int cell) {
        // The move comes first, as it would with a real pointer, so the hover cell is already the
        // clicked cell when the buttons arrive.
        Mouse(CDvrSystem::kMouseMove, cell);
        Mouse(down, cell);
        Mouse(up, cell);
    }
    // The popup menu shown by a right click on `cell`, answered with `command`.
    plat::ModalRequest RightClick(int cell, int command = 0) {
        // Menu 162 is queued with `command` as its answer. Command 0 only closes the menu, which
        // RightClick(cell) uses to open it without acting.
        plat::ModalScript script;
        script.Menu(162, command);
        Click(CDvrSystem::kRightButtonDown, CDvrSystem::kRightButtonUp, cell);
        // Zero pending means the queued menu was actually shown. When nothing was shown, an empty
        // request is returned so callers can still read fields.
        EXPECT_EQ(script.pending(), 0u);
        return script.shown().empty() ? plat::ModalRequest{} : script.shown().front();
    }

    // Declared first, so the channel count of 16 is in place before system_ is built and is put
    // back only after system_ is destroyed.
    display_test::ChannelCount channels_{16};
    plat::BackBuffer buffer_;
    CDvrSystem system_{nullptr, buffer_};
    FakeHost host_;
    TempDir dir_;
};

TEST_F(DvrSystemTest, HoverFollowsTheMouseAndButtonsSelect) {
    Mouse(CDvrSystem::kMouseMove, 4);
    EXPECT_EQ(display().GetHoverCell(), 4);
    // 700 minus the origin 12 is 688, past the 640-pixel video area, so no cell is under the
    // pointer.
    system_.OnMouseEvent(CDvrSystem::kMouseMove, 700, 300);
    EXPECT_EQ(display().GetHoverCell(), -1);
    Mouse(CDvrSystem::kMouseMove, 6);
    Mouse(CDvrSystem::kLeftButtonDown, 6);
    EXPECT_EQ(display().GetSelectedCell(), 6);
    Mouse(CDvrSystem::kMiddleButtonDown, 2);
    EXPECT_EQ(display().GetSelectedCell(), 2);
    // Right button down and double click do nothing; a click outside the cells selects none.
    Mouse(CDvrSystem::kRightButtonDown, 7);
    // A right button down followed by a double click on cell 7 must leave the selection on cell 2.
    Mouse(CDvrSystem::kRightDoubleClick, 7);
    // (5,5) lies above and to the left of the origin (12,11), so it is outside every cell.
    system_.OnMouseEvent(CDvrSystem::kLeftButtonDown, 5, 5);
    EXPECT_EQ(display().GetSelectedCell(), 2);
}

TEST_F(DvrSystemTest, LeftClickZoomsIntoTheCellAndBack) {
    display().SetUserMode(3);
    Click(CDvrSystem::kLeftButtonDown, CDvrSystem::kLeftButtonUp, 2);
    // Mode 7 is the one-cell layout; its only cell takes the clicked cell's channel.
    EXPECT_EQ(display().GetMode(), 7);
    EXPECT_EQ(display().GetZoom(), 1);
    EXPECT_EQ(display().GetCellChannel(0), 2);
    Click(CDvrSystem::kLeftButtonDown, CDvrSystem::kLeftButtonUp, 0);
    EXPECT_EQ(display().GetMode(), 3);
    EXPECT_EQ(display().GetZoom(), 0);

    // A cell whose camera is disabled does not zoom.
    system_.EnableChannel(5, 0);
    // Channel 5 keeps its cell but is no longer enabled, and that alone stops the zoom.
    Click(CDvrSystem::kLeftButtonDown, CDvrSystem::kLeftButtonUp, 5);
    EXPECT_EQ(display().GetMode(), 3);
}

TEST_F(DvrSystemTest, MiddleDragSwapsTwoCellsChannels) {
    ASSERT_EQ(system_.GetCamera(display().GetCellChannel(1))->GetName(), "CH2");
    ASSERT_EQ(system_.GetCamera(display().GetCellChannel(4))->GetName(), "CH5");
    Mouse(CDvrSystem::kMouseMove, 1);
    // A middle button released on another cell swaps the two cells. Released on the same cell, it
    // takes a snapshot instead (see SnapshotTest).
    Mouse(CDvrSystem::kMiddleButtonDown, 1);
    Mouse(CDvrSystem::kMouseMove, 4);
    Mouse(CDvrSystem::kMiddleButtonUp, 4);
    EXPECT_EQ(display().GetCellChannel(1), 4);
    EXPECT_EQ(display().GetCellChannel(4), 1);

    // Nothing to swap with an empty cell.
    display().AssignCell(6, -1);
    // Cell 6 is empty (-1), and dragging from it changes neither cell.
    Mouse(CDvrSystem::kMouseMove, 6);
    Mouse(CDvrSystem::kMiddleButtonDown, 6);
    Mouse(CDvrSystem::kMouseMove, 0);
    Mouse(CDvrSystem::kMiddleButtonUp, 0);
    EXPECT_EQ(display().GetCellChannel(0), 0);
    EXPECT_EQ(display().GetCellChannel(6), -1);
}

class SnapshotTest : public DvrSystemTest {
protected:
    void SetUp() override {
        DvrSystemTest::SetUp();
        // A fixed wall clock makes the proposed file name and the caption predictable. Camera 2 is
        // named CH3 and holds a uniform colour.
        const int64_t t = plat::MakeLocalTime(2004, 9, 6, 9, 5, 3);
        plat::SetClockForTest([t] { return plat::WallTime{t, 0}; });
        system_.GetCamera(2)->StoreFrame(Uniform(200, 100, 50).data());
    }
    // Clears the clock hook so later tests read the real time.
    void TearDown() override { plat::SetClockForTest({}); }
};

TEST_F(SnapshotTest, MiddleClickSavesTheChannelAsA640x480Bmp) {
    const std::string path = dir_.file("shot.bmp");
    plat::ModalScript script;
    script.File(path);
    Click(CDvrSystem::kMiddleButtonDown, CDvrSystem::kMiddleButtonUp, 2);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, plat::ModalKind::FileDialog);
    EXPECT_EQ(script.shown()[0].text, "2004-09-06 09-05-03(CH3).bmp");

    const std::string bmp = kova_test::ReadWholeFile(path);
    // 54 header bytes plus 640 x 480 pixels x 3 bytes, which is 921600, gives 921654.
    ASSERT_EQ(bmp.size(), 921654u);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bmp.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, bmp.data() + at, 2);
        return v;
    };
    // The 14-byte file header holds size and pixel offset. The 40-byte info header follows: width,
    // a positive height (rows stored bottom-up), one plane, 24 bits per pixel and compression 0.
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), 921654u);
    EXPECT_EQ(u32(6), 0u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 640u);
    EXPECT_EQ(u32(22), 480u);
    EXPECT_EQ(u16(26), 1u);
    EXPECT_EQ(u16(28), 24u);
    EXPECT_EQ(u32(30), 0u);
    // Bottom-up blue-green-red: the middle is the camera's colour; the first picture row
    // (last in the file) holds the text on white.
    auto pixel = [&](int x, int y) {
        // Rows are 640 x 3 = 1920 bytes, already a multiple of 4, so there is no padding. Picture
        // row y is file row 479 - y; for example (0,0) starts at 54 + 479 x 1920 = 919734.
        const size_t at = 54 + static_cast<size_t>(479 - y) * 1920 + static_cast<size_t>(x) * 3;
        return plat::Rgb(static_cast<uint8_t>(bmp[at + 2]), static_cast<uint8_t>(bmp[at + 1]), static_cast<uint8_t>(bmp[at]));
    };
    EXPECT_EQ(pixel(320, 240), plat::Rgb(200, 100, 50));
    EXPECT_EQ(pixel(0, 0), plat::Rgb(255, 255, 255));
    bool dark = false;
    for (int x = 0; x < 200 && !dark; ++x)
        for (int y = 0; y < 14 && !dark; ++y) dark = pixel(x, y) == plat::Rgb(0, 0, 0);
    EXPECT_TRUE(dark) << "no text drawn";
}

TEST_F(SnapshotTest, ThePictureIsTheClicksAndTheDialogStartsInTheDataFolder) {
    // The operator takes seconds to choose the file while the camera goes on: the file holds
    // the picture and the time of the click, as its proposed name does.
    struct SlowOperator : plat::ModalHook {
        CCamera& camera;
        std::string path;
        plat::ModalRequest seen;
        // Taken from the default member initializer, which runs before the constructor body
        // installs this hook, so the destructor restores the hook that was active before.
        plat::ModalHook* previous = plat::GetModalHook();
        SlowOperator(CCamera& c, std::string p) : camera(c), path(std::move(p)) { plat::SetModalHook(this); }
        ~SlowOperator() override { plat::SetModalHook(previous); }
        std::optional<plat::ModalReply> Answer(plat::ModalRequest& request) override {
            seen = request;
            // Runs while the dialog is open: a new frame and a clock 37 s later. Neither may reach
            // the saved file.
            camera.StoreFrame(Uniform(10, 250, 10).data());
            const int64_t later = plat::MakeLocalTime(2004, 9, 6, 9, 5, 40);
            plat::SetClockForTest([later] { return plat::WallTime{later, 0}; });
            plat::ModalReply reply;
            reply.result = plat::IDOK;
            reply.path = path;
            return reply;
        }
    };
    const std::string path = dir_.file("shot.bmp");
    {
        SlowOperator hand(*system_.GetCamera(2), path);
        Click(CDvrSystem::kMiddleButtonDown, CDvrSystem::kMiddleButtonUp, 2);
        EXPECT_EQ(hand.seen.text, "2004-09-06 09-05-03(CH3).bmp");
        EXPECT_EQ(hand.seen.folder, plat::DataFolder());
    }
    // Exactly the click's picture with the click's second in its caption.
    const std::string expected =
        MakeBmpFile24(kSnapshotWidth, kSnapshotHeight,
                      RenderChannelSnapshot(Uniform(200, 100, 50).data(), "2004/09/06 09:05:03(CH3)").data());
    // The caption uses slashes and colons, while the proposed file name uses dashes. The whole
    // file must equal a BMP built from the click's frame and second.
    EXPECT_TRUE(kova_test::ReadWholeFile(path) == expected) << "a later picture or second was saved";
}

TEST_F(SnapshotTest, ACancelledDialogWritesNothingAndNamesBecomeFileNames) {
    system_.GetCamera(2)->SetName("Yard/Gate");
    plat::ModalScript script;
    // An empty path answers the dialog as cancelled.
    script.File("");
    Click(CDvrSystem::kMiddleButtonDown, CDvrSystem::kMiddleButtonUp, 2);
    ASSERT_EQ(script.shown().size(), 1u);
    // The slash in the camera name becomes an underscore in the proposed file name.
    EXPECT_EQ(script.shown()[0].text, "2004-09-06 09-05-03(Yard_Gate).bmp");

    // A file that cannot be written is not reported.
    script.File(dir_.file("missing/shot.bmp"));
    // The two shown requests counted at 510 are this dialog and the one at 499, so the failed
    // write raised no message.
    EXPECT_FALSE(system_.SaveChannelSnapshot(2));
    // An empty cell offers no snapshot.
    display().AssignCell(3, -1);
    // The click on the empty cell 3 shows nothing, so the count stays at 2.
    Click(CDvrSystem::kMiddleButtonDown, CDvrSystem::kMiddleButtonUp, 3);
    EXPECT_EQ(script.shown().size(), 2u);
}

TEST_F(DvrSystemTest, PopupMenuGraysItemsByTheCellsChannel) {
    auto grayed = [](const plat::ModalRequest& r) {
        std::vector<int> ids;
        for (const plat::MenuItemView& item : r.menuItems)
            if (item.grayed) ids.push_back(item.id);
        return ids;
    };
    // Channel items have ids from 1097 up, one per channel, and the id minus 1097 is the channel.
    auto appended = [](const plat::ModalRequest& r) {
        std::vector<int> ids;
        for (const plat::MenuItemView& item : r.menuItems)
            if (item.id >= 1097) ids.push_back(item.id - 1097);
        return ids;
    };
    system_.EnableChannel(9, 0);
    // Items 1094 and 1095 (setup and picture) are grayed here, while 1093 (rename) and 1096 stay
    // available.
    display().AssignCell(5, 16);  // the title channel
    display().AssignCell(6, -1);
    display().AssignCell(7, 9);  // a disabled camera

    const plat::ModalRequest camera = RightClick(2);
    EXPECT_EQ(camera.kind, plat::ModalKind::Menu);
    EXPECT_EQ(camera.id, 162u);
    EXPECT_TRUE(grayed(camera).empty());
    // Every enabled channel up to the title channel, except the cell's own.
    EXPECT_EQ(appended(camera), (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16}));
    // Disabled channel 9 and the cell's own channel 2 are left out. Title channel 16 comes last,
    // labelled "LOGO", and the list starts with the rename item 1093.
    ASSERT_FALSE(camera.menuItems.empty());
    EXPECT_EQ(camera.menuItems[0].id, 1093);
    EXPECT_EQ(camera.menuItems.back().text, "LOGO");

    EXPECT_EQ(grayed(RightClick(5)), (std::vector<int>{1094, 1095}));
    // An empty cell and a cell showing a disabled camera both gray all four commands.
    EXPECT_EQ(grayed(RightClick(6)), (std::vector<int>{1093, 1094, 1095, 1096}));
    EXPECT_EQ(grayed(RightClick(7)), (std::vector<int>{1093, 1094, 1095, 1096}));
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(DvrSystemTest, AProtectedMenuNeedsThePassword) {
    system_.SetMenuProtected(1);
    auto enter = [](const char* text) {
        return [text](plat::Dialog& d) {
            auto* entry = qobject_cast<QLineEdit*>(d.GetDlgItem(CPasswordDlg::kEditId));
            ASSERT_NE(entry, nullptr);
            QTest::keyClicks(entry, text);
            QTest::keyClick(entry, Qt::Key_Return);
        };
    };
    struct Case {
        const char* name;
        std::function<void(plat::Dialog&)> answer;
        bool menu;
    };
    // Only the last case expects a menu after the password dialog. An entry that differs in case,
    // or has an extra character, counts the same as a cancel.
    const Case cases[] = {
        {"wrong entry", enter("s3cret"), false},
        {"longer entry", enter("S3cret!"), false},
        {"cancelled", [](plat::Dialog& d) { d.EndDialog(plat::IDCANCEL); }, false},
        {"right entry", enter("S3cret"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ModalScript script;
        script.Dialog(CPasswordDlg::kTemplateId, c.answer);
        // The menu is queued only when a correct entry should open it, so a pending count of 0
        // also shows that no menu was wanted or left unanswered.
        if (c.menu) script.Menu(162, 0);
        Click(CDvrSystem::kRightButtonDown, CDvrSystem::kRightButtonUp, 2);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(script.shown().size(), c.menu ? 2u : 1u);
    }
    // Nothing to check the entry against without the main window: no prompt, no menu.
    system_.SetHost(nullptr);
    plat::ModalScript script;
    Click(CDvrSystem::kRightButtonDown, CDvrSystem::kRightButtonUp, 2);
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(DvrSystemTest, MenuCommandsActOnTheCellTheMenuWasOpenedOn) {
    // A channel item puts that channel in the clicked cell and marks it shown.
    RightClick(3, 1097 + 12);
    EXPECT_EQ(display().GetCellChannel(3), 12);
    EXPECT_EQ(system_.GetCamera(12)->IsShown(), 1);

    RightClick(3);
    Mouse(CDvrSystem::kMouseMove, 7);
    // The pointer now hovers cell 7, yet 1096 empties cell 3, the cell the menu was opened on.
    // Camera 12 loses its shown mark.
    system_.OnChannelMenuCommand(1096);
    EXPECT_EQ(display().GetCellChannel(3), -1);
    EXPECT_EQ(system_.GetCamera(12)->IsShown(), 0);
    EXPECT_EQ(display().GetCellChannel(7), 7);

    host_.newName = "Door";
    host_.newColour = plat::Rgb(1, 2, 3);
    RightClick(4, 1093);
    EXPECT_EQ(system_.GetCamera(4)->GetName(), "Door");
    EXPECT_EQ(system_.GetCamera(4)->GetColor(), plat::Rgb(1, 2, 3));
    RightClick(4, 1095);
    // The log holds only these two calls: the menu is not protected here, so no password was
    // asked.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"rename 4 CH5", "picture 4"}));
}

TEST_F(DvrSystemTest, CameraSetupGivesAMotionRecorderAWholePictureAlarmRegion) {
    // Motion recording (enabled, not continuous) is what makes setup add an alarm region.
    CCamera* camera = system_.GetCamera(1);
    RecorderSettings s = camera->GetRecorder().GetSettings();
    s.enabled = 1;
    s.continuous = 0;
    ASSERT_TRUE(camera->GetRecorder().SetSettings(s));

    RightClick(1, 1094);  // cancelled: nothing added
    EXPECT_TRUE(camera->GetAlarmMotion().Regions().empty());
    host_.setupOk = true;
    RightClick(1, 1094);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"setup 1 CH2", "setup 1 CH2"}));
    const CMotionRuleSet& motion = camera->GetAlarmMotion();
    ASSERT_EQ(motion.Regions().size(), 1u);
    // 400 cells is the region that covers the whole picture.
    EXPECT_EQ(motion.Regions()[0]->cells.size(), 400u);
    EXPECT_EQ(motion.Regions()[0]->duration, 0);
    EXPECT_EQ(motion.Regions()[0]->sensitivity, 20);
    ASSERT_EQ(motion.Rules().size(), 1u);
    EXPECT_EQ(motion.Rules()[0]->type, MotionRule::kOr);
    // With region and rule in place, nothing more is added.
    RightClick(1, 1094);
    // The third setup finds region and rule already there and adds nothing.
    EXPECT_EQ(motion.Regions().size(), 1u);
}

TEST_F(DvrSystemTest, BlobIsTheDisplayThenTheCamerasAndADamagedOneChangesNothing) {
    display().SetAutoCycle(1);
    std::vector<uint8_t> blob(1 << 20);
    const int bytes = system_.Save(blob.data(), blob.size());
    // The first 24 bytes are the live display's six values (see
    // BlobHoldsSixValuesAndClampsValuesOutOfRange); the rest must equal SaveCameras byte for byte.
    ASSERT_GT(bytes, 24);
    std::vector<uint8_t> cameras(1 << 20);
    EXPECT_EQ(system_.SaveCameras(cameras.data(), cameras.size()), bytes - 24);
    EXPECT_EQ(std::memcmp(blob.data() + 24, cameras.data(), static_cast<size_t>(bytes - 24)), 0);

    display().SetAutoCycle(0);
    system_.GetCamera(0)->SetName("Changed");
    // One byte short: Load returns 0 and neither the auto-cycle flag nor the camera name is
    // changed.
    EXPECT_EQ(system_.Load(blob.data(), static_cast<size_t>(bytes) - 1), 0);
    EXPECT_EQ(display().GetAutoCycle(), 0);
    EXPECT_EQ(system_.GetCamera(0)->GetName(), "Changed");
    EXPECT_EQ(system_.Load(blob.data(), static_cast<size_t>(bytes)), bytes);
    EXPECT_EQ(display().GetAutoCycle(), 1);
    EXPECT_EQ(system_.GetCamera(0)->GetName(), "CH1");
}

TEST_F(DvrSystemTest, FramesAreDrawnAsTheyArriveAndTheTitleOnItsTurn) {
    system_.DeliverCameraFrame(0, Uniform(10, 20, 30).data());
    // Buffer coordinates are those of the video area, without the origin. (100,80) lies in cell 0,
    // {0,0,212,160} in mode 3.
    EXPECT_EQ(PixelAt(buffer_, 100, 80), plat::Rgb(10, 20, 30));
    // Channel 16 is the title channel and no cell shows it yet, so cell 0 keeps channel 0's
    // colour.
    system_.DeliverCameraFrame(16, Uniform(99, 99, 99).data());
    EXPECT_EQ(PixelAt(buffer_, 100, 80), plat::Rgb(10, 20, 30));

    const std::string title = dir_.file("title.jpg");
    ASSERT_TRUE(kova_test::WriteUniformJpeg(title, 320, 240, 3, 0, 0, 250));
    ASSERT_TRUE(system_.LoadTitlePicture(title));
    display().AssignCell(8, 16);
    // Eighteen refresh slots give the title channel its turn. (520,400) lies in cell 8,
    // {428,320,640,480}; the bounds allow for the colour error of a JPEG picture.
    for (int tick = 0; tick < 18; ++tick) system_.RefreshNextSlot(tick);
    const plat::COLORREF shown = PixelAt(buffer_, 520, 400);
    EXPECT_LE(plat::GetRValue(shown), 3);
    EXPECT_GE(plat::GetBValue(shown), 247);
}

}  // namespace
