// The monitoring client's program as a person uses it, headless: its start with and without
// a language library, the channel and layout buttons, the exit question, and a site on
// loopback (the real remote servers) connected with the connect button, whose camera is
// renamed and reconfigured through the channel menu, the rename dialog and the camera setup
// sheet.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <memory>

#include "lib/models/user_list.h"
#include "platform/base/ports.h"
#include "lib/protocol/video_protocol.h"
#include "tests/support/loopback_listener.h"
#include "lib/skin/skin_button.h"
#include "monitor/remote_clients.h"
#include "monitor/remote_main_wnd.h"
#include "monitor/remote_skin_layout.h"
#include "monitor/site_settings.h"
#include "platform/profile/profile.h"
#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/property_sheet.h"
#include "remote_window_fixture.h"
#include "resources/ids/kova_server.h"
#include "resources/ids/zelt_remote.h"
#include "server/channels/channel_bank.h"
#include "server/core/dvr_core.h"
#include "server/display/dvr_system.h"
#include "server/net/remote_server.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"
#include "server/setup/camera_setup_sheet.h"
#include "temp_dir.h"
#include "ui_support.h"

using kova_test::ProcessEventsUntil;

namespace {

// Saves the site the client starts with: the administrator's account over the LAN at
// 127.0.0.1 (the real servers' ports, shifted for tests).
bool SaveLanSite(const std::string& password) {
    plat::Profile profile(SiteSettings::kProfileKey);
    SiteSettings s;
    s.name = "admin";
    s.password = password;
    s.address = "127.0.0.1";
    return s.Save(profile);
}

TEST_F(RemoteWindowTest, WithoutALanguageLibraryNothingStarts) {
    kova_test::TempDir empty;
    EXPECT_FALSE(Start(empty.path()));
    EXPECT_EQ(Window(), nullptr);
}

TEST_F(RemoteWindowTest, StartsWithEveryButtonOfTheSkinAndNoChannelOn) {
    ASSERT_TRUE(Start());
    CRemoteMainWnd* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->widget()->width(), 800);
    EXPECT_EQ(w->widget()->height(), 600);
    for (const auto& s : remote_skin::kFixedButtons) {
        plat::Wnd* b = w->ChildById(s.id);
        ASSERT_NE(b, nullptr) << s.id;
        EXPECT_EQ(b->GetWindowRect().Width(), s.width) << s.id;
    }
    for (int i = 0; i < 16; ++i) EXPECT_NE(w->ChildById(175 + i), nullptr) << i;
    EXPECT_EQ(Display().GetMode(), 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FALSE(w->GetCore()->GetDvrSystem().GetCamera(i)->IsEnabled()) << i;
        EXPECT_EQ(Display().GetCellChannel(i), i);
    }
    EXPECT_EQ(w->GetCore()->Services(), nullptr) << "the client's core has none of the server's services";
}

TEST_F(RemoteWindowTest, ChannelAndLayoutButtons) {
    ASSERT_TRUE(Start());
    struct Step {
        int button;
        int mode;
        bool single;
        int firstCell;
    };
    const Step steps[] = {
        {175 + 2, 7, true, 2},   // channel 3 alone
        {175 + 2, 0, false, 0},  // the same button: back to sixteen cells
        {175 + 4, 7, true, 4},
        {175 + 9, 7, true, 9},   // another button shows its channel in the single cell
        {240, 6, true, 0},       // layouts keep the single-view flag
        {241, 4, true, 0},
        {242, 1, true, 0},
        {243, 0, true, 0},
        {175 + 9, 0, false, 0},  // the channel of the single view returns to sixteen cells
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button);
        Click(s.button);
        if (s.button >= 175 && s.button <= 190) {
            auto* button = dynamic_cast<CSkinButton*>(Window()->ChildById(s.button));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->GetState(), CSkinButton::kNormal) << "no highlight is left";
        }
        EXPECT_EQ(Display().GetMode(), s.mode);
        EXPECT_EQ(Window()->IsSingleView(), s.single);
        EXPECT_EQ(Display().GetCellChannel(0), s.firstCell);
        if (s.mode != 7) {
            for (int cell = 0; cell < CLiveDisplay::CellCount(s.mode); ++cell) EXPECT_EQ(Display().GetCellChannel(cell), cell);
        }
    }
}

TEST_F(RemoteWindowTest, ExitAsksFirst) {
    ASSERT_TRUE(Start());
    plat::ModalScript script;
    script.MessageBox(zeltremote::IDS_EXIT_QUESTION, plat::IDNO);
    Click(130);
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->IsWindow());

    script.MessageBox(zeltremote::IDS_EXIT_QUESTION, plat::IDYES);
    Click(130);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Window() == nullptr; }));
}

