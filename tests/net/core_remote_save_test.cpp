// A camera changed by a remote client over the settings port is kept as the setup screens
// keep their changes: the core rewrites its configuration file, and the next start of the
// core has the change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/protocol/settings_protocol.h"
#include "platform/base/ports.h"
#include "platform/draw/back_buffer.h"
#include "platform/profile/profile.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "tests/net/loopback_client.h"
#include "tests/server_app/server_fixture.h"

namespace {

namespace sp = settings_protocol;

class CoreRemoteSaveTest : public kova_test::ServerTest {
protected:
    // A server whose remote servers are switched on in its profile.
    std::unique_ptr<CDvrCore> StartCore() {
        plat::Profile(ServerProfileKey()).WriteInt("", "RemoteControl", 1);
        kova_test::SetChannelCount(4);
        auto core = MakeServerCore(nullptr, buffer_, ServerProfileKey());
        core->LoadRegistrySettings();
        core->LoadServerSettings();
        return core;
    }
    static std::vector<uint8_t> CameraBlobNamed(int slot, const std::string& name) {
        CCamera camera(slot);
        camera.SetEnabled(1);
        camera.SetName(name);
        std::vector<uint8_t> blob(sp::kMaxBlobBytes);
        const int n = camera.Save(blob.data(), blob.size());
        EXPECT_GT(n, 0);
        blob.resize(static_cast<size_t>(n > 0 ? n : 0));
        return blob;
    }
    plat::BackBuffer buffer_;
};

}  // namespace

TEST_F(CoreRemoteSaveTest, ARemoteRenameReachesTheConfigurationFileAndTheNextStart) {
    auto core = StartCore();
    const std::string file = core->m_strConfigFilePath;
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(ServerServicesOf(*core).GetRemoteServer().IsStarted());
    core->GetUserList().AddUser("admin", "secret", UserAccount::kRemoteView | UserAccount::kRemoteSetup);
    // Written behind the UI thread, as the program writes it.
    ConfigFileOf(*core).WriteBehind();
    ASSERT_EQ(kova_test::ReadWholeFile(file).find("Loading Dock"), std::string::npos);

    const std::vector<uint8_t> request =
        sp::BuildRequest(sp::kSetKind, "admin", "secret", 1, CameraBlobNamed(1, "Loading Dock"));
    kova_test::LoopbackClient client(ServerServicesOf(*core).GetRemoteServer().SettingsPort());
    client.Send(request.data(), request.size());
    ASSERT_TRUE(client.SeesEnd());

    // The core tick applies the set; the UI loop then saves.
    int tick = 0;
    ASSERT_TRUE(kova_test::PumpUntil([&] {
        core->Process(tick += 25);
        return core->GetDvrSystem().GetCamera(1)->GetName() == "Loading Dock";
    }));
    ASSERT_TRUE(kova_test::PumpUntil([&] {
        ConfigFileOf(*core).Flush();
        return kova_test::ReadWholeFile(file).find("Loading Dock") != std::string::npos;
    }));

    core.reset();
    auto later = StartCore();
    ASSERT_EQ(later->m_strConfigFilePath, file);
    ASSERT_TRUE(ConfigFileOf(*later).Load());
    EXPECT_EQ(later->GetDvrSystem().GetCamera(1)->GetName(), "Loading Dock");
}
