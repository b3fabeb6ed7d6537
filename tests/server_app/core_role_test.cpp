// The core alone (the monitoring client's) and the core with the server's services: only
// the services listen, answer the modem and announce, whatever the profile or the setup
// screens say.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/ports.h"
#include "platform/draw/back_buffer.h"
#include "platform/profile/profile.h"
#include "server/capture/capture_card_set.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "server_fixture.h"
#include "loopback_connect.h"

namespace {

class CoreRoleTest : public kova_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        kova_test::SetChannelCount(4);
        // A profile that asks for everything the server does.
        plat::Profile profile(ServerProfileKey());
        profile.WriteInt("", "RemoteControl", 1);
        profile.WriteInt("", "ModemControl", 1);
        profile.WriteString("", "ModemName", "Modem 0");
        profile.WriteInt("", "WatchDog", 1);
        profile.WriteInt("", "AutoReBoot", 1);
        profile.WriteInt("", "nPerHour", 1);
    }
    // True when something listens on `port` of the loopback address.
    static bool PortTaken(int port) {
        const int fd = kova_test::ConnectLoopback(port);
        if (fd >= 0) ::close(fd);
        return fd >= 0;
    }
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
    CCaptureCardSet cards_;  // never opened: the cores only keep the pointer
    plat::BackBuffer buffer_;
};

TEST_F(CoreRoleTest, ACoreWithoutTheServersServicesStartsNoneOfThem) {
    auto core = std::make_unique<CDvrCore>(&cards_, buffer_, ServerProfileKey());
    EXPECT_EQ(core->Services(), nullptr);
    core->LoadServerSettings();
    EXPECT_EQ(core->m_bRemoteControl, 1);
    EXPECT_FALSE(PortTaken(plat::PortNumber(912))) << "a core alone listens on no port";
    EXPECT_FALSE(PortTaken(plat::PortNumber(81)));

    // Settings that arrive later (the setup screens) are kept; nothing is there to start.
    core->m_bIpAnnounce = 1;
    core->SetIpAnnounceSettings({"127.0.0.1", "127.0.0.1", "kova@example.org", "kova", "secret", 60});
    EXPECT_EQ(core->GetIpAnnounceFileSettings().mailboxServer, "127.0.0.1");
}

TEST_F(CoreRoleTest, TheServersCoreKeepsItsFileAndListeners) {
    plat::Profile(ServerProfileKey()).WriteInt("", "ModemControl", 0);  // no line to probe here
    auto core = MakeServerCore(&cards_, buffer_, ServerProfileKey());
    ASSERT_NE(core->Services(), nullptr);
    core->LoadRegistrySettings();
    core->LoadServerSettings();
    EXPECT_TRUE(Exists(CConfigFileKeeper::DefaultPath()));
    EXPECT_EQ(core->m_bConfigFile, 1);
    EXPECT_TRUE(ServerServicesOf(*core).GetRemoteServer().IsStarted());
    EXPECT_NE(ServerServicesOf(*core).GetCommandServer(), nullptr);
    EXPECT_EQ(core->m_bWatchDog, 1);
    EXPECT_EQ(core->m_bAutoReBoot, 1);

    // The services run the announcements on the core's settings while its flag is on.
    CIpAnnounceService& announce = ServerServicesOf(*core).GetIpAnnounceService();
    core->m_bIpAnnounce = 1;
    core->SetIpAnnounceSettings({"127.0.0.1", "127.0.0.1", "kova@example.org", "kova", "secret", 60});
    EXPECT_TRUE(announce.IsRunning());
    core->m_bIpAnnounce = 0;
    core->SetIpAnnounceSettings(core->GetIpAnnounceSettings());
    EXPECT_FALSE(announce.IsRunning());
}

}  // namespace
