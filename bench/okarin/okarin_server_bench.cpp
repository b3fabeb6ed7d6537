// The browser viewer against the built server program on loopback, as a user runs it: the
// server started as its own process with sixteen simulated cameras and a viewing account, the
// viewer session in this process on the event loop, polling every channel at 100 ms (sound
// every 3 s) and drawing each picture into its cell of the 16-cell layout.
//
// "displayed frame, server": this process's CPU seconds per picture drawn (received,
// gathered, checked, decoded, drawn). The server's own CPU is its process's, not counted.
// "decode, same frames": the block codec's decode alone of the very frames the viewer
// received (their bytes copied as they arrived during the first sixth of the run, at most a
// few megabytes a connection), decoded again in order after the run. The closing line is the CPU ratio of the two.
// "request and reply alone, server": the protocol's own cost per frame, with the least a
// client can do: sixteen bare connections, one thread asleep in epoll between replies, each
// reply gathered and checked, nothing decoded or drawn. Its ratio to the decode is the floor
// under the viewer's.
//
// The counters give the resident memory after the first sixth of the run and at its end
// (OKARIN_BENCH_SECONDS, 30 by default; 600 for the ten-minute check). The server program is
// the one of this build tree; KOVA_PORT_OFFSET shifts its ports (47000 when unset). Smoke runs
// skip both: they would start a whole server.
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/resident_memory.h"
#include "lib/codec/block_frame_codec.h"
#include "lib/models/user_list.h"
#include "lib/protocol/video_reply_gatherer.h"
#include "platform/base/ports.h"
#include "platform/draw/back_buffer.h"
#include "tests/e2e/server_setup.h"
#include "tests/support/server_program.h"
#include "tests/support/temp_dir.h"
#include "webcontrol/viewer/async_link.h"
#include "webcontrol/viewer/layout_renderer.h"
#include "webcontrol/viewer/session/viewer_session.h"

namespace {

constexpr size_t kCopyBytesPerConnection = 4 << 20;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The bytes one video connection received, in order.
struct ReceivedStream {
    int channel = -1;  // asked for, read from the first request
    std::vector<uint8_t> bytes;
};
std::vector<std::unique_ptr<ReceivedStream>> g_streams;
long g_framesDrawn = 0;
// Copies stop before the first memory sample, so that what the bench keeps is not counted as
// the viewer's growth.
bool g_copying = true;
double g_viewerCpuPerFrame = 0;

// A loop socket that also keeps a copy of what a video connection reads.
class CopyingLink : public okarin::Link, public okarin::LinkEvents {
public:
    explicit CopyingLink(okarin::LinkEvents* owner) : owner_(owner), inner_(std::make_unique<okarin::AsyncLink>(this)) {}
    bool Connect(const std::string& address, int port) override {
        if (port == plat::PortNumber(912)) {
            g_streams.push_back(std::make_unique<ReceivedStream>());
            stream_ = g_streams.back().get();
        }
        return inner_->Connect(address, port);
    }
    long Send(const void* data, size_t size) override {
        if (stream_ && stream_->channel < 0 && size == video_protocol::kRequestBytes)
            std::memcpy(&stream_->channel, static_cast<const uint8_t*>(data) + video_protocol::kChannelOffset, 4);
        return inner_->Send(data, size);
    }
    void Close() override { inner_->Close(); }

private:
    void OnLinkConnected(int error) override { owner_->OnLinkConnected(error); }
    void OnLinkData(const uint8_t* data, size_t size) override {
        if (g_copying && stream_ && stream_->bytes.size() < kCopyBytesPerConnection) stream_->bytes.insert(stream_->bytes.end(), data, data + size);
        owner_->OnLinkData(data, size);  // may delete this link: nothing of it is used after
    }
    void OnLinkClosed() override { owner_->OnLinkClosed(); }

