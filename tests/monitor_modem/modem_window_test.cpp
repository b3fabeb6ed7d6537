// The monitoring client's window over the telephone line program at 38,400 bit/s, against the
// server's own modem link: the connect button dials the site saved in the profile, the
// camera's pictures come into the live display, and the channel menu's Rename reads the
// camera's settings over the call and sends the new name back.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dial_in_site.h"
#include "line_timings.h"
#include "monitor/modem_frame_show.h"
#include "monitor/modem/modem_site_link.h"
#include "monitor/site_settings.h"
#include "near_colour.h"
#include "phone_line_process.h"
#include "platform/draw/back_buffer.h"
#include "platform/profile/profile.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/modal_script.h"
#include "recorded_frames.h"
#include "remote_window_fixture.h"
#include "resources/ids/kova_server.h"
#include "resources/ids/zelt_remote.h"
#include "served_site.h"
#include "temp_dir.h"

using kova_test::NearColour;
using kova_test::ProcessEventsUntil;

namespace {

constexpr plat::COLORREF kLeft = plat::Rgb(40, 40, 200);
constexpr plat::COLORREF kRight = plat::Rgb(60, 180, 30);

// The site's camera picture: its left half one colour, its right half another (bottom-up
// blue-green-red, 320 x 240).
std::vector<uint8_t> TwoColourFrame() {
    std::vector<uint8_t> frame(CCamera::kFrameBytes);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const plat::COLORREF c = x < 160 ? kLeft : kRight;
            uint8_t* p = frame.data() + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 3;
            p[0] = static_cast<uint8_t>(plat::GetBValue(c));
            p[1] = static_cast<uint8_t>(plat::GetGValue(c));
            p[2] = static_cast<uint8_t>(plat::GetRValue(c));
        }
    return frame;
}

// Saves a grab of the window as <$ZELTREMOTE_SCREENSHOT_DIR>/<name>.png when that is set.
void SaveShot(QWidget* widget, const std::string& name) {
    const char* dir = std::getenv("ZELTREMOTE_SCREENSHOT_DIR");
    if (dir && *dir) widget->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

class ModemWindowTest : public RemoteWindowTest {
protected:
    void SetUp() override {
        RemoteWindowTest::SetUp();
        ASSERT_TRUE(line.ok());
        ASSERT_TRUE(site.opened);
        const std::vector<uint8_t> frame = TwoColourFrame();
        site.bank.DeliverCameraFrame(0, frame.data());
        ASSERT_TRUE(site.bank.GetCamera(0)->SetAlarmInterval(9));
    }
    // The site the client starts with: by modem on "Line B".
    static void SaveSite(const std::string& password, const std::string& number) {
        plat::Profile profile(SiteSettings::kProfileKey);
        ASSERT_TRUE(kova_test::DialInSite("admin", password, number).Save(profile));
    }
    static std::vector<std::string> LineArguments(const std::string& trace) {
        std::vector<std::string> args = kova_test::QuickLineArguments();
        args.insert(args.end(), {"--trace", trace, "--decode"});
        return args;
    }
    // The drawn pixel at (x, y) of the video area.
    plat::COLORREF Drawn(int x, int y) {
        plat::BackBuffer& buffer = Window()->GetBackBuffer();
        std::lock_guard<std::mutex> hold(buffer.lock());
        return buffer.surface().PixelAt(x, y);
    }

    kova_test::TempDir dir;
    std::string tracePath = dir.file("line.trace");
    kova_test::PhoneLineProcess line{PHONE_LINE_PROGRAM, LineArguments(tracePath)};
    kova_test::ServedSite site;
};

TEST_F(ModemWindowTest, DialsTheSiteShowsItsCameraAndRenamesIt) {
    SaveSite("set", "100");
    ASSERT_TRUE(Start());
    CDvrSystem& system = Window()->GetCore()->GetDvrSystem();
    CCamera* camera = system.GetCamera(0);
    ASSERT_NE(camera->GetAlarmInterval(), 9);
    plat::ModalScript script;
    script.Dialog(zeltremote::IDD_CONNECT_WAIT, WaitIn());
    Click(135);
    ASSERT_EQ(script.pending(), 0u);
    ASSERT_TRUE(Window()->GetModemLink()->IsConnected());

    // The picture arrives at the line's pace and is drawn into cell 0 of the sixteen.
    ASSERT_TRUE(ProcessEventsUntil([&] { return camera->IsEnabled() && camera->GetName() == "GATE"; },
                                   std::chrono::seconds(120)));
    const plat::Rect cell = CLiveDisplay::CellRect(0, 0);
    const int midY = (cell.top + cell.bottom) / 2;
    const int quarter = cell.Width() / 4;
    EXPECT_TRUE(NearColour(Drawn(cell.left + quarter, midY), kLeft)) << std::hex << Drawn(cell.left + quarter, midY);
    EXPECT_TRUE(NearColour(Drawn(cell.right - quarter, midY), kRight)) << std::hex << Drawn(cell.right - quarter, midY);
    EXPECT_FALSE(system.GetCamera(1)->IsEnabled()) << "the site's second camera is off";
    QCoreApplication::processEvents();
    SaveShot(Window()->widget(), "zeltremote-modem-connected");

    // Rename from the channel menu: the camera's settings come over the call first.
    const int x = CRemoteMainWnd::kVideoX + (cell.left + cell.right) / 2;
    const int y = CRemoteMainWnd::kVideoY + midY;
    script.Menu(IDR_CHANNEL_MENU, ID_CHANNEL_RENAME);
    script.Dialog(zeltremote::IDD_SETTINGS_WAIT, [](plat::Dialog& d) {
        ProcessEventsUntil([&] { return d.IsEnded(); }, std::chrono::seconds(120));
    });
    script.Dialog(IDD_RENAME, [&](plat::Dialog& d) {
        EXPECT_EQ(camera->GetAlarmInterval(), 9) << "the site's settings were read";
        EXPECT_EQ(d.GetDlgItemText(IDC_RENAME_OLD), "GATE");
        QTest::keyClick(d.GetDlgItem(IDC_RENAME_NEW), Qt::Key_A, Qt::ControlModifier);
        d.TypeDlgItemText(IDC_RENAME_NEW, "Front door");
        d.ClickDlgButton(plat::IDOK);
    });
    RightClick(x, y);
    ASSERT_EQ(script.pending(), 0u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return site.bank.GetCamera(0)->GetName() == "Front door"; },
                                   std::chrono::seconds(120)));
    EXPECT_TRUE(ProcessEventsUntil([&] { return camera->GetName() == "Front door"; }, std::chrono::seconds(120)))
        << "the next picture brings the new name";

    // Disconnect hangs up and switches the cameras off; the site sees the call end.
    Click(133);
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(system.GetCamera(i)->IsEnabled()) << i;
    EXPECT_TRUE(ProcessEventsUntil([&] { return !site.link.IsConnected(); }, std::chrono::seconds(60)));
    const std::string trace = kova_test::ReadWholeFile(tracePath);
    EXPECT_NE(trace.find("CONNECT 38400"), std::string::npos);
    EXPECT_NE(trace.find("fm10"), std::string::npos) << "the trace shows the packet link's frames";
}

