// The requests of the server's ports as a remote client sends them, read and handled as the
// sessions do, without sockets, on a core with four enabled cameras and a playback channel:
// TCP 912 (a video request: login, channel, the coded reply), TCP 913 (a settings get or set:
// login, slot, the blob check and the camera taking it), TCP 81 (one-byte commands) and TCP
// 80 (the web page's request head with its login). TCP 914 reads nothing: a sound request's
// bytes are only counted. The first byte picks the port, the second the piece size.
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/member_seeds.h"
#include "fuzz/pieces.h"
#include "fuzz/seed_writer.h"
#include "lib/models/user_list.h"
#include "server/channels/channel_count.h"
#include "server/channels/camera_settings_blob.h"
#include "server/channels/channel_bank.h"
#include "lib/protocol/command_protocol.h"
#include "server/net/http_request.h"
#include "server/net/remote_settings_check.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"
#include "lib/protocol/settings_protocol.h"
#include "lib/protocol/video_protocol.h"
#include "server/net/video_reply_coder.h"

namespace {

// Port selectors, with kPorts as their count. The first byte modulo 4 picks one: 6 gives 2
// (kCommands), and 3, 7, 11 and so on reach kWebPage through the default branch.
enum : uint8_t { kVideo, kSettings, kCommands, kWebPage, kPorts };

// Server state shared by all inputs: channels 0 to 3 and 17 enabled, one user with view and setup
// rights, one with view only, and all web flags set to 1. The two sources are built from the bank
// and the user list, so they are made last.
struct Core {
    Core() {
        g_nChannels = 4;
        bank = std::make_unique<CChannelBank>(nullptr);
        for (int i = 0; i < 4; ++i) bank->EnableChannel(i, 1);
        // Channel 17 is enabled beside 0 to 3, matching the admin's video seed.
        bank->EnableChannel(17, 1);
        users.AddUser("admin", "secret", UserAccount::kRemoteView | UserAccount::kRemoteSetup);
        users.AddUser("viewer", "pw", UserAccount::kRemoteView);
        web.fill(1);
        video = std::make_unique<CRemoteVideoSource>(*bank, users, web);
        settings = std::make_unique<CRemoteSettingsSource>(*bank, users);
    }
    std::unique_ptr<CChannelBank> bank;
    CUserList users;
    CWebViewFlags web;
    std::unique_ptr<CRemoteVideoSource> video;
    std::unique_ptr<CRemoteSettingsSource> settings;
    CVideoReplyCoder coder;
    // Get replies are written into this buffer of kBufferBytes, which is reused across runs.
    std::vector<uint8_t> reply = std::vector<uint8_t>(settings_protocol::kBufferBytes);
    // Coding a reply depends on the channel alone, not on the request's other bytes, and
    // costs a whole picture: each channel is coded once.
    std::bitset<CRemoteVideoSource::kChannels> coded;
};

// One Core for the whole process, built on first use, so the coded bitset carries over from one
// input to the next.
Core& TheCore() {
    static Core core;
    return core;
}

void Video(Core& core, const uint8_t* data, size_t size) {
    video_protocol::RequestGatherer gatherer;
    FeedInPieces(data, size, [&](const uint8_t* p, size_t n) {
        // A piece may hold the end of one request and the start of the next. Each step gives the
        // gatherer at most what it still wants, so a request never takes bytes from the following
        // one.
        for (size_t at = 0, take = 0; at < n; at += take) {
            take = std::min(n - at, gatherer.Wanted());
            if (gatherer.Add(p + at, take) != video_protocol::RequestGatherer::State::Complete) continue;
            const video_protocol::VideoRequest request = gatherer.Request();
            // A gathered name or password longer than 31 bytes aborts the run.
            if (request.name.size() > 31 || request.password.size() > 31) std::abort();
            // A request that fails the login or names a channel that is not served is dropped, and
            // reading goes on.
            if (!core.video->MayView(request.name, request.password) || !core.video->IsServed(request.channel))
                continue;
            const auto index = static_cast<size_t>(request.channel);
            if (index >= core.coded.size()) std::abort();  // served, so within the channels
            // A channel coded by an earlier request or input is skipped.
            if (core.coded[index]) continue;
            core.coded[index] = true;
            const size_t bytes = core.coder.CodeReply(*core.video, request.channel, 0);
            video_protocol::ReplyHead head;
            // The coded reply must read back as a reply head, or the run aborts.
            if (!video_protocol::ReadReplyHead(core.coder.Reply(), bytes, &head)) std::abort();
        }
        return true;
    });
}

void Settings(Core& core, const uint8_t* data, size_t size) {
    settings_protocol::SettingsGatherer gatherer;
    FeedInPieces(data, size, [&](const uint8_t* p, size_t n) {
        while (n > 0) {
            const size_t take = std::min(n, gatherer.Wanted());
            // A gatherer that wants nothing while bytes remain would never let this loop advance,
            // so the run aborts.
            if (take == 0) std::abort();
            const auto state = gatherer.Add(p, take);
            p += take;
            n -= take;
            // A bad head ends the connection: returning false stops the feeding.
            if (state == settings_protocol::SettingsGatherer::State::Bad) return false;
            if (state == settings_protocol::SettingsGatherer::State::NeedMore) continue;
            const settings_protocol::SettingsHead& head = gatherer.Head();
            // Only a login that MaySetup accepts, on an enabled slot, gets a reply or a change.
            // Any other head is dropped and gathering restarts.
            if (core.settings->MaySetup(head.name, head.password) && core.settings->IsSlotEnabled(head.slot)) {
                if (!head.IsSet()) {
                    core.settings->WriteGetReply(head.slot, core.reply.data(), core.reply.size());
                } else {
                    std::string reason;
                    const size_t length = static_cast<size_t>(head.length);
                    std::vector<uint8_t> tidied;
                    // The slot is given the tidied copy the check hands back, not the received
                    // blob.
                    if (CheckRemoteCameraBlob(gatherer.Blob(), length, &reason, nullptr, &tidied))
                        core.settings->Apply(head.slot, tidied.data(), tidied.size());
                    return false;  // a set ends the connection
                }
            }
            // After a get or a refused head, the connection may send another request, so the
            // gatherer starts over.
            gatherer.Reset();
        }
        return true;
    });
}

void Commands(const uint8_t* data, size_t size) {
    // Starts at index 1, skipping the piece byte, which this port does not use. Each byte is
    // decoded on its own, and a Play command must carry a value from 0 to 39.
    for (size_t i = 1; i < size; ++i) {
        const command_protocol::Command c = command_protocol::Decode(data[i]);
        if (c.action == command_protocol::Action::Play && (c.value < 0 || c.value > 39)) std::abort();
    }
}

void WebPage(const uint8_t* data, size_t size) {
    http_request::HeadReader head;
    FeedInPieces(data, size, [&](const uint8_t* p, size_t n) {
        size_t used = 0;
        const auto state = head.Add(p, n, &used);
        if (used > n) std::abort();
        // Pieces go on only while the head needs more. A complete head is answered, and either way
        // the feeding then stops.
        if (state == http_request::HeadReader::State::NeedMore) return true;
        if (state == http_request::HeadReader::State::Complete) {
            http_request::Context context;
            // Accepts only the admin account from Core's user list.
            context.login = [](const std::string& name, const std::string& password) {
                return name == "admin" && password == "secret";
            };
            context.serverAddress = "10.0.0.7";
            // A fixed clock, so an answer does not depend on when the run happens.
            context.now = 1'800'000'000;
            http_request::Answer(head.Lines(), context);
        }
        return false;
    });
}

// Seed layout: the port byte, the piece-size byte, then the port's bytes.
FuzzSeed Tagged(uint8_t port, uint8_t piece, const std::vector<uint8_t>& bytes) {
    FuzzSeed s = {port, piece};
    s.insert(s.end(), bytes.begin(), bytes.end());
    return s;
}

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    std::vector<uint8_t> request(video_protocol::kRequestBytes);
    // Three video requests: the view-only user on channel 1, the admin on channel 17, and a login
    // not in the user list on channel 3.
    for (auto [name, password, channel] :
         {std::tuple{"viewer", "pw", 1}, std::tuple{"admin", "secret", 17}, std::tuple{"x", "y", 3}}) {
        video_protocol::WriteRequest(request.data(), name, password, channel);
        seeds.push_back(Tagged(kVideo, 96, request));
    }
    seeds.push_back(Tagged(kSettings, 60, settings_protocol::BuildRequest(settings_protocol::kGetKind, "admin", "secret", 2)));
    CameraMembers members;
    FillMembers(members);
    CameraBlobValues values;
    values.enabled = 1;
    values.name = "Yard";
    std::vector<uint8_t> blob(1 << 16);
    // Write returns the byte count, and a count of zero or less aborts. The 64 KiB buffer is then
    // cut to that count.
    const int n = CameraSettingsBlob::Write(blob.data(), blob.size(), values, members);
    if (n <= 0) std::abort();
    blob.resize(static_cast<size_t>(n));
    seeds.push_back(Tagged(kSettings, 96, settings_protocol::BuildRequest(settings_protocol::kSetKind, "admin", "secret", 1, blob)));
    // Piece byte 0, then command bytes spread across the byte range.
    seeds.push_back(Tagged(kCommands, 0, {0, 5, 40, 41, 60, 70, 100, 200, 255}));
    const std::string get = "GET / HTTP/1.1\r\nHost: 10.0.0.7\r\nAuthorization: Basic YWRtaW46c2VjcmV0\r\n\r\n";
    seeds.push_back(Tagged(kWebPage, 20, std::vector<uint8_t>(get.begin(), get.end())));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t port = data[0] % kPorts;
    ++data;
    --size;
    switch (port) {
        case kVideo: Video(TheCore(), data, size); break;
        case kSettings: Settings(TheCore(), data, size); break;
        case kCommands: Commands(data, size); break;
        default: WebPage(data, size); break;
    }
    return 0;
}
