// No port of the running server serves a request without the login it needs: video needs
// an account with the viewing right, settings one with the setting right, sound and commands
// a viewer logged in on the video port from the same address, the page a viewer's account.
#include <thread>

#include "platform/base/little_endian.h"
#include "platform/base/ports.h"
#include "port_abuse_fixture.h"
#include "lib/protocol/settings_protocol.h"
#include "lib/protocol/video_protocol.h"
#include "wire_peer.h"

namespace {

using kova_test::WirePeer;

enum class Port { Video, Settings, Audio, Command, Page };

struct Row {
    const char* what;
    Port port;
    // The login the request carries; for sound and commands, the login of a video session
    // the same address holds meanwhile (none when `name` is null).
    const char* name;
    const char* password;
    bool served;
};

constexpr const char* kGuest = "LOOKONLY";  // the guest name, while guest access is off

const Row kRows[] = {
    {"video without a login", Port::Video, "", "", false},
    {"video with a wrong password", Port::Video, "alice", "wrong", false},
    {"video for an account without the viewing right", Port::Video, "bob", "secret", false},
    {"video for the guest name while guests are off", Port::Video, kGuest, "any", false},
    {"video for a viewer", Port::Video, "alice", "secret", true},
    {"settings without a login", Port::Settings, "", "", false},
    {"settings with a wrong password", Port::Settings, "carol", "wrong", false},
    {"settings for a viewer without the setting right", Port::Settings, "alice", "secret", false},
    {"settings for the guest name", Port::Settings, kGuest, "any", false},
    {"settings for an account with the setting right", Port::Settings, "carol", "secret", true},
    {"sound from an address without a video session", Port::Audio, nullptr, nullptr, false},
    {"sound from an address whose video login was refused", Port::Audio, "alice", "wrong", false},
    {"sound from an address whose account may not view", Port::Audio, "bob", "secret", false},
    {"sound beside a viewer's video session", Port::Audio, "alice", "secret", true},
    {"commands from an address without a video session", Port::Command, nullptr, nullptr, false},
    {"commands from an address whose video login was refused", Port::Command, "alice", "wrong", false},
    {"commands beside a viewer's video session", Port::Command, "alice", "secret", true},
    {"the page without credentials", Port::Page, nullptr, nullptr, false},
    {"the page with a wrong password", Port::Page, "alice", "wrong", false},
    {"the page for the guest name", Port::Page, kGuest, "any", false},
    {"the page for an account without the viewing right", Port::Page, "bob", "secret", false},
    {"the page for an account", Port::Page, "alice", "secret", true},
};

// Whether the request of `row`, sent from `source`, is served.
bool Served(const Row& row, const std::string& source) {
    switch (row.port) {
        case Port::Video: {
            WirePeer peer(plat::PortNumber(912), source);
            std::vector<uint8_t> reply;
            video_protocol::ReplyHead head;
            return peer.VideoRound(row.name, row.password, 0, &reply, 5000) &&
                   video_protocol::ReadReplyHead(reply.data(), reply.size(), &head) &&
                   head.channel != video_protocol::kRefused && head.imageFlag == 1;
        }
        case Port::Settings: {
            WirePeer peer(plat::PortNumber(913), source);
            uint8_t head[settings_protocol::kHeadBytes];
            if (!peer.SendAll(kova_test::SettingsRequest(0, row.name, row.password, 0)) ||
                !peer.ReadExact(head, sizeof head, 5000))
                return false;
            return plat::LoadLe32(head) == 1 &&
                   static_cast<int32_t>(plat::LoadLe32(head + settings_protocol::kSlotOffset)) == 0;
        }
        case Port::Audio:
        case Port::Command: {
            std::unique_ptr<WirePeer> session;
            std::vector<uint8_t> reply;
            if (row.name) {
                session = std::make_unique<WirePeer>(plat::PortNumber(912), source);
                if (!session->VideoRound(row.name, row.password, 0, &reply, 5000)) return false;
            }
            if (row.port == Port::Command) {
                WirePeer peer(plat::PortNumber(81), source);
                uint8_t size[4];
                return peer.SendAll("T") && peer.ReadExact(size, sizeof size, 1500);
            }
            // Sound that is refused still gets its empty replies; served sound carries data
            // once the first piece of recorded sound (about two seconds) is in.
            WirePeer peer(plat::PortNumber(914), source);
            for (int round = 0; round < 15; ++round) {
                const uint8_t request[8] = {};
                uint8_t size[4];
                if (!peer.SendAll(request, sizeof request) || !peer.ReadExact(size, sizeof size, 5000)) return false;
                const uint32_t n = plat::LoadLe32(size);
                std::vector<uint8_t> rest(n + 3);
                if (n > 100000 || !peer.ReadExact(rest.data(), rest.size(), 5000)) return false;
                if (n > 0) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            return false;
        }
        case Port::Page: {
            WirePeer peer(plat::PortNumber(80), source);
            const std::string credentials = row.name ? kova_test::BasicCredentials(row.name, row.password) : "";
            if (!peer.SendAll(kova_test::PageRequest(credentials))) return false;
            bool ended = false;
            const std::string answer = peer.ReadUntilEnd(5000, &ended);
            return answer.find(" 200 OK") != std::string::npos;
        }
    }
    return false;
}

class LoginTableTest : public kova_test::RunningServerTest {};

TEST_F(LoginTableTest, NoPortServesWithoutTheLoginItNeeds) {
    // Every row from an address of its own, so a refused login neither throttles nor opens
    // the ports of another row, and the rows run side by side: a refused sound row has to
    // wait as long as served sound would take to come.
    bool served[std::size(kRows)] = {};
    RunBesideServer([&] {
        std::vector<std::thread> rows;
        for (size_t i = 0; i < std::size(kRows); ++i)
            rows.emplace_back([&, i] { served[i] = Served(kRows[i], "127.0.7." + std::to_string(i + 1)); });
        for (std::thread& t : rows) t.join();
    });
    for (size_t i = 0; i < std::size(kRows); ++i) EXPECT_EQ(served[i], kRows[i].served) << kRows[i].what;
}

}  // namespace