// Answers the refused login's message box whenever it comes and leaves every other modal to
// the hook installed before it.
class RefusalBoxes : public plat::ModalHook {
public:
    RefusalBoxes() : previous_(plat::GetModalHook()) { plat::SetModalHook(this); }
    ~RefusalBoxes() override { plat::SetModalHook(previous_); }
    std::optional<plat::ModalReply> Answer(plat::ModalRequest& request) override {
        if (request.kind == plat::ModalKind::MessageBox && request.id == zeltremote::IDS_LOGIN_REFUSED) {
            ++shown;
            return plat::ModalReply{plat::IDOK, {}};
        }
        return previous_ ? previous_->Answer(request) : std::nullopt;
    }
    int shown = 0;

private:
    plat::ModalHook* previous_;
};

// The site refuses the login in its first reply. When the call came up before the connection
// dialog looked again, the dialog ended with OK and nothing is said; when the refusal came
// first, the dialog says so once. Either way the call ends and no camera comes on, and no
// other message (the LAN's refusal box) is shown.
TEST_F(ModemWindowTest, AWrongPasswordEndsTheCall) {
    SaveSite("wrong", "100");
    ASSERT_TRUE(Start());
    monitor::CModemRemoteLink* link = Window()->GetModemLink();
    plat::ModalScript script;
    script.Dialog(zeltremote::IDD_CONNECT_WAIT, WaitIn());
    RefusalBoxes boxes;
    Click(135);
    ASSERT_EQ(script.pending(), 0u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return link->IsLoginRefused(); }, std::chrono::seconds(120)));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_LE(boxes.shown, 1);
    link->WaitForLine();
    EXPECT_FALSE(link->Line().IsOpen());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !site.link.IsConnected(); }, std::chrono::seconds(60)));
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(Window()->GetCore()->GetDvrSystem().GetCamera(i)->IsEnabled()) << i;
}

