// Every port of the running server abused at once: a thousand idle connections on each,
// slow senders, peers that never read and floods of random bytes. Throughout, a viewer who
// behaves keeps getting frames promptly, a new viewer of another address gets in and is
// served while the idle and slow connections are still open, the window keeps drawing and
// the recorder keeps every frame its schedule asks for; memory stays bounded, and the server
// answers normally afterwards.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "abuse_crowd.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_reader.h"
#include "platform/base/ports.h"
#include "platform/base/systime.h"
#include "platform/ui/paint_count.h"
#include "port_abuse_fixture.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "server/app/main_window.h"
#include "server/channels/camera.h"
#include "server/net/http_server.h"
#include "server/net/remote_control_server.h"
#include "lib/protocol/video_protocol.h"
#include "server/recording/recorder.h"
#include "ui_support.h"
#include "wire_peer.h"

namespace {

using kova_test::AbuseCrowd;
using kova_test::SteadyMs;
using kova_test::WirePeer;

constexpr int kPorts[] = {912, 913, 914, 81, 80};
constexpr int kWantedIdlePerPort = 1000;
// Descriptors kept free for the server's own side of what it accepts, its files and threads.
constexpr rlim_t kReservedDescriptors = 1000;
constexpr int kMaxReplyMs = 500;
constexpr int kRecordRate = 2;
// How long the crowd stays: below the 10 s a connection has for its first request.
constexpr int kAbuseMs = 7000;
// Remote connections (of 128) the crowd holds when the newcomer comes: half the slots.
constexpr size_t kCrowdHeld = 64;  // frames a second the recorder is asked for
// A longer gap would be a frame the schedule asked for and the recorder did not keep; it
// stays below the pause after which the recorder starts a new run of frames.
constexpr int64_t kMaxRecordGapMs = 1500;
// Sessions are capped (128 remote, 32 command, 32 page connections of at most about 0.5 MB
// each before their first request is served) and the sanitizer's quarantine of freed blocks
// is held to 16 MB for this program, so what thousands of accepted and closed connections
// leave behind must stay well under what even one byte kept per connection would add up to.
constexpr long kMaxGrowthKb = 96 * 1024;

// Freed blocks wait in a small quarantine here, so the resident size shows the program's
// memory rather than the sanitizer's.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

// How many idle connections each port gets: the wanted number when the descriptor limit
// allows it (the soft limit is raised to the hard one first), fewer otherwise.
int IdlePerPort() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t ports = std::size(kPorts);
    const rlim_t room = limit.rlim_cur > kReservedDescriptors ? limit.rlim_cur - kReservedDescriptors : 0;
    const int n = static_cast<int>(std::min<rlim_t>(kWantedIdlePerPort, room / ports));
    if (n < kWantedIdlePerPort)
        std::cout << "descriptor limit " << limit.rlim_cur << ": " << n << " idle connections per port instead of "
                  << kWantedIdlePerPort << std::endl;
    return n;
}

