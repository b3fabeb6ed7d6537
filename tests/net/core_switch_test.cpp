// The core's two switches of the remote servers: the profile's RemoteControl (read with the
// server settings) and the configuration file's; the core's end closes every connection.
#include <gtest/gtest.h>

#include <memory>

#include "platform/base/ports.h"
#include "platform/draw/back_buffer.h"
#include "platform/profile/profile.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "tests/net/loopback_client.h"
#include "tests/server_app/server_fixture.h"

namespace {

// Each core gets four channels and the fixture's profile key but loads no settings, so each test
// decides whether LoadServerSettings or Load, the two switches under test, takes effect.
class CoreRemoteSwitchTest : public kova_test::ServerTest {
protected:
    std::unique_ptr<CDvrCore> MakeCore() {
        kova_test::SetChannelCount(4);
        return MakeServerCore(nullptr, buffer_, ServerProfileKey());
    }
    plat::BackBuffer buffer_;
};

}  // namespace

TEST_F(CoreRemoteSwitchTest, TheProfileSwitchStartsTheServerOnTheShiftedPortAndTheCoreEndClosesIt) {
    {
        // The profile object lives only in this block, so it is gone before the core is made and
        // reads the profile.
        plat::Profile profile(ServerProfileKey());
        profile.WriteInt("", "RemoteControl", 0);
    }
    auto off = MakeCore();
    off->LoadServerSettings();
    EXPECT_FALSE(ServerServicesOf(*off).GetRemoteServer().IsStarted());
    // A switched-off server holds no coding threads.
    EXPECT_EQ(ServerServicesOf(*off).GetRemoteServer().CodingThreadCount(), 0);
    // The switched-off core ends before a second core is built over the same profile key.
    off.reset();

    {
        plat::Profile profile(ServerProfileKey());
        profile.WriteInt("", "RemoteControl", 1);
    }
    auto core = MakeCore();
    // alice's view right and an enabled channel 0 are in place before the server starts. The
    // request below needs both to get a reply whose imageFlag is 1.
    core->GetUserList().AddUser("alice", "secret", UserAccount::kRemoteView);
    core->GetDvrSystem().EnableChannel(0, 1);
    core->LoadServerSettings();
    ASSERT_TRUE(ServerServicesOf(*core).GetRemoteServer().IsStarted());
    EXPECT_GT(ServerServicesOf(*core).GetRemoteServer().CodingThreadCount(), 0);
    // Ports are compared through plat::PortNumber; the next check shows that it does not return
    // 912 itself.
    EXPECT_EQ(ServerServicesOf(*core).GetRemoteServer().VideoPort(), plat::PortNumber(912));
    EXPECT_NE(plat::PortNumber(912), 912);  // tests never take the real port
    EXPECT_EQ(ServerServicesOf(*core).GetRemoteServer().SettingsPort(), plat::PortNumber(913));
    EXPECT_EQ(ServerServicesOf(*core).GetRemoteServer().AudioPort(), plat::PortNumber(914));
    // The command server exists here but not in the next test, where only the configuration file's
    // switch is on.
    ASSERT_NE(ServerServicesOf(*core).GetCommandServer(), nullptr);
    EXPECT_EQ(ServerServicesOf(*core).GetCommandServer()->Port(), plat::PortNumber(81));

    // A connection that has just been answered must see the server close it once the core ends.
    kova_test::LoopbackClient client(plat::PortNumber(912));
    client.SendRequest("alice", "secret", 0);
    std::vector<uint8_t> reply;
    ASSERT_TRUE(client.ReadReply(&reply));
    EXPECT_EQ(kova_test::LoopbackClient::Head(reply).imageFlag, 1);
    core.reset();
    EXPECT_TRUE(client.SeesEnd());
}

// The blob comes from a core with m_bRemoteControl set, and it is loaded into a core whose profile
// switch is off. LoadServerSettings leaves the server stopped, and only Load starts it.
TEST_F(CoreRemoteSwitchTest, TheConfigurationFileSwitchStartsTheServer) {
    std::vector<uint8_t> blob(CDvrCore::kMaxConfigBytes);
    int size = 0;
    {
        // writer exists only to produce the blob and ends with its block.
        auto writer = MakeCore();
        writer->m_bRemoteControl = 1;
        size = writer->Save(blob.data(), blob.size());
        ASSERT_GT(size, 0);
    }
    {
        plat::Profile profile(ServerProfileKey());
        profile.WriteInt("", "RemoteControl", 0);
    }
    auto core = MakeCore();
    core->LoadServerSettings();
    ASSERT_FALSE(ServerServicesOf(*core).GetRemoteServer().IsStarted());
    // Load reports success with a positive count.
    ASSERT_GT(core->Load(blob.data(), static_cast<size_t>(size)), 0);
    EXPECT_TRUE(ServerServicesOf(*core).GetRemoteServer().IsStarted());
    EXPECT_EQ(ServerServicesOf(*core).GetRemoteServer().SettingsPort(), plat::PortNumber(913));
    // The command port answers only to the profile's switch.
    EXPECT_EQ(ServerServicesOf(*core).GetCommandServer(), nullptr);
}