    okarin::LinkEvents* owner_;
    std::unique_ptr<okarin::AsyncLink> inner_;
    ReceivedStream* stream_ = nullptr;
};

class BenchHost : public okarin::SessionHost {
public:
    std::unique_ptr<okarin::Link> MakeLink(okarin::LinkEvents* events) override {
        return std::make_unique<CopyingLink>(events);
    }
    void DrawChannel(int channel) override {
        ++g_framesDrawn;
        if (renderer) renderer->DrawChannel(channel);
    }
    void Beep() override {}
    void ShowMessage(const std::string&) override {}
    okarin::CLayoutRenderer* renderer = nullptr;
};

// The built server with sixteen cameras and one viewing account, on shifted ports.
class RunningServer {
public:
    RunningServer() {
        const char* env = std::getenv("KOVA_PORT_OFFSET");
        const int offset = env && std::atoi(env) > 0 ? std::atoi(env) : 47000;
        setenv("KOVA_PORT_OFFSET", std::to_string(offset).c_str(), 1);  // the viewer's ports
        kova_test::ServerProgramOptions options;
        options.program = KOVA_SERVER_PROGRAM;
        options.root = folder_.path();
        options.portOffset = offset;
        options.syntheticDevices = 8;
        options.syntheticFps = 20;  // ten pictures a second for each of a device's two cameras
        server_ = std::make_unique<kova_test::ServerProgram>(options);
        kova_test::ServerSetup setup;
        setup.cameras = 16;
        setup.accounts = {{"bench", "bench-secret", UserAccount::kRemoteView}};
        kova_test::WriteServerSetup(*server_, setup);
        started_ = server_->Start(&why_);
    }
    ~RunningServer() {
        if (server_->Running()) server_->Stop();
    }
    bool started() const { return started_; }
    const std::string& why() const { return why_; }

private:
    kova_test::TempDir folder_;
    std::unique_ptr<kova_test::ServerProgram> server_;
    bool started_ = false;
    std::string why_;
};

double RunSeconds() {
    const char* env = std::getenv("OKARIN_BENCH_SECONDS");
    return env && std::atof(env) > 0 ? std::atof(env) : 30;
}

// The built server for one bench, or null when the bench is skipped (and why is given).
std::unique_ptr<RunningServer> StartServer(benchmark::State& state) {
    if (std::getenv("KOVA_BENCH_SMOKE")) {
        state.SkipWithError("starts the whole server; not in smoke runs");
        return nullptr;
    }
    auto server = std::make_unique<RunningServer>();
    if (!server->started()) {
        state.SkipWithError(("the server program did not start: " + server->why()).c_str());
        return nullptr;
    }
    return server;
}

void BM_DisplayedFrameFromServer(benchmark::State& state) {
    const std::unique_ptr<RunningServer> server = StartServer(state);
    if (!server) return;
    const int runMs = static_cast<int>(RunSeconds() * 1000);
    for (auto _ : state) {
        BenchHost host;
        okarin::CViewerSession session(host, "OkarinServerBench");
        plat::BackBuffer buffer;
        okarin::CLayoutRenderer renderer(session, buffer);
        host.renderer = &renderer;
        session.layout().SetLayout(0);
        session.serverAddress = "127.0.0.1";
        session.userName = "bench";
        session.password = "bench-secret";
        g_framesDrawn = 0;
        double early = 0;
        const double start = CpuSeconds();
        session.Connect();
        QEventLoop loop;
        QTimer video, sound, sixth;
        QObject::connect(&video, &QTimer::timeout, [&] { session.PollVideo(); });
        QObject::connect(&sound, &QTimer::timeout, [&] { session.PollAudio(); });
        QObject::connect(&sixth, &QTimer::timeout, [&] {
            g_copying = false;
            early = kova_bench::ResidentBytes();
        });
        sixth.setSingleShot(true);
        video.start(100);
        sound.start(3000);
        sixth.start(runMs / 6);
        QTimer::singleShot(runMs, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = CpuSeconds() - start;
        g_viewerCpuPerFrame = g_framesDrawn > 0 ? cpu / static_cast<double>(g_framesDrawn) : 0;
        state.SetIterationTime(g_viewerCpuPerFrame);
        state.counters["frames"] = static_cast<double>(g_framesDrawn);
        state.counters["viewer_cpu_s"] = cpu;
        state.counters["rss_kb_early"] = early / 1024;
        state.counters["rss_kb_end"] = kova_bench::ResidentBytes() / 1024;
    }
}

void BM_DecodeSameFrames(benchmark::State& state) {
    if (g_streams.empty()) {
        state.SkipWithError("no frames: the server run did not take place");
        return;
    }
    std::vector<uint8_t> picture(230400);
    for (auto _ : state) {
        double cpu = 0;
        long frames = 0;
        for (const auto& stream : g_streams) {
            CBlockFrameCodec codec;
            video_protocol::ReplyGatherer* gatherer = nullptr;
            std::unique_ptr<video_protocol::ReplyGatherer> owner;
            const uint8_t* at = stream->bytes.data();
            size_t left = stream->bytes.size();
            while (left > 0) {
                if (!gatherer) {
                    owner = std::make_unique<video_protocol::ReplyGatherer>(stream->channel);
                    gatherer = owner.get();
                }
                size_t used = 0;
                const auto result = gatherer->Add(at, left, &used);
                at += used;
                left -= used;
                if (result == video_protocol::ReplyGatherer::State::NeedMore) break;
                if (result == video_protocol::ReplyGatherer::State::Complete && gatherer->Head().imageFlag) {
                    const std::vector<uint8_t>& f = gatherer->Frame();
                    const double t = CpuSeconds();
                    codec.Decode(&gatherer->Head().header, 50, picture.data(), f.data(), static_cast<int>(f.size()),
                                 picture.data());
                    cpu += CpuSeconds() - t;
                    ++frames;
                }
                if (result == video_protocol::ReplyGatherer::State::Bad) break;
                gatherer = nullptr;
            }
        }
        state.SetIterationTime(frames > 0 ? cpu / static_cast<double>(frames) : 0);
        state.counters["frames"] = static_cast<double>(frames);
    }
}

// Sixteen bare video connections on one epoll set, with a timer that asks every channel
// without a request in flight for its next frame every 100 ms. Replies are gathered and
// checked, nothing more.
class BareVideoClients {
public:
    static constexpr int kChannels = 16;
    BareVideoClients() {
        std::fill(std::begin(fds_), std::end(fds_), -1);
        Watch(timer_, kChannels);
        const itimerspec every{{0, 100000000}, {0, 100000000}};
        timerfd_settime(timer_, 0, &every, nullptr);
    }
    ~BareVideoClients() {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
        close(timer_);
        close(epoll_);
    }
    bool Connect() {
        for (int c = 0; c < kChannels; ++c) {
            fds_[c] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(plat::PortNumber(912)));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fds_[c], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
            Watch(fds_[c], c);
        }
        return true;
    }
    // Waits up to 200 ms for what comes and handles it; returns the frames completed.
    long Step() {
        epoll_event events[kChannels + 1];
        const int n = epoll_wait(epoll_, events, kChannels + 1, 200);
        long frames = 0;
        for (int i = 0; i < n; ++i) {
            const int c = static_cast<int>(events[i].data.u32);
            if (c == kChannels)
                AskAll();
            else
                frames += Receive(c) ? 1 : 0;
        }
        return frames;
    }

private:
    void Watch(int fd, int id) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u32 = static_cast<uint32_t>(id);
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
    }
    void AskAll() {
        uint64_t ticks;
        (void)!read(timer_, &ticks, sizeof ticks);
        uint8_t request[video_protocol::kRequestBytes];
        for (int c = 0; c < kChannels; ++c) {
            if (gatherers_[c]) continue;  // one request in flight
            video_protocol::WriteRequest(request, "bench", "bench-secret", c);
            if (send(fds_[c], request, sizeof request, MSG_NOSIGNAL) == sizeof request)
                gatherers_[c].emplace(c);
        }
    }
    // True when a reply with a frame was completed.
    bool Receive(int c) {
        const ssize_t got = recv(fds_[c], buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (got <= 0 || !gatherers_[c]) return false;
        size_t used = 0;
        const auto result = gatherers_[c]->Add(buffer_.data(), static_cast<size_t>(got), &used);
        if (result == video_protocol::ReplyGatherer::State::NeedMore) return false;
        const bool frame =
            result == video_protocol::ReplyGatherer::State::Complete && gatherers_[c]->Head().imageFlag;
        gatherers_[c].reset();
        return frame;
    }

    const int epoll_ = epoll_create1(EPOLL_CLOEXEC);
    const int timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    int fds_[kChannels];
    std::optional<video_protocol::ReplyGatherer> gatherers_[kChannels];  // a request in flight
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(65536);
};

// The protocol's own floor: the bare connections' CPU per frame, one thread asleep in epoll.
void BM_RequestAndReplyAlone(benchmark::State& state) {
    const std::unique_ptr<RunningServer> server = StartServer(state);
    if (!server) return;
    BareVideoClients clients;
    if (!clients.Connect()) {
        state.SkipWithError("no connection");
        return;
    }
    const double runSeconds = RunSeconds();
    for (auto _ : state) {
        long frames = 0;
        const double start = CpuSeconds();
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(runSeconds);
        do frames += clients.Step();
        while (std::chrono::steady_clock::now() < end);
        const double cpu = CpuSeconds() - start;
        state.SetIterationTime(frames > 0 ? cpu / static_cast<double>(frames) : 0);
        state.counters["frames"] = static_cast<double>(frames);
    }
}

BENCHMARK(BM_DisplayedFrameFromServer)->Name("displayed frame, server")->UseManualTime()->Iterations(1);
BENCHMARK(BM_DecodeSameFrames)->Name("decode, same frames")->UseManualTime()->Iterations(1);
BENCHMARK(BM_RequestAndReplyAlone)->Name("request and reply alone, server")->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Off screen: a benchmark needs no display (the server program it starts inherits this).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return kova_bench::RunWithRatios(
        argc, argv,
        {{"CPU per displayed frame, server", "displayed frame, server/iterations:1/manual_time",
          "decode, same frames/iterations:1/manual_time"},
         {"CPU per frame of the bare protocol, server", "request and reply alone, server/iterations:1/manual_time",
          "decode, same frames/iterations:1/manual_time"}});
}
