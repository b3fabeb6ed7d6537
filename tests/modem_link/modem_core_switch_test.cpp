// The core's modem switch: with "ModemControl" on and a modem named in the profile the core
// answers calls on it, its tick serves the requests, and its end hangs up.
#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "modem_fixture.h"
#include "platform/base/folders.h"
#include "platform/draw/back_buffer.h"
#include "platform/profile/profile.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "lib/protocol/settings_protocol.h"
#include "lib/protocol/video_protocol.h"
#include "tests/server_app/server_fixture.h"

namespace {

// Test fixture that owns the simulated modems and the back buffer handed to each core it builds,
// so both outlive any core made in a test.
class CoreModemSwitchTest : public kova_test::ServerTest {
protected:
    // Writes the modem switch and modem name under the server profile key, sets four channels,
    // then builds the core and loads those settings. The Profile lives only inside the inner
    // block, so it is gone before the core reads the same key.
    std::unique_ptr<CDvrCore> MakeCore(const std::string& modemName) {
        {
            plat::Profile profile(ServerProfileKey());
            profile.WriteInt("", "ModemControl", 1);
            profile.WriteString("", "ModemName", modemName);
        }
        kova_test::SetChannelCount(4);
        auto core = MakeServerCore(nullptr, buffer_, ServerProfileKey());
        core->LoadRegistrySettings();
        return core;
    }
    ModemFixture modems_;
    plat::BackBuffer buffer_;
};

// The core tick on a thread of its own, as the program's timer runs it, until the end of
// the scope.
class CoreTicks {
public:
    // Each pass calls Process with a clock 25 ms further on but sleeps only 2 ms, so the core's
    // time runs fast. For example, 40 passes take about 80 ms of wall time while the core sees t
    // reach 975. stop_ is declared before thread_, so it is set up before the thread first reads
    // it.
    explicit CoreTicks(CDvrCore& core)
        : thread_([this, &core] {
              for (int t = 0; !stop_; t += 25) {
                  core.Process(t);
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    // Stops and joins the loop, so the core must still exist when this runs; the tests reset the
    // ticks before the core.
    ~CoreTicks() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST_F(CoreModemSwitchTest, TheProfileOpensTheLinkAndTheCoreTickServesIt) {
    auto core = MakeCore("100 modem");
    core->GetUserList().AddUser("alice", "secret", UserAccount::kRemoteView);
    core->GetDvrSystem().EnableChannel(0, 1);
    ASSERT_TRUE(WaitUntil([&] { return ServerServicesOf(*core).GetModemLink().IsActive(); }));

    // Held in an optional so reset() can stop the ticks at a chosen point, before the core is torn
    // down.
    std::optional<CoreTicks> ticks(std::in_place, *core);
    CTapiLine client(FastTimings());
    ASSERT_EQ(client.OpenByName("200 modem", 2, 3, plat::kMediaData), 1);
    ASSERT_EQ(client.Dial("100", plat::kMediaData), 1);
    std::vector<uint8_t> request(video_protocol::kRequestBytes), reply(video_protocol::kReplyBufferBytes);
    video_protocol::WriteRequest(request.data(), "alice", "secret", 0);
    ASSERT_NE(client.SendLinkMessage(request.data(), request.size(), 1, 1, 1), 0);
    // The reply buffer starts at its largest size and is cut down to the byte count
    // ReceiveLinkMessage returns, which the checks below rely on.
    reply.resize(client.ReceiveLinkMessage(reply.data(), reply.size(), 30000, 1));
    video_protocol::ReplyHead head;
    ASSERT_TRUE(video_protocol::ReadReplyHead(reply.data(), reply.size(), &head));
    EXPECT_EQ(head.imageFlag, 1);
    // The reply must be exactly a fixed 263-byte part followed by the length the head announces.
    EXPECT_EQ(reply.size(), 263u + static_cast<size_t>(head.length));
    ticks.reset();

    // Destroying the core is what hangs up; the client only sees the line drop afterwards.
    core.reset();  // ends the call
    EXPECT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
}

TEST_F(CoreModemSwitchTest, AModemMissingFromTheListIsLoggedAndLeftOff) {
    auto core = MakeCore("no such modem");
    EXPECT_FALSE(ServerServicesOf(*core).GetModemLink().IsActive());
    // The failure is written to Control.log in the data folder, while Process(100) below still
    // returns 1.
    const std::string log = kova_test::ReadWholeFile(plat::JoinPath(plat::DataFolder(), "Control.log"));
    EXPECT_NE(log.find("Modem no such modem is not in the modem list"), std::string::npos);
    EXPECT_EQ(core->Process(100), 1);
}

TEST_F(CoreModemSwitchTest, ARenameOverTheModemReachesTheConfigurationFileAndTheNextStart) {
    auto core = MakeCore("100 modem");
    core->LoadServerSettings();
    const std::string file = core->m_strConfigFilePath;
    ASSERT_FALSE(file.empty());
    core->GetUserList().AddUser("admin", "secret", UserAccount::kRemoteView | UserAccount::kRemoteSetup);
    core->GetDvrSystem().EnableChannel(1, 1);
    // Writes the file first, so its lack of the new name proves that a later write carries the
    // rename.
    ConfigFileOf(*core).WriteBehind();
    ASSERT_EQ(kova_test::ReadWholeFile(file).find("Loading Dock"), std::string::npos);
    ASSERT_TRUE(WaitUntil([&] { return ServerServicesOf(*core).GetModemLink().IsActive(); }));

    std::optional<CoreTicks> ticks(std::in_place, *core);
    CTapiLine client(FastTimings());
    ASSERT_EQ(client.OpenByName("200 modem", 2, 3, plat::kMediaData), 1);
    ASSERT_EQ(client.Dial("100", plat::kMediaData), 1);
    CCamera renamed(1);
    renamed.SetEnabled(1);
    renamed.SetName("Loading Dock");
    std::vector<uint8_t> blob(settings_protocol::kMaxBlobBytes);
    const int blobBytes = renamed.Save(blob.data(), blob.size());
    ASSERT_GT(blobBytes, 0);
    blob.resize(static_cast<size_t>(blobBytes));
    const std::vector<uint8_t> request =
        settings_protocol::BuildRequest(settings_protocol::kSetKind, "admin", "secret", 1, blob);
    ASSERT_NE(client.SendLinkMessage(request.data(), request.size(), CModemRemoteLink::kSettingsChannel, 1, 1), 0);

    // The tick applies the set; the user-interface loop then writes the file.
    const bool saved = WaitUntil([&] {
        QCoreApplication::processEvents();
        ConfigFileOf(*core).Flush();
        return kova_test::ReadWholeFile(file).find("Loading Dock") != std::string::npos;
    });
    ticks.reset();
    ASSERT_TRUE(saved);
    EXPECT_EQ(core->GetDvrSystem().GetCamera(1)->GetName(), "Loading Dock");

    core.reset();
    // The restart names a missing modem so no link opens; it must reuse the same file and read the
    // renamed camera back from it.
    auto later = MakeCore("no such modem");
    later->LoadServerSettings();
    ASSERT_EQ(later->m_strConfigFilePath, file);
    ASSERT_TRUE(ConfigFileOf(*later).Load());
    EXPECT_EQ(later->GetDvrSystem().GetCamera(1)->GetName(), "Loading Dock");
}