// A number nobody answers: the connection dialog stays until the user cancels it, and Cancel
// closes the modem.
TEST_F(ModemWindowTest, CancellingTheConnectionDialogClosesTheModem) {
    SaveSite("set", "999");
    ASSERT_TRUE(Start());
    monitor::CModemRemoteLink* link = Window()->GetModemLink();
    plat::ModalScript script;
    script.Dialog(zeltremote::IDD_CONNECT_WAIT, [&](plat::Dialog& d) {
        ASSERT_TRUE(ProcessEventsUntil([&] { return link->Line().IsOpen(); }));
        EXPECT_FALSE(d.IsEnded());
        QTest::mouseClick(d.GetDlgItem(plat::IDCANCEL), Qt::LeftButton);
    });
    Click(135);
    ASSERT_EQ(script.pending(), 0u);
    link->WaitForLine();
    EXPECT_FALSE(link->Line().IsOpen());
    EXPECT_FALSE(link->IsConnected());
}

// The site's two cameras recorded over a fast line, and the three ways a call stops: the
// disconnect button, the site hanging up, and the end of the program. Each keeps every
// record taken, up to the last frame received, in the cameras' day files.
enum class CallStop { Disconnect, SiteHangsUp, Exit };

class ModemRecordingTest : public RemoteWindowTest, public ::testing::WithParamInterface<CallStop> {
protected:
    void SetUp() override {
        RemoteWindowTest::SetUp();
        ASSERT_TRUE(line.ok());
        ASSERT_TRUE(site.opened);
        site.bank.EnableChannel(1, 1);
        const std::vector<uint8_t> frame = TwoColourFrame();
        site.bank.DeliverCameraFrame(1, frame.data());
        site.bank.GetCamera(1)->SetName("YARD");
    }
    uint64_t Taken(int channel) const { return Window()->GetModemShow()->Recorder().RecordsTaken(channel); }
    bool AllWritten() const {
        for (int i = 0; i < 2; ++i)
            if (kova_test::RecordedFrames(dir.path(), kNames[i]) != static_cast<int>(Taken(i))) return false;
        return true;
    }
    static constexpr const char* kNames[2] = {"GATE", "YARD"};

    kova_test::TempDir dir;
    kova_test::PhoneLineProcess line{PHONE_LINE_PROGRAM, FastLineArgs()};
    kova_test::ServedSite site;
};

TEST_P(ModemRecordingTest, EveryCamerasLastFrameIsWritten) {
    SiteSettings saved = kova_test::DialInSite("admin", "set", "100");
    saved.folder = dir.path();
    {
        plat::Profile profile(SiteSettings::kProfileKey);
        ASSERT_TRUE(saved.Save(profile));
    }
    ASSERT_TRUE(Start());
    plat::ModalScript script;
    script.Dialog(zeltremote::IDD_CONNECT_WAIT, WaitIn());
    Click(135);
    ASSERT_EQ(script.pending(), 0u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Taken(0) >= 2 && Taken(1) >= 2; }, std::chrono::seconds(60)));
    monitor::CModemRemoteLink* link = Window()->GetModemLink();
    switch (GetParam()) {
        case CallStop::Disconnect: Click(133); break;
        case CallStop::SiteHangsUp:
            // The user is told, and the cells no longer show the last pictures as live.
            script.MessageBox(zeltremote::IDS_SITE_LOST, plat::IDOK);
            site.link.Close();
            ASSERT_TRUE(ProcessEventsUntil([&] { return script.pending() == 0; }, std::chrono::seconds(30)));
            for (int i = 0; i < 2; ++i) EXPECT_FALSE(Window()->GetCore()->GetDvrSystem().GetCamera(i)->IsEnabled()) << i;
            break;
        case CallStop::Exit: {
            const uint64_t taken[2] = {Taken(0), Taken(1)};
            app_.reset();
            for (int i = 0; i < 2; ++i)
                EXPECT_GE(kova_test::RecordedFrames(dir.path(), kNames[i]), static_cast<int>(taken[i])) << kNames[i];
            return;
        }
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return !link->IsConnected(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(ProcessEventsUntil([&] { return AllWritten(); }, std::chrono::seconds(10)))
        << kova_test::RecordedFrames(dir.path(), "GATE") << " of " << Taken(0) << ", "
        << kova_test::RecordedFrames(dir.path(), "YARD") << " of " << Taken(1);
}

INSTANTIATE_TEST_SUITE_P(Stops, ModemRecordingTest,
                         ::testing::Values(CallStop::Disconnect, CallStop::SiteHangsUp, CallStop::Exit));

}  // namespace
