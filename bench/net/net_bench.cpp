// The remote video server over loopback only.
//
// "reply": process CPU time (server, coding threads and the one client) per served reply of
// a changing camera picture, against the baseline "encode": one CBlockFrameCodec at the
// server's key interval and quality coding the same pictures. Both report CPU seconds as
// their time, so the closing line is the CPU ratio. The encode, the server's threads and the
// client of this step run on one processor (see RunRequests).
//
// "viewers": rising numbers of viewers, each one connection that asks for the sixteen
// channels in turn, one request in flight, starting a round every 100 ms, while a capture
// thread changes every picture ten times a second. A number of viewers is served when their
// rounds keep their pace (the replies of the rounds due in the timed part all came before
// the end, within 1 %) and no reply took longer than 200 ms from its request. A viewer the server cannot
// keep up with falls behind its rounds without any one reply being slow, so both are
// needed. The first half second, in which the connections make their coders, is not
// counted. The largest such number is printed. Each step runs a few seconds and the steps
// stop at the first failure, so the run is bounded. The viewers and the capture thread run
// on the client's processor, so "one core" is the server's alone.
//
// "reply, server only" is "reply" without the client's own sends and reads.
//
// "no-frame reply" is the round trip of a request answered without a frame: the part of a
// reply's CPU that is sockets, loop and client rather than coding.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "lib/models/user_list.h"
#include "platform/loop/fd_watch.h"
#include "server/channels/channel_count.h"
#include "server/channels/channel_bank.h"
#include "server/net/remote_server.h"
#include "server/net/remote_video_source.h"
#include "lib/protocol/video_protocol.h"
#include "server/net/video_reply_coder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannels = 16;
constexpr int kPictures = 8;

bool Smoke() { return std::getenv("KOVA_BENCH_SMOKE") != nullptr; }

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A moving square on a gradient: delta frames of a few dozen blocks, as a camera gives.
std::vector<uint8_t> Picture(int n, int channel) {
    std::vector<uint8_t> p(kFrameBytes);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            uint8_t* px = &p[static_cast<size_t>(y * kFrameRowBytes + x * 3)];
            px[0] = static_cast<uint8_t>(x * 255 / kFrameWidth + channel * 9);
            px[1] = static_cast<uint8_t>(y * 255 / kFrameHeight);
            px[2] = static_cast<uint8_t>((x + y) / 3);
        }
    const int sx = (n * 11 + channel * 17) % (kFrameWidth - 48), sy = (n * 7) % (kFrameHeight - 48);
    for (int y = sy; y < sy + 48; ++y)
        for (int x = sx; x < sx + 48; ++x) {
            uint8_t* px = &p[static_cast<size_t>(y * kFrameRowBytes + x * 3)];
            px[0] = 240;
            px[1] = static_cast<uint8_t>(n * 29);
            px[2] = 30;
        }
    return p;
}

// The processors this process may run on.
std::vector<int> AllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set)) cpus.push_back(i);
    return cpus;
}