TEST_F(RemoteWindowTest, ConnectWithoutAnAddressSaysSo) {
    {
        plat::Profile profile(SiteSettings::kProfileKey);
        SiteSettings site;
        site.name = "admin";
        site.password = "secret";
        ASSERT_TRUE(site.Save(profile));
    }
    ASSERT_TRUE(Start());
    plat::ModalScript script;
    script.MessageBox(zeltremote::IDS_CANNOT_CONNECT, plat::IDOK);
    Click(135);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(Window()->GetClients()->GetVideoClient(), nullptr);
}

// The site: the real remote servers on the system's ports (shifted for tests) over a channel
// bank with four cameras. In one process the site and the client share the channel count, and
// the client sets sixteen when its window opens: make the site after the window, so that its
// server threads start after that write and the site keeps its four cameras.
class WindowTestSite {
public:
    WindowTestSite() : bank_(nullptr) {
        g_nChannels = 4;
        for (int i = 0; i < 4; ++i) bank_.EnableChannel(i, 1);
        bank_.GetCamera(2)->SetName("Gate");
        web_.fill(1);
        users_.AddUser("admin", "secret", UserAccount::kRemoteView | UserAccount::kRemoteSetup);
        video_ = std::make_unique<CRemoteVideoSource>(bank_, users_, web_);
        settings_ = std::make_unique<CRemoteSettingsSource>(bank_, users_);
        RemoteServerOptions options;
        options.audioInput = [] { return std::unique_ptr<IPcmSource>(); };
        server_ = std::make_unique<CRemoteServer>(options);
        started_ = server_->Start(video_.get(), settings_.get());
    }
    bool started_ = false;
    CChannelBank bank_;
    CUserList users_;
    CWebViewFlags web_;
    std::unique_ptr<CRemoteVideoSource> video_;
    std::unique_ptr<CRemoteSettingsSource> settings_;
    std::unique_ptr<CRemoteServer> server_;
};

TEST_F(RemoteWindowTest, ConnectsToASiteAndChangesItsCameraThroughTheMenu) {
    ASSERT_TRUE(SaveLanSite("secret"));
    ASSERT_TRUE(Start());
    WindowTestSite site;
    ASSERT_TRUE(site.started_);
    CDvrSystem& system = Window()->GetCore()->GetDvrSystem();
    plat::ModalScript script;
    script.Dialog(zeltremote::IDD_CONNECT_WAIT, WaitIn());
    Click(135);
    ASSERT_EQ(script.pending(), 0u);
    ASSERT_TRUE(Window()->GetClients()->HasConnections());
    ASSERT_TRUE(ProcessEventsUntil([&] { return system.GetCamera(2)->IsEnabled() && system.GetCamera(2)->GetName() == "Gate"; }));

    // Cell 2 of the sixteen: the right button's menu, then Rename.
    const plat::Rect cell = CLiveDisplay::CellRect(0, 2);
    const int x = CRemoteMainWnd::kVideoX + (cell.left + cell.right) / 2;
    const int y = CRemoteMainWnd::kVideoY + (cell.top + cell.bottom) / 2;
    script.Menu(IDR_CHANNEL_MENU, ID_CHANNEL_RENAME);
    script.Dialog(zeltremote::IDD_SETTINGS_WAIT, WaitIn());
    script.Dialog(IDD_RENAME, [](plat::Dialog& d) {
        QTest::keyClick(d.GetDlgItem(IDC_RENAME_NEW), Qt::Key_A, Qt::ControlModifier);
        d.TypeDlgItemText(IDC_RENAME_NEW, "Back gate");
        ASSERT_EQ(d.GetDlgItemText(IDC_RENAME_NEW), "Back gate");
        d.ClickDlgButton(plat::IDOK);
    });
    RightClick(x, y);
    ASSERT_EQ(script.pending(), 0u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return site.server_->PendingSettings() == 1; }));
    site.server_->ProcessPendingSettings();
    EXPECT_EQ(site.bank_.GetCamera(2)->GetName(), "Back gate");
    ASSERT_TRUE(ProcessEventsUntil([&] { return system.GetCamera(2)->GetName() == "Back gate"; }))
        << "the next frame brings the new name";

    // The camera setup sheet: the minutes between alarm actions.
    script.Menu(IDR_CHANNEL_MENU, ID_CHANNEL_SETUP);
    script.Dialog(zeltremote::IDD_SETTINGS_WAIT, WaitIn());
    script.Sheet("Back gate", [](plat::PropertySheet& s) {
        ASSERT_TRUE(s.SetActivePage(1));
        plat::PropertyPage* page = s.GetActivePage();
        // Select what the field holds, then type over it.
        QTest::keyClick(page->GetDlgItem(IDC_ALARM_INTERVAL), Qt::Key_A, Qt::ControlModifier);
        page->TypeDlgItemText(IDC_ALARM_INTERVAL, "7");
        ASSERT_EQ(page->GetDlgItemText(IDC_ALARM_INTERVAL), "7");
        s.PressButton(plat::IDOK);
    });
    RightClick(x, y);
    ASSERT_EQ(script.pending(), 0u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return site.server_->PendingSettings() == 1; }));
    site.server_->ProcessPendingSettings();
    EXPECT_EQ(site.bank_.GetCamera(2)->GetAlarmInterval(), 7);
    EXPECT_EQ(site.bank_.GetCamera(2)->GetName(), "Back gate");

    // Disconnect switches the cameras off.
    Click(133);
    EXPECT_FALSE(Window()->GetClients()->HasConnections());
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(system.GetCamera(i)->IsEnabled()) << i;
}

}  // namespace

