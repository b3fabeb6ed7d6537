// The core's two roles: the server's, and the monitoring client's, which keeps no
// configuration file, listens on no port, answers no modem, announces nothing and never
// restarts the PC, whatever its profile or a loaded settings blob say.

#include <sys/stat.h>

#include <filesystem>

#include "platform/draw/back_buffer.h"
#include "platform/profile/profile.h"
#include "server/capture/capture_card_set.h"
#include "server/core/dvr_core.h"
#include "server_fixture.h"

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
    std::unique_ptr<CDvrCore> MakeCore(CDvrCore::Role role) {
        return std::make_unique<CDvrCore>(&cards_, buffer_, ServerProfileKey(), role);
    }
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
    CCaptureCardSet cards_;  // never opened: the cores only keep the pointer
    plat::BackBuffer buffer_;
};

TEST_F(CoreRoleTest, TheMonitorRoleStartsNothingOfTheServer) {
    auto core = MakeCore(CDvrCore::Role::kMonitor);
    EXPECT_FALSE(core->IsServer());
    core->LoadRegistrySettings();
    core->LoadServerSettings();

    EXPECT_FALSE(Exists(CDvrCore::DefaultConfigPath())) << "a first start wrote a configuration file";
    EXPECT_EQ(core->m_bConfigFile, 0);
    EXPECT_FALSE(core->RewriteConfigFile());
    EXPECT_FALSE(Exists(CDvrCore::DefaultConfigPath()));
    EXPECT_FALSE(core->GetRemoteServer().IsStarted());
    EXPECT_EQ(core->GetHttpServer(), nullptr);
    EXPECT_EQ(core->GetCommandServer(), nullptr);
    EXPECT_EQ(core->m_bModemControl, 0);
    EXPECT_FALSE(core->GetModemLink().IsActive());
    EXPECT_EQ(core->m_bWatchDog, 0);
    EXPECT_EQ(core->m_bAutoReBoot, 0);

    // Settings that arrive later (a blob, the setup screens) cannot switch them on either.
    core->m_bAutoReBoot = 1;
    core->m_dwMixStartTime = 0;
    EXPECT_FALSE(core->IsRestartDue(3600 * 1000));
    core->m_bRemoteControl = 1;
    core->StartRemoteServers();
    core->StartCommandServer();
    EXPECT_FALSE(core->GetRemoteServer().IsStarted());
    EXPECT_EQ(core->GetCommandServer(), nullptr);
    core->m_bIpAnnounce = 1;
    core->SetIpAnnounceSettings({"127.0.0.1", "127.0.0.1", "kova@example.org", "kova", "secret", 60});
    EXPECT_FALSE(core->GetIpAnnounceService().IsRunning());
    core->SetIpAnnounceSettings({});
}

TEST_F(CoreRoleTest, TheServerRoleKeepsItsFileAndListeners) {
    plat::Profile(ServerProfileKey()).WriteInt("", "ModemControl", 0);  // no line to probe here
    auto core = MakeCore(CDvrCore::Role::kServer);
    EXPECT_TRUE(core->IsServer());
    core->LoadRegistrySettings();
    core->LoadServerSettings();
    EXPECT_TRUE(Exists(CDvrCore::DefaultConfigPath()));
    EXPECT_EQ(core->m_bConfigFile, 1);
    EXPECT_TRUE(core->GetRemoteServer().IsStarted());
    EXPECT_NE(core->GetCommandServer(), nullptr);
    EXPECT_EQ(core->m_bWatchDog, 1);
    EXPECT_EQ(core->m_bAutoReBoot, 1);
}

}  // namespace
