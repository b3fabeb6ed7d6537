// A channel switched with the change-server dialog to a camera of a second server: two real
// servers in this process, the second on ports shifted a further 100 and reached as
// 127.0.0.2; an account that only the second server knows proves which one answered.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/draw/back_buffer.h"
#include "platform/profile/profile.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/modal_script.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "tests/net/loopback_client.h"
#include "tests/okarin/shifted_link.h"
#include "tests/server_app/server_fixture.h"
#include "ui_support.h"
#include "resources/ids/okarin_settings.h"
#include "webcontrol/settings/change_server_dlg.h"
#include "webcontrol/viewer/async_link.h"
#include "webcontrol/viewer/session/viewer_session.h"

extern const plat::ResourceTable okarin_test_resources;

namespace {

using kova_test::PumpUntil;
using okarin::CCameraChannel;

// Port shift that applies to the second server only, on top of any offset already set.
constexpr int kSecondShift = 100;
constexpr const char* kSecondAddress = "127.0.0.2";

// Every link the session asks for is an AsyncLinkMaker link wrapped in ShiftedLink. The wrapper is
// given the second address, the shift and the counter the test reads.
class TwoServerHost : public okarin::SessionHost {
public:
    std::unique_ptr<okarin::Link> MakeLink(okarin::LinkEvents* events) override {
        return std::make_unique<okarin_test::ShiftedLink>(maker_.MakeLink(events), kSecondAddress, kSecondShift,
                                                         secondConnects);
    }
    void DrawChannel(int) override {}
    void Beep() override {}
    // Collected so the test can expect that no message was shown.
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    int secondConnects = 0;
    std::vector<std::string> messages;

private:
    okarin::AsyncLinkMaker maker_;
};

// Sets KOVA_PORT_OFFSET for its lifetime.
class OffsetShift {
public:
    // Adds `by` to the current value, e.g. unset gives "100" and "5" gives "105". atoi reads a
    // non-numeric value as 0.
    explicit OffsetShift(int by) {
        const char* old = std::getenv("KOVA_PORT_OFFSET");
        saved_ = old ? old : "";
        const int base = old ? std::atoi(old) : 0;
        setenv("KOVA_PORT_OFFSET", std::to_string(base + by).c_str(), 1);
    }
    ~OffsetShift() { setenv("KOVA_PORT_OFFSET", saved_.c_str(), 1); }

private:
    std::string saved_;
};

class ChangeServerLiveTest : public kova_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Written before the cores are made, because MakeCore loads the server settings.
        plat::Profile(ServerProfileKey()).WriteInt("", "RemoteControl", 1);
        kova_test::SetChannelCount(16);
        first_ = MakeCore(first_buffer_, "alice", "secret");
        {
            // The shift is in force only while the second core is created. Its remote server takes
            // the shifted ports, while the first keeps the base ones.
            OffsetShift shift(kSecondShift);
            second_ = MakeCore(second_buffer_, "bob", "north");
        }
    }
    void TearDown() override {
        // The session goes first, so its links close before the servers they reach are destroyed.
        session_.reset();
        second_.reset();
        first_.reset();
        ServerTest::TearDown();
    }
    static std::unique_ptr<CDvrCore> MakeCore(plat::BackBuffer& buffer, const char* user, const char* password) {
        auto core = MakeServerCore(nullptr, buffer, ServerProfileKey());
        // Each core knows a single remote-view account, alice on the first and bob on the second.
        core->GetUserList().AddUser(user, password, UserAccount::kRemoteView);
        for (int ch = 0; ch < 16; ++ch) core->GetDvrSystem().EnableChannel(ch, 1);
        core->LoadServerSettings();
        // The remote server must have started, or the session has nothing to connect to.
        EXPECT_TRUE(ServerServicesOf(*core).GetRemoteServer().IsStarted());
        return core;
    }
    // Polls the session's video on each pump, so a picture can arrive while the condition is being
    // checked.
    bool PollUntil(const std::function<bool()>& done) {
        return PumpUntil(
            [&] {
                session_->PollVideo();
                return done();
            },
            30000);
    }

    plat::BackBuffer first_buffer_, second_buffer_;
    std::unique_ptr<CDvrCore> first_, second_;
    TwoServerHost host_;
    std::unique_ptr<okarin::CViewerSession> session_;
};

TEST_F(ChangeServerLiveTest, ChannelSwitchedToACameraOfTheSecondServerShowsItsPictures) {
    session_ = std::make_unique<okarin::CViewerSession>(host_, "OkarinTwoServers");
    session_->serverAddress = "127.0.0.1";
    session_->userName = "alice";
    session_->password = "secret";
    session_->Connect();
    CCameraChannel& channel = session_->GetChannel(4);
    ASSERT_TRUE(PollUntil([&] { return channel.HasPicture(); }));
    // Nothing has reached the second server yet.
    EXPECT_EQ(host_.secondConnects, 0);

    const plat::ResourceModule module(&okarin_test_resources);
    // The change-server dialog's template is loaded through this handle, which is cleared before
    // `module` goes out of scope.
    plat::SetResourceHandle(&module);
    plat::ModalScript script;
    script.Dialog(okarin::IDD_CHANGE_SERVER, [&](plat::Dialog& d) {
        auto click = [&](int id) { QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton); };
        auto type = [&](int id, const char* text) {
            // Clicking first gives the box focus, so the typed keys go to it.
            click(id);
            QTest::keyClicks(d.GetDlgItem(id), text);
        };
        click(okarin::IDC_CHANGE_ON);
        // The +4 picks the row for channel 4.
        type(okarin::IDC_CHANGE_NAME_FIRST + 4, "North yard");
        type(okarin::IDC_CHANGE_ADDRESS_FIRST + 4, kSecondAddress);
        type(okarin::IDC_CHANGE_USER_FIRST + 4, "bob");
        type(okarin::IDC_CHANGE_PASSWORD_FIRST + 4, "north");
        // Two Down presses on channel 4's camera box; the test expects CameraIndex 2 afterwards.
        for (int i = 0; i < 2; ++i) QTest::keyClick(d.GetDlgItem(okarin::IDC_CHANGE_CAMERA_FIRST + 4), Qt::Key_Down);
        click(plat::IDOK);
    });
    okarin::CChangeServerDlg dialog(*session_);
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    plat::SetResourceHandle(nullptr);

    EXPECT_EQ(channel.mode, CCameraChannel::kChangeServer);
    EXPECT_EQ(channel.current().CameraIndex, 2);
    // Only the second server knows bob: a picture under his account came from it.
    ASSERT_TRUE(PollUntil([&] { return channel.HasPicture(); }));
    EXPECT_EQ(channel.status, CCameraChannel::kNormal);
    // The ShiftedLink counter shows that a connection to the second address was made.
    EXPECT_GT(host_.secondConnects, 0);
    EXPECT_EQ(channel.GetName(), "North yard");
    // The other channels stay with the first server.
    ASSERT_TRUE(PollUntil([&] { return session_->GetChannel(5).HasPicture(); }));
    // Channel 5 is still fed by the first server.
    EXPECT_EQ(session_->GetChannel(5).current().RemoteIPAddr, "127.0.0.1");
    EXPECT_TRUE(host_.messages.empty());
}

}  // namespace