void PinThisThread(int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Where the server and its peers run. When the process may use two processors or more
// (taskset -c A,B), the server (its UI loop, its connection threads and the plain encode it
// is measured against) gets the first and the clients and cameras, other machines in life,
// the second; otherwise all share one.
struct Placement {
    int serverCpu = -1;
    int clientCpu = -1;
};

Placement ThePlacement() {
    static const Placement placement = [] {
        const std::vector<int> cpus = AllowedCpus();
        Placement p;
        if (cpus.size() >= 2) {
            p.serverCpu = cpus[0];
            p.clientCpu = cpus[1];
        }
        return p;
    }();
    return placement;
}

// The server with sixteen cameras and one viewer account, on a free loopback port.
struct Rig {
    Rig() : bank(nullptr) {
        g_nChannels = kChannels;
        for (int i = 0; i < CChannelBank::kCameras; ++i) bank.EnableChannel(i, 1);
        for (int n = 0; n < kPictures; ++n)
            for (int c = 0; c < kChannels; ++c) pictures[static_cast<size_t>(c)].push_back(Picture(n, c));
        users.AddUser("viewer", "password", UserAccount::kRemoteView);
        web.fill(1);
        source = std::make_unique<CRemoteVideoSource>(bank, users, web);
        RemoteServerOptions options;
        options.videoPort = 0;
        options.maxSessions = 1024;  // the measurement goes past the guard's limits
        options.maxSessionsPerAccount = 1024;  // every viewer logs in as one account
        // The server's threads start where the thread that starts it runs.
        PinThisThread(ThePlacement().serverCpu);
        server = std::make_unique<CRemoteServer>(options);
        if (!server->Start(source.get())) std::abort();
    }
    void Show(int n) {
        for (int c = 0; c < kChannels; ++c)
            bank.DeliverCameraFrame(c, pictures[static_cast<size_t>(c)][static_cast<size_t>(n % kPictures)].data());
    }

    CChannelBank bank;
    CUserList users;
    CWebViewFlags web;
    std::array<std::vector<std::vector<uint8_t>>, kChannels> pictures;
    std::unique_ptr<CRemoteVideoSource> source;
    std::unique_ptr<CRemoteServer> server;
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

// Connects from 127.<group>.x.y: as many viewers share one address as the server allows
// from one, and each step of the measurement uses a group of its own, clear of connections
// of the step before that the server may not have seen end yet.
int Connect(int port, int viewer, int group = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const uint32_t perAddress = static_cast<uint32_t>(RemoteServerOptions().maxSessionsPerPeer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7F000000u + (static_cast<uint32_t>(group) << 16) + 1u +
                                  static_cast<uint32_t>(viewer) / perAddress);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// One viewer's connection as the client sees it: a request out, bytes in until the reply's
// length is complete.
struct Viewer {
    int fd = -1;
    // One request is in flight at a time, so nothing of a next reply can follow the bytes
    // of this one: each read may take as much as the buffer holds.
    std::vector<uint8_t> in = std::vector<uint8_t>(video_protocol::kReplyBufferBytes);
    size_t have = 0;
    uint8_t request[video_protocol::kRequestBytes] = {};
    int requestChannel = -1;  // the channel `request` asks for
    int channel = 0;
    bool waiting = false;
    Clock::time_point asked{};
    Clock::time_point roundStart{};
    Clock::time_point roundDue{};  // when the round in progress was due

    void Ask(Clock::time_point now) {
        if (requestChannel != channel) {
            video_protocol::WriteRequest(request, "viewer", "password", channel);
            requestChannel = channel;
        }
        ::send(fd, request, sizeof request, MSG_NOSIGNAL);
        asked = now;
        waiting = true;
    }
    // One read of what is there; true when the reply is whole.
    bool Read() {
        const ssize_t n = ::recv(fd, in.data() + have, in.size() - have, 0);
        if (n > 0) have += static_cast<size_t>(n);
        if (have < video_protocol::kHeadBytes) return false;
        int32_t length = 0;
        std::memcpy(&length, in.data() + video_protocol::kReplyLength, sizeof length);
        const size_t whole = std::min(in.size(), video_protocol::kNoFrameReplyBytes + static_cast<size_t>(std::max(length, 0)));
        if (have < whole) return false;
        have = 0;
        return true;
    }
};

// What one step of viewers got.
struct StepResult {
    double worstMs = 0;  // slowest reply of the timed part
    long asked = 0;      // replies of the rounds due in the timed part
    long received = 0;   // of those, the replies that came before the end
    long replies = 0;    // every reply, counted part or not

    bool KeptPace() const { return asked > 0 && static_cast<double>(received) >= 0.99 * static_cast<double>(asked); }
    bool Served() const { return KeptPace() && worstMs <= 200.0; }
};

// Drives `viewers` connections for `seconds` on this thread.
StepResult RunViewers(std::vector<Viewer>& viewers, double seconds) {
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    constexpr auto kRound = std::chrono::milliseconds(100);
    // The first rounds set up each connection's coders with key frames; they are not
    // counted. A round counts when it falls due in the timed part and has its whole 100 ms
    // before the end.
    const auto timedFrom = start + std::chrono::milliseconds(500);
    StepResult result;
    for (size_t i = 0; i < viewers.size(); ++i) {  // spread the rounds over the 100 ms
        Viewer& v = viewers[i];
        v.roundStart = start + std::chrono::microseconds(100000 * static_cast<long>(i) / static_cast<long>(viewers.size()));
        for (auto due = v.roundStart; due + kRound <= end; due += kRound)
            if (due >= timedFrom) result.asked += kChannels;
    }
    std::vector<pollfd> fds(viewers.size());
    while (Clock::now() < end) {
        const auto now = Clock::now();
        for (size_t i = 0; i < viewers.size(); ++i) {
            Viewer& v = viewers[i];
            if (!v.waiting && now >= v.roundStart) {
                v.channel = 0;
                v.roundDue = v.roundStart;
                v.roundStart += kRound;
                v.Ask(now);
            }
            fds[i] = {v.fd, POLLIN, 0};
        }
        ::poll(fds.data(), fds.size(), 2);
        for (size_t i = 0; i < viewers.size(); ++i) {
            Viewer& v = viewers[i];
            if (!(fds[i].revents & POLLIN) || !v.waiting || !v.Read()) continue;
            const auto got = Clock::now();
            if (v.asked >= timedFrom)
                result.worstMs = std::max(result.worstMs, std::chrono::duration<double, std::milli>(got - v.asked).count());
            // A viewer the server cannot keep up with starts its rounds later and later, so the
            // last rounds due never get their replies.
            if (v.roundDue >= timedFrom && v.roundDue + kRound <= end) ++result.received;
            ++result.replies;
            v.waiting = false;
            if (++v.channel < kChannels) v.Ask(got);
        }
    }
    return result;
}

int g_viewersServed = 0;
double g_worstAtServed = 0;

}  // namespace

static void BM_PlainEncode(benchmark::State& state) {
    Rig& rig = TheRig();
    CBlockFrameCodec coder;
    coder.SetKeyInterval(CVideoReplyCoder::kKeyInterval);
    coder.SetQuality(CVideoReplyCoder::kQuality);
    std::vector<uint8_t> out(video_protocol::kMaxCodedBytes);
    int n = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        FrameCodecHeader header{};
        int bytes = 0;
        coder.Encode(&header, rig.pictures[0][static_cast<size_t>(n++ % kPictures)].data(), out.data(),
                     static_cast<int>(out.size()), &bytes);
        benchmark::DoNotOptimize(bytes);
        state.SetIterationTime(ProcessCpuSeconds() - before);
    }
}
BENCHMARK(BM_PlainEncode)->Name("encode")->UseManualTime()->Unit(benchmark::kMicrosecond);

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// One request and its whole reply, for `channel`; CPU seconds per iteration: of the whole
// process, or with `serverOnly` without the client's own (the CPU of this thread, which runs
// only the client while the server serves its connections on threads of its own). The client
// waits on its socket, not on the UI loop: the loop has nothing to do for a request, and its
// wake-up for the client's socket is the client's cost, not the server's. Should the loop be
// needed after all, it is run after 5 ms without a reply, and its CPU is the server's.
// The first replies (the connection's accept and its coder's first key frame) are not timed.
//
// The client runs on the server's processor here (the one the encode ran on), unlike the
// viewers' step, which measures what one core serves. This step measures CPU time, which
// sharing a processor does not add to, and a client on another processor makes each reply's
// send wake it there: an interprocessor interrupt that the sending server thread pays, a
// few microseconds in a virtual machine, for a wake-up that in life happens on the viewer's
// machine. Left to the scheduler, the client landed on either processor from run to run,
// and the figure with it (1.2 to 1.9 times the encode on the same machine).
static void RunRequests(benchmark::State& state, int channel, bool serverOnly) {
    Rig& rig = TheRig();
    Viewer v;
    v.fd = Connect(rig.server->VideoPort(), 0);
    v.channel = channel;
    double loop = 0;  // CPU of this thread in the UI loop, in this iteration
    const auto reply = [&] {
        for (;;) {
            pollfd p{v.fd, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                if (v.Read()) return;
                continue;
            }
            const double before = ThreadCpuSeconds();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            loop += ThreadCpuSeconds() - before;
        }
    };
    int n = 0;
    for (int i = 0; i < 2; ++i) {
        v.Ask(Clock::now());
        reply();
    }
    for (auto _ : state) {
        rig.bank.DeliverCameraFrame(0, rig.pictures[0][static_cast<size_t>(n++ % kPictures)].data());
        loop = 0;
        const double before = ProcessCpuSeconds();
        const double threadBefore = ThreadCpuSeconds();
        v.Ask(Clock::now());
        reply();
        const double client = ThreadCpuSeconds() - threadBefore - loop;
        state.SetIterationTime(ProcessCpuSeconds() - before - (serverOnly ? client : 0.0));
    }
    ::close(v.fd);
}

static void BM_ServerReply(benchmark::State& state) { RunRequests(state, 0, false); }
BENCHMARK(BM_ServerReply)->Name("reply")->UseManualTime()->Unit(benchmark::kMicrosecond);

static void BM_ServerReplyServerOnly(benchmark::State& state) { RunRequests(state, 0, true); }
BENCHMARK(BM_ServerReplyServerOnly)->Name("reply, server only")->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same round trip for the title channel, which is answered without a frame: what the
// sockets, the loop and the client cost without any coding.
static void BM_ServerNoFrame(benchmark::State& state) { RunRequests(state, CChannelBank::kCaptureCameras, false); }
BENCHMARK(BM_ServerNoFrame)->Name("no-frame reply")->UseManualTime()->Unit(benchmark::kMicrosecond);

// Lets the server see the ends of the last step's connections before the next one starts:
// a server that fell behind may take a few seconds to end a full house of sessions, and a
// step that began meanwhile would find its connections closed at the session limit.
void WaitForNoConnections(Rig& rig) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (rig.server->ConnectionCount() > 0 && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (rig.server->ConnectionCount() > 0) {
        std::fprintf(stderr, "the server still holds %zu connections 30 s after their peers closed\n",
                     rig.server->ConnectionCount());
        std::abort();
    }
}

static void BM_Viewers(benchmark::State& state) {
    Rig& rig = TheRig();
    const double seconds = Smoke() ? 0.3 : 3.0;
    const int steps[] = {16, 32, 48, 64, 80, 96, 128, 160, 192, 256};
    const int clientCpu = ThePlacement().clientCpu;
    if (clientCpu >= 0)
        std::printf("  server on processor %d, viewers and cameras on processor %d\n", ThePlacement().serverCpu, clientCpu);
    else
        std::printf("  server, viewers and cameras share one processor\n");
    for (auto _ : state) {
        g_viewersServed = 0;
        int group = 0;
        for (int count : steps) {
            ++group;
            if (Smoke() && count > 16) break;
            std::vector<Viewer> viewers(static_cast<size_t>(count));
            std::atomic<bool> stop{false};
            std::thread capture([&] {
                PinThisThread(clientCpu);
                for (int n = 0; !stop; ++n) {
                    rig.Show(n);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
            StepResult result;
            // The clients connect from their own thread: the server accepts on this one.
            const int port = rig.server->VideoPort();
            std::thread clients([&] {
                PinThisThread(clientCpu);
                for (int i = 0; i < count; ++i) viewers[static_cast<size_t>(i)].fd = Connect(port, i, group);
                result = RunViewers(viewers, seconds);
            });
            QEventLoop loop;
            std::atomic<bool> finished{false};
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (finished) loop.quit();
            });
            poll.start(20);
            std::thread waiter([&] {
                clients.join();
                finished = true;
            });
            loop.exec();
            waiter.join();
            stop = true;
            capture.join();
            for (Viewer& v : viewers) ::close(v.fd);
            WaitForNoConnections(rig);
            std::printf("  %d viewers: %ld of %ld replies of the rounds due, %ld in all, slowest %.1f ms%s\n", count,
                        result.received, result.asked, result.replies, result.worstMs,
                        result.Served() ? "" : (result.KeptPace() ? " (too slow)" : " (rounds fell behind)"));
            if (!result.Served()) break;
            g_viewersServed = count;
            g_worstAtServed = result.worstMs;
        }
    }
    state.counters["viewers"] = g_viewersServed;
    std::printf("viewers served, every round within its 100 ms and every reply within 200 ms: %d (goal: at least 64), slowest %.1f ms\n",
                g_viewersServed, g_worstAtServed);
}
BENCHMARK(BM_Viewers)->Name("viewers")->Iterations(1)->Unit(benchmark::kMillisecond);

// Memory a connection holds at its worst: it has asked for every channel, so all eighteen
// coders exist. Measured as the growth of the resident set over a number of such
// connections; printed, not timed.
static void BM_SessionMemory(benchmark::State& state) {
    Rig& rig = TheRig();
    const int sessions = Smoke() ? 2 : 16;
    for (auto _ : state) {
        const auto resident = [] {
            long pages = 0, rss = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
                std::fclose(f);
            }
            return static_cast<double>(rss) * static_cast<double>(sysconf(_SC_PAGESIZE));
        };
        WaitForNoConnections(rig);
        const double before = resident();
        std::vector<Viewer> viewers(static_cast<size_t>(sessions));
        // One at a time, each accepted before the next: the listener's backlog is short.
        for (int i = 0; i < sessions; ++i) {
            viewers[static_cast<size_t>(i)].fd = Connect(rig.server->VideoPort(), i, 200);
            while (rig.server->ConnectionCount() < static_cast<size_t>(i + 1))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        for (int channel = 0; channel <= video_protocol::kPlaybackRequest; ++channel) {
            if (channel == CChannelBank::kCaptureCameras) continue;  // the title channel is never coded
            for (Viewer& v : viewers) {
                v.channel = channel;
                v.Ask(Clock::now());
            }
            for (Viewer& v : viewers)
                while (!v.Read()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const double perSession = (resident() - before) / sessions;
        for (Viewer& v : viewers) ::close(v.fd);
        WaitForNoConnections(rig);
        state.counters["MB per session"] = perSession / 1e6;
        std::printf("memory per connection that asked every channel: %.2f MB; %d such connections: %.0f MB\n",
                    perSession / 1e6, RemoteServerOptions().maxSessions,
                    perSession * RemoteServerOptions().maxSessions / 1e6);
    }
}
BENCHMARK(BM_SessionMemory)->Name("session memory")->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return kova_bench::RunWithRatios(argc, argv,
                                     {{"CPU per reply against a plain encode", "reply/manual_time", "encode/manual_time"},
                                      {"server CPU per reply against a plain encode", "reply, server only/manual_time",
                                       "encode/manual_time"}});
}
