// Which account and camera each channel's profiles send, from the stored settings.
#include <gtest/gtest.h>

#include "platform/base/ports.h"
#include "platform/profile/profile.h"
#include "platform/profile/protect.h"
#include "tests/okarin/fake_session_host.h"
#include "platform/base/little_endian.h"
#include "webcontrol/viewer/session/video_link.h"
#include "webcontrol/viewer/session/viewer_session.h"

namespace {

using namespace okarin_test;
using okarin::CCameraChannel;

// Profile key for this file's sessions; the tests write account and channel sections under it.
constexpr const char* kKey = "OkarinProfileTest";

// Name field at offset 8 of a request, read up to its first zero byte; the password field starts
// at offset 40.
std::string SentName(const std::vector<uint8_t>& request) { return reinterpret_cast<const char*>(request.data() + 8); }
std::string SentPassword(const std::vector<uint8_t>& request) {
    return reinterpret_cast<const char*>(request.data() + 40);
}

class SessionProfileTest : public ::testing::Test {
protected:
    // Only Server0 is removed here; the first test removes Server1 and resets ServerNumber itself.
    void TearDown() override { plat::Profile(kKey).DeleteSection("ServerGroup\\Server0"); }
    // The request channel `ch` sends on its first connection.
    std::vector<uint8_t> FirstRequest(okarin::CViewerSession& session, int ch) {
        session.PollVideo();
        for (auto& peer : host_.peers)
            if (peer->alive && peer->events == session.GetChannel(ch).video()) {
                peer->events->OnLinkConnected(0);
                return peer->sent.at(0);
            }
        ADD_FAILURE() << "no connection";
        return {};
    }
    FakeTicks ticks_;
    FakeSessionHost host_;
};

TEST_F(SessionProfileTest, WithoutAccountTheGuestIsTriedAndTheAddressBookAccountWins) {
    {
        // With no address book entry, the session sends the guest name and an empty password.
        okarin::CViewerSession session(host_, kKey);
        session.serverAddress = "127.0.0.9";
        session.Connect();
        const auto req = FirstRequest(session, 0);
        EXPECT_EQ(SentName(req), "LOOKONLY");
        EXPECT_EQ(SentPassword(req), "");
    }
    plat::Profile profile(kKey);
    // Two address book entries: Server1 matches the session's address and is used, while Server0
    // points elsewhere; the stored password is protected but sent in the clear.
    profile.WriteInt("", "ServerNumber", 2);
    profile.WriteString("ServerGroup\\Server1", "IPAddr", "127.0.0.9");
    profile.WriteString("ServerGroup\\Server1", "Username", "alice");
    profile.WriteString("ServerGroup\\Server1", "Password", plat::Protect("s3cret").value());
    profile.WriteString("ServerGroup\\Server0", "IPAddr", "10.0.0.1");
    profile.WriteString("ServerGroup\\Server0", "Username", "bob");
    okarin::CViewerSession session(host_, kKey);
    session.serverAddress = "127.0.0.9";
    session.Connect();
    const auto req = FirstRequest(session, 7);
    EXPECT_EQ(SentName(req), "alice");
    EXPECT_EQ(SentPassword(req), "s3cret");
    // Playback goes with the live account, not the guest.
    CCameraChannel& ch = session.GetChannel(7);
    EXPECT_EQ(ch.playback.Name, "alice");
    EXPECT_EQ(ch.playback.Password, "s3cret");
    // Channel 7's playback profile asks for camera 17 at the session's address.
    EXPECT_EQ(ch.playback.CameraIndex, 17);
    EXPECT_EQ(ch.playback.RemoteIPAddr, "127.0.0.9");
    profile.DeleteSection("ServerGroup\\Server1");
    profile.WriteInt("", "ServerNumber", 0);
}

TEST_F(SessionProfileTest, LongNamesAndPasswordsAreCutToTheirFields) {
    okarin::CViewerSession session(host_, kKey);
    session.serverAddress = "127.0.0.1";
    session.userName = std::string(40, 'n');
    session.password = std::string(40, 'p');
    session.Connect();
    const auto req = FirstRequest(session, 0);
    // Forty characters are cut to 31, so a zero byte still ends each field, at offsets 39 and 71.
    EXPECT_EQ(SentName(req), std::string(31, 'n'));
    EXPECT_EQ(SentPassword(req), std::string(31, 'p'));
    EXPECT_EQ(req[8 + 31], 0);
    EXPECT_EQ(req[40 + 31], 0);
}

TEST_F(SessionProfileTest, ModeChoosesTheProfileWithSafeFallbacks) {
    struct Case {
        int mode;
        const char* address;  // change-server address
        const char* password;
        int expectedIndex;    // camera asked for
        const char* expectedName;
    };
    // Mode 1 and out-of-range modes give the live profile; mode 2 gives the change-server profile
    // with camera 4 when its address or password is set; mode 3 gives the playback profile with
    // camera 17.
    const Case cases[] = {
        {1, "10.1.1.1", "", 0, "LOOKONLY"},
        {2, "10.1.1.1", "", 4, ""},          // an empty change-server name is sent as it is
        {2, "", "pw", 4, ""},                // only a password set: still used
        {2, "", "", 0, "LOOKONLY"},          // all four strings empty: the live profile
        {3, "", "", 17, "LOOKONLY"},
        {9, "10.1.1.1", "", 0, "LOOKONLY"},  // an edited mode shows the live camera
        {-3, "10.1.1.1", "", 0, "LOOKONLY"},
    };
    for (const Case& c : cases) {
        okarin::CViewerSession session(host_, kKey);
        session.serverAddress = "127.0.0.1";
        session.Connect();
        CCameraChannel& ch = session.GetChannel(0);
        ch.mode = c.mode;
        ch.changeServer = okarin::ConnectionProfile{};
        ch.changeServer.RemoteIPAddr = c.address;
        ch.changeServer.Password = c.password;
        ch.changeServer.CameraIndex = 4;
        // The settings are saved and Connect is called again, so the request reflects what was
        // stored for channel 0.
        ch.SaveSettings(0);
        session.Connect();
        const auto req = FirstRequest(session, 0);
        // The camera index sits at offset 252 as a little-endian 32-bit value.
        EXPECT_EQ(plat::LoadLe32(req.data() + 252), static_cast<uint32_t>(c.expectedIndex)) << c.mode;
        EXPECT_EQ(SentName(req), c.expectedName) << c.mode;
    }
}

TEST_F(SessionProfileTest, ChangeServerPasswordsAreStoredProtected) {
    okarin::CViewerSession session(host_, kKey);
    session.serverAddress = "127.0.0.1";
    session.Connect();
    CCameraChannel& ch = session.GetChannel(3);
    ch.changeServer.Password = "topsecret";
    ch.changeServer.Name = "carol";
    // Channel 3's values are stored in set 2, so the password sits under ChangeServer2 as
    // Password3.
    ch.SaveSettings(2);
    plat::Profile profile(kKey);
    const std::string stored = profile.GetString("CameraInfo\\ChangeServer2\\Password", "Password3");
    // The stored form is marked protected and does not contain the clear text, yet LoadSettings
    // gives the clear text back.
    EXPECT_TRUE(plat::IsProtected(stored));
    EXPECT_EQ(stored.find("topsecret"), std::string::npos);
    ch.changeServer = okarin::ConnectionProfile{};
    ch.LoadSettings(2);
    EXPECT_EQ(ch.changeServer.Password, "topsecret");
    EXPECT_EQ(ch.changeServer.Name, "carol");
    // A value written by an older version in the clear is still read.
    profile.WriteString("CameraInfo\\ChangeServer2\\Password", "Password3", "plain");
    ch.LoadSettings(2);
    EXPECT_EQ(ch.changeServer.Password, "plain");
}

}  // namespace