// A wrong password over the LAN: the connection comes up and the first reply refuses the
// login. The clients' per-tick step tells the user once, and "Connecting to the site..."
// ends with it instead of waiting for good.
TEST_F(RemoteWindowTest, AWrongPasswordEndsTheConnectionDialog) {
    ASSERT_TRUE(SaveLanSite("wrong"));
    ASSERT_TRUE(Start());
    WindowTestSite site;
    ASSERT_TRUE(site.started_);
    plat::ModalScript script;
    script.Dialog(zeltremote::IDD_CONNECT_WAIT, [](plat::Dialog& d) {
        if (kova_test::ProcessEventsUntil([&] { return d.IsEnded(); }, std::chrono::seconds(10))) return;
        ADD_FAILURE() << "the connection dialog is still open";
        d.EndDialog(plat::IDCANCEL);
    });
    script.MessageBox(zeltremote::IDS_LOGIN_REFUSED, plat::IDOK);
    Click(135);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(Window()->GetClients()->GetVideoClient(), nullptr);
    EXPECT_FALSE(Window()->GetClients()->HasConnections());
}

// A site whose first reply carries a frame that does not decode: the client ends the
// connection, and the user is told so instead of facing a black screen.
TEST_F(RemoteWindowTest, AFrameThatDoesNotDecodeIsTold) {
    ASSERT_TRUE(SaveLanSite("secret"));
    ASSERT_TRUE(Start());
    kova_test::LoopbackListener site(
        [](int fd) {
            const std::string request = kova_test::ReadFor(fd, video_protocol::kRequestBytes, 5000);
            if (request.size() < video_protocol::kRequestBytes) return;
            video_protocol::ReplyHead head;
            head.imageFlag = 1;
            head.name = "Gate";
            head.length = 64;
            head.header.keyFrame = 1;
            head.header.dataBytes = 64;
            head.header.codedHeight = 240;
            std::fill(std::begin(head.header.blockMap), std::end(head.header.blockMap), 0xFF);
            std::vector<uint8_t> reply(video_protocol::kReplyBufferBytes, 0x11);
            reply.resize(video_protocol::WriteReply(reply.data(), reply.size(), head));
            kova_test::WriteText(fd, std::string(reply.begin(), reply.end()));
            kova_test::ReadToEnd(fd, 5000);
        },
        "127.0.0.1", plat::PortNumber(CRemoteClients::kVideoPort));
    plat::ModalScript script;
    script.Dialog(zeltremote::IDD_CONNECT_WAIT, WaitIn());
    script.MessageBox(zeltremote::IDS_FRAME_REFUSED, plat::IDOK);
    Click(135);
    EXPECT_TRUE(kova_test::ProcessEventsUntil([&] { return script.pending() == 0; }));
    EXPECT_FALSE(Window()->GetClients()->HasConnections());
}

namespace {

// The core tick runs on its own thread from the start to the end of the window, stepping the
// LAN clients while frames arrive and a refused login is taken down: each round ends the
// window mid-stream, so the tick must be stopped before the core and the clients go.
TEST_F(RemoteWindowTest, StartAndStopWhileFramesArriveConcurrency) {
    for (const char* password : {"secret", "wrong", "secret"}) {
        SCOPED_TRACE(password);
        ASSERT_TRUE(SaveLanSite(password));
        ASSERT_TRUE(Start());
        WindowTestSite site;
        ASSERT_TRUE(site.started_);
        CRemoteClients* clients = Window()->GetClients();
        ASSERT_EQ(clients->ConnectToSite("127.0.0.1", "admin", password, ""), 1);
        const std::string pw = password;
        plat::ModalScript script;
        if (pw == "wrong") script.MessageBox(zeltremote::IDS_LOGIN_REFUSED, plat::IDOK);
        ASSERT_TRUE(ProcessEventsUntil([&] {
            CRemoteVideoClient* v = clients->GetVideoClient();
            return pw == "wrong" ? v == nullptr : v && v->FramesReceived() >= 3;
        }));
        Window()->DestroyWindow();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Window() == nullptr; }));
        app_.reset();
    }
}

}  // namespace