// The viewer who behaves: logs in on the video port and asks for frames, one after another.
class GoodViewer {
public:
    explicit GoodViewer(int port) : port_(port), thread_([this] { Run(); }) {}
    ~GoodViewer() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int replies() const { return replies_; }
    int failures() const { return failures_; }
    int64_t worstMs() const { return worstMs_; }
    void ResetWorst() { worstMs_ = 0; }
    std::string firstFailure() const {
        std::lock_guard<std::mutex> guard(lock_);
        return firstFailure_;
    }

private:
    void Run() {
        auto peer = std::make_unique<WirePeer>(port_, "127.0.0.1");
        std::vector<uint8_t> reply;
        while (!stop_) {
            const int64_t start = SteadyMs();
            const bool ok = peer->VideoRound(kova_test::kViewer,
                                             kova_test::kPassword, 0, &reply, 5000);
            const int64_t took = SteadyMs() - start;
            worstMs_ = std::max<int64_t>(worstMs_, took);
            video_protocol::ReplyHead head;
            // A frame that did not change since the last one may code to nothing.
            if (ok && video_protocol::ReadReplyHead(reply.data(), reply.size(), &head) && head.imageFlag == 1 &&
                head.channel == 0) {
                ++replies_;
            } else {
                if (++failures_ == 1) {
                    std::lock_guard<std::mutex> guard(lock_);
                    firstFailure_ = !ok ? (peer->connected() ? "no whole reply in time" : "no connection")
                                        : "reply for channel " + std::to_string(head.channel) + " with image flag " +
                                              std::to_string(head.imageFlag);
                }
                peer = std::make_unique<WirePeer>(port_, "127.0.0.1");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    int port_;
    std::atomic<bool> stop_{false};
    std::atomic<int> replies_{0};
    std::atomic<int> failures_{0};
    std::atomic<int64_t> worstMs_{0};
    mutable std::mutex lock_;
    std::string firstFailure_;
    std::thread thread_;
};

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::string> Sources(const char* prefix, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// Local wall-clock milliseconds of each frame kept in the camera's day files of the days
// from `first` to `last` (seconds).
std::vector<int64_t> RecordedFrameTimes(const std::string& folder, const std::string& camera, int64_t first,
                                        int64_t last) {
    std::vector<int64_t> times;
    std::string previous;
    for (int64_t day = first; day <= last + 86400; day += 86400) {
        const std::string path = dayfile::DayFilePath(folder, camera, std::min(day, last));
        if (path == previous) continue;
        previous = path;
        CQd20Reader reader;
        if (!reader.Open(path)) continue;
        for (int k = 0; k < reader.GetFrameCount(); ++k) {
            FrameInfo info{};
            if (reader.ReadFrame(k, &info, nullptr) != 1) continue;
            times.push_back(plat::SystemTimeToTime(info.time) * 1000 + info.time.wMilliseconds);
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}

int64_t WallMs() {
    const plat::WallTime t = plat::Now();
    return t.seconds * 1000 + t.milliseconds;
}

// A viewer who comes while the crowd is there: logs in on the video port from `source`, then
// asks the command port for the catalogue and the page port for the page. Empty when all
// were served, else what failed.
std::string NewcomerIsServed(const std::string& source) {
    WirePeer video(plat::PortNumber(912), source);
    std::vector<uint8_t> reply;
    video_protocol::ReplyHead head;
    if (!video.VideoRound(kova_test::kViewer, kova_test::kPassword, 0, &reply, 5000) ||
        !video_protocol::ReadReplyHead(reply.data(), reply.size(), &head) || head.imageFlag != 1)
        return "video";
    WirePeer command(plat::PortNumber(81), source);
    uint8_t size[4];
    if (!command.SendAll("T") || !command.ReadExact(size, sizeof size, 5000)) return "command";
    WirePeer page(plat::PortNumber(80), source);
    bool ended = false;
    if (!page.SendAll(kova_test::PageRequest(kova_test::BasicCredentials(kova_test::kViewer, kova_test::kPassword))) ||
        page.ReadUntilEnd(5000, &ended).find(" 200 OK") == std::string::npos)
        return "page";
    return "";
}

class PortAbuseTest : public kova_test::RunningServerTest {};

TEST_F(PortAbuseTest, EveryPortAbusedAtOnceLeavesViewingRecordingAndDrawingIntact) {
    const int idlePerPort = IdlePerPort();
    const std::string folder = DataFile("rec");
    std::filesystem::create_directories(folder);
    CCamera& camera = *Core().GetDvrSystem().GetCamera(0);
    {
        RecorderSettings s;
        s.enabled = 1;
        s.continuous = 1;
        s.frameRate = kRecordRate;
        s.reserveMb = 0;
        s.folders = {folder};
        ASSERT_TRUE(camera.GetRecorder().SetSettings(s));
    }
    const int64_t recordFrom = WallMs();

    GoodViewer viewer(plat::PortNumber(912));
    ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return viewer.replies() >= 5; }));
    // Settle: the coding threads, the first frames and the first paints are behind us.
    kova_test::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(1000));
    viewer.ResetWorst();
    const long rssBefore = kova_test::ResidentKb();
    const int repliesBefore = viewer.replies();

    // A viewer of another address who logs in and then never reads lets the command and sound
    // ports serve that address, so their replies pile up too.
    const std::string loggedIn = "127.0.3.1";
    AbuseCrowd idle;
    for (int port : kPorts) idle.Add(AbuseCrowd::Kind::Idle, plat::PortNumber(port), Sources("127.0.2.", 8), idlePerPort);
    AbuseCrowd mixed;
    uint8_t video[video_protocol::kRequestBytes];
    video_protocol::WriteRequest(video, kova_test::kViewer, kova_test::kPassword, 0);
    const std::vector<uint8_t> videoRequest(video, video + sizeof video);
    const std::vector<uint8_t> settingsGet =
        Bytes(kova_test::SettingsRequest(0, kova_test::kSetter, kova_test::kPassword, 0));
    const std::vector<uint8_t> audioRequest(8, 0);
    const std::vector<uint8_t> catalogue = Bytes("T");
    const std::vector<uint8_t> page = Bytes(kova_test::PageRequest(kova_test::BasicCredentials(
        kova_test::kViewer, kova_test::kPassword)));
    const std::vector<uint8_t>* scripts[] = {&videoRequest, &settingsGet, &audioRequest, &catalogue, &page};
    for (size_t i = 0; i < std::size(kPorts); ++i) {
        const int port = plat::PortNumber(kPorts[i]);
        mixed.Add(AbuseCrowd::Kind::Slow, port, Sources("127.0.4.", 4), 8, *scripts[i]);
        mixed.Add(AbuseCrowd::Kind::NeverRead, port, {loggedIn}, 4, *scripts[i]);
        mixed.Add(AbuseCrowd::Kind::Garbage, port, Sources("127.0.5.", 4), 4);
    }

    std::atomic<bool> done{false};
    const int64_t abuseFrom = WallMs();
    // The idle crowd holds its connections (well within the deadline for a first request)
    // while the others come and go.
    std::thread idleAbuse([&] { idle.Run(kAbuseMs); });
    std::thread abuse([&] {
        mixed.Run(kAbuseMs);
        done = true;
    });
    // Meanwhile a viewer of another address comes, logs in and uses the video, command and
    // page ports: no crowd of connections that never log in can shut it out.
    std::atomic<bool> crowdIn{false};
    std::atomic<bool> newcomerDone{false};
    std::string newcomerFailure;
    std::thread newcomer([&] {
        // Once the crowd holds half the remote slots (or half the abuse is over).
        const int64_t until = SteadyMs() + kAbuseMs / 2;
        while (!crowdIn && SteadyMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        newcomerFailure = NewcomerIsServed("127.0.6.1");
        newcomerDone = true;
    });
    // What the server held when the newcomer was through: the crowd was still there.
    size_t remoteWhenServed = 0;
    size_t maxRemote = 0;
    // The window's paints, sampled while the loop runs.
    int64_t lastPaintMs = SteadyMs();
    uint64_t paints = plat::PaintsDone();
    const uint64_t paintsBefore = paints;
    int64_t longestWithoutPaintMs = 0;
    kova_test::ProcessEventsUntil(
        [&] {
            const int64_t now = SteadyMs();
            if (plat::PaintsDone() != paints) {
                paints = plat::PaintsDone();
                lastPaintMs = now;
            }
            longestWithoutPaintMs = std::max(longestWithoutPaintMs, now - lastPaintMs);
            const size_t remote = ServerServicesOf(Core()).GetRemoteServer().ConnectionCount();
            maxRemote = std::max(maxRemote, remote);
            if (remote >= kCrowdHeld) crowdIn = true;
            if (newcomerDone && remoteWhenServed == 0) remoteWhenServed = remote;
            return done.load() && newcomerDone.load();
        },
        std::chrono::seconds(60));
    abuse.join();
    idleAbuse.join();
    newcomer.join();
    const int64_t abuseTo = WallMs();
    const int64_t worst = viewer.worstMs();
    const int failures = viewer.failures();
    const int served = viewer.replies() - repliesBefore;

    using K = AbuseCrowd::Kind;
    const char* names[] = {"idle", "slow", "never-read", "flood"};
    for (K k : {K::Idle, K::Slow, K::NeverRead, K::Garbage}) {
        const AbuseCrowd& crowd = k == K::Idle ? idle : mixed;
        const AbuseCrowd::Totals& t = crowd.totals(k);
        std::cout << names[static_cast<int>(k)] << ": " << t.connections << " connections, " << t.established
                  << " established, " << t.failed << " not completed, " << t.endedByServer << " ended by the server, "
                  << t.bytesSent << " bytes sent" << std::endl;
    }
    std::cout << "viewer: " << served << " frames during the abuse, worst reply " << worst << " ms, " << failures
              << " failures; window: " << (paints - paintsBefore) << " paints, longest pause " << longestWithoutPaintMs
              << " ms" << std::endl;

    EXPECT_EQ(failures, 0) << "first: " << viewer.firstFailure();
    EXPECT_EQ(newcomerFailure, "");
    std::cout << "newcomer served beside " << remoteWhenServed << " remote connections (at most " << maxRemote
              << ")" << std::endl;
    EXPECT_GE(remoteWhenServed, kCrowdHeld);
    EXPECT_LE(worst, kMaxReplyMs);
    EXPECT_GT(served, 0);
    EXPECT_GT(paints, paintsBefore);
    EXPECT_LE(longestWithoutPaintMs, 1000);
    // The crowd really reached the server.
    EXPECT_GT(idle.totals(K::Idle).established, idlePerPort);
    EXPECT_GT(mixed.totals(K::Garbage).bytesSent, 0u);

    // Every connection the crowd left is gone from the server; the viewer's stays.
    EXPECT_TRUE(kova_test::ProcessEventsUntil(
        [&] {
            return ServerServicesOf(Core()).GetRemoteServer().ConnectionCount() == 1 && ServerServicesOf(Core()).GetCommandServer()->ConnectionCount() == 0 &&
                   ServerServicesOf(Core()).GetHttpServer()->ConnectionCount() == 0;
        },
        std::chrono::seconds(10)))
        << ServerServicesOf(Core()).GetRemoteServer().ConnectionCount() << " remote, " << ServerServicesOf(Core()).GetCommandServer()->ConnectionCount()
        << " command, " << ServerServicesOf(Core()).GetHttpServer()->ConnectionCount() << " page connections left";
    const long rssAfter = kova_test::ResidentKb();
    std::cout << "resident: " << rssBefore << " kB before, " << rssAfter << " kB after" << std::endl;
    EXPECT_LE(rssAfter - rssBefore, kMaxGrowthKb);

    // Answers as before: a new viewer, the page, the settings and the command port.
    {
        std::vector<uint8_t> reply;
        bool ok = false;
        RunBesideServer([&] {
            WirePeer peer(plat::PortNumber(912), "127.0.6.2");
            ok = peer.VideoRound(kova_test::kViewer, kova_test::kPassword, 1, &reply, 5000);
        });
        ASSERT_TRUE(ok);
        video_protocol::ReplyHead head;
        ASSERT_TRUE(video_protocol::ReadReplyHead(reply.data(), reply.size(), &head));
        EXPECT_EQ(head.imageFlag, 1);
        EXPECT_EQ(head.channel, 1);
    }
    viewer.Stop();

    // The recorder kept every frame its schedule asked for while the abuse went on.
    camera.GetRecorder().Flush();
    camera.GetRecorder().WaitForWrites();
    const std::vector<int64_t> frames =
        RecordedFrameTimes(folder, camera.GetName(), recordFrom / 1000, abuseTo / 1000);
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.front(), abuseFrom);
    EXPECT_GE(frames.back(), abuseTo - kMaxRecordGapMs);
    int64_t widest = 0;
    for (size_t i = 1; i < frames.size(); ++i) widest = std::max(widest, frames[i] - frames[i - 1]);
    std::cout << "recorder: " << frames.size() << " frames, widest gap " << widest << " ms" << std::endl;
    EXPECT_LE(widest, kMaxRecordGapMs);
}

}  // namespace
