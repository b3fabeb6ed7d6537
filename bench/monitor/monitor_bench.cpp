// The monitoring client's video connection to the remote video server over loopback.
//
// "client frame": CPU time of the client's thread (its socket, the reply's checks, the
// decode, the camera's frame buffer and the drawing into the live display) per displayed
// frame, sixteen changing cameras asked for in turn. The server's coding runs on its own
// threads, so only the client's thread is counted. "client frame, recording" is the same
// with every frame also kept in the local day files. The baseline "decode": one
// CBlockFrameCodec decoding the same kind of frames (the server's quality and key interval)
// alone. The closing lines are the CPU ratios; recording's own share is their difference.
// "record alone" is that share measured by itself: the recorder's CPU per frame for the
// decoded pictures of "decode", without the network.
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "lib/codec/block_frame_codec.h"
#include "lib/models/user_list.h"
#include "monitor/received_frame_recorder.h"
#include "monitor/remote_video_client.h"
#include "platform/draw/back_buffer.h"
#include "server/channels/channel_bank.h"
#include "server/display/dvr_system.h"
#include "server/net/remote_server.h"
#include "server/recording/recorder.h"
#include "server/net/remote_video_source.h"
#include "server/net/video_reply_coder.h"

namespace {

constexpr int kChannels = 16;
constexpr int kPictures = 8;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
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
    const int sx = 20 + n * 30, sy = 40 + (n % 4) * 30;
    for (int y = sy; y < sy + 48; ++y)
        for (int x = sx; x < sx + 48; ++x) {
            uint8_t* px = &p[static_cast<size_t>(y * kFrameRowBytes + x * 3)];
            px[0] = px[1] = px[2] = 240;
        }
    return p;
}

struct Pictures {
    std::vector<std::vector<uint8_t>> all;
    Pictures() {
        for (int c = 0; c < kChannels; ++c)
            for (int n = 0; n < kPictures; ++n) all.push_back(Picture(n, c));
    }
    const std::vector<uint8_t>& Get(int channel, int n) const { return all[static_cast<size_t>(channel * kPictures + n % kPictures)]; }
};
const Pictures& AllPictures() {
    static const Pictures p;
    return p;
}

// The sixteen channels' frames as the server codes them (a coder per channel) and as the
// client decodes them (a decoder and a picture per channel).
struct ChannelFrames {
    std::vector<CBlockFrameCodec> coders, decoders;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<uint8_t> coded;
    FrameCodecHeader header{};
    int bytes = 0;
    ChannelFrames()
        : coders(kChannels),
          decoders(kChannels),
          pictures(kChannels, std::vector<uint8_t>(kFrameBytes)),
          coded(kFrameBytes) {
        for (auto& c : coders) {
            c.SetKeyInterval(CVideoReplyCoder::kKeyInterval);
            c.SetQuality(CVideoReplyCoder::kQuality);
        }
    }
    // Codes picture `n` of `channel` into `header`, `coded` and `bytes`.
    void Code(int channel, int n) {
        header = FrameCodecHeader{};
        coders[static_cast<size_t>(channel)].Encode(&header, AllPictures().Get(channel, n).data(), coded.data(),
                                                    kFrameBytes, &bytes);
    }
    // Decodes the frame coded last onto the channel's picture.
    void Decode(int channel) {
        uint8_t* picture = pictures[static_cast<size_t>(channel)].data();
        decoders[static_cast<size_t>(channel)].Decode(&header, CRemoteVideoClient::kDecodeQuality, picture,
                                                      coded.data(), bytes, picture);
    }
};

// Rounds of the sixteen channels: `untimed(c, n)` then `timed(c)` for each channel `c` of
// round `n`; an iteration's time is the thread's CPU in `timed` per channel.
template <typename Untimed, typename Timed>
void ChannelRounds(benchmark::State& state, Untimed untimed, Timed timed) {
    int n = 0;
    for (auto _ : state) {
        double spent = 0;
        for (int c = 0; c < kChannels; ++c) {
            untimed(c, n);
            const double before = ThreadCpuSeconds();
            timed(c);
            spent += ThreadCpuSeconds() - before;
        }
        ++n;
        state.SetIterationTime(spent / kChannels);
    }
}

void BM_Decode(benchmark::State& state) {
    ChannelFrames frames;
    ChannelRounds(state, [&](int c, int n) { frames.Code(c, n); }, [&](int c) { frames.Decode(c); });
}
BENCHMARK(BM_Decode)->Name("decode")->UseManualTime()->Unit(benchmark::kMicrosecond);

// The recorder alone on the client's thread: the same frames as "decode", each decoded picture
// and its header's map handed to the recorder as the client hands them (the writer thread's
// appends are not counted, as in "client frame, recording").
void BM_RecordAlone(benchmark::State& state) {
    ChannelFrames frames;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-monitor-bench-record";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        CReceivedFrameRecorder recorder;
        ChannelRounds(
            state,
            [&](int c, int n) {
                frames.Code(c, n);
                frames.Decode(c);
            },
            [&](int c) {
                recorder.Record(folder.string(), c, "CH" + std::to_string(c + 1),
                                frames.pictures[static_cast<size_t>(c)].data(), time(nullptr), frames.header.blockMap);
            });
        recorder.FlushAndWait();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_RecordAlone)->Name("record alone")->UseManualTime()->Unit(benchmark::kMicrosecond);

// The site: sixteen cameras and the real remote video server on a free port.
struct Site {
    CChannelBank bank{nullptr};
    CUserList users;
    CWebViewFlags web;
    std::unique_ptr<CRemoteVideoSource> source;
    std::unique_ptr<CRemoteServer> server;
    Site() {
        g_nChannels = kChannels;
        for (int c = 0; c < kChannels; ++c) {
            bank.EnableChannel(c, 1);
            bank.StoreCapturedFrame(c, AllPictures().Get(c, 0).data());
        }
        web.fill(1);
        users.AddUser("admin", "secret", UserAccount::kRemoteView);
        source = std::make_unique<CRemoteVideoSource>(bank, users, web);
        RemoteServerOptions options;
        options.videoPort = options.audioPort = options.settingsPort = 0;
        options.audioInput = [] { return std::unique_ptr<IPcmSource>(); };
        server = std::make_unique<CRemoteServer>(options);
        server->Start(source.get(), nullptr);
    }
};

void ClientFrames(benchmark::State& state, bool recording) {
    Site site;
    plat::BackBuffer buffer;
    CDvrSystem system(nullptr, buffer);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-monitor-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    CRemoteVideoClient client(system, "admin", "secret", recording ? folder.string() : std::string());
    // The cost of a frame, not the pace: each round asks at once, as new pictures are there.
    client.SetMinAskMs(0);
    if (!client.ConnectTo("127.0.0.1", site.server->VideoPort())) {
        state.SkipWithError("no connection");
        return;
    }
    // Sleeps in the loop until the socket has something, as the program does: a loop that
    // polls would count its own spinning as the client's CPU. A timer wakes it now and then,
    // so a site that stopped sending ends the run.
    QTimer wake;
    wake.start(100);
    auto pumpUntil = [&](uint64_t frames) {
        for (int i = 0; i < 100000 && client.FramesReceived() < frames; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return client.FramesReceived() >= frames;
    };
    if (!pumpUntil(kChannels)) {  // the first round: connection and key frames
        state.SkipWithError("no frames");
        return;
    }
    int n = 1;
    for (auto _ : state) {
        // New pictures for the next round, as capture brings them.
        for (int c = 0; c < kChannels; ++c) site.bank.StoreCapturedFrame(c, AllPictures().Get(c, n).data());
        ++n;
        const uint64_t target = client.FramesReceived() + kChannels;
        const double before = ThreadCpuSeconds();
        if (!pumpUntil(target)) {
            state.SkipWithError("the frames stopped");
            break;
        }
        state.SetIterationTime((ThreadCpuSeconds() - before) / kChannels);
    }
    // The recorder's writer may still be appending: the folder goes once it is done.
    client.Recorder().FlushAndWait();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void BM_ClientFrame(benchmark::State& state) { ClientFrames(state, false); }
void BM_ClientFrameRecording(benchmark::State& state) { ClientFrames(state, true); }
BENCHMARK(BM_ClientFrame)->Name("client frame")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientFrameRecording)->Name("client frame, recording")->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- the cost of sixteen live cameras ----
//
// "live, paced" and "live, every reply": the client against sixteen cameras of the real server
// for kLiveSeconds of wall time, cameras 0-7 moving at 30 frames a second and 8-15 still,
// recording. The first asks each camera no sooner than kMinAskMs after its last request and
// leaves out the records of replies in which nothing changed; the second (the baseline) asks
// without pause and records every reply, as the client did before. An iteration's time is
// the client thread's CPU over the window (after a second of start-up); the counters are
// replies per camera-second (all cameras), records per camera-second of the still cameras,
// the day files' bytes per camera-minute (start-up included), and the client's CPU in
// percent of a core.
// "server recording": what the server's own recorder writes for the same cameras recording
// continuously at its highest rate (8 a second), per camera-minute, moving and still.
constexpr double kLiveSeconds = 3;
constexpr int kMoving = 8;
constexpr int kCameraFps = 30;

uint64_t FolderBytes(const std::filesystem::path& folder) {
    uint64_t bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file(error)) bytes += entry.file_size(error);
    return bytes;
}

void LiveCameras(benchmark::State& state, bool paced) {
    Site site;
    std::atomic<bool> stop{false};
    // The moving cameras' capture, at their frame rate.
    std::thread capture([&] {
        for (int n = 1; !stop; ++n) {
            for (int c = 0; c < kMoving; ++c) site.bank.StoreCapturedFrame(c, AllPictures().Get(c, n).data());
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kCameraFps));
        }
    });
    plat::BackBuffer buffer;
    CDvrSystem system(nullptr, buffer);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-monitor-bench-live";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        CRemoteVideoClient client(system, "admin", "secret", folder.string());
        if (!paced) {
            client.SetMinAskMs(0);
            client.Recorder().SetKeepUnchanged(true);
        }
        QTimer wake;
        wake.start(50);
        if (!client.ConnectTo("127.0.0.1", site.server->VideoPort())) state.SkipWithError("no connection");
        // The first rounds (the connection, the key frames) are left out of the window.
        const auto connected = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - connected < std::chrono::seconds(1))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (auto _ : state) {
            const uint64_t frames = client.FramesReceived();
            uint64_t still = 0;
            for (int c = kMoving; c < kChannels; ++c) still += client.Recorder().RecordsTaken(c);
            const double cpu = ThreadCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            double wall = 0;
            while ((wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()) < kLiveSeconds)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double spent = ThreadCpuSeconds() - cpu;
            state.SetIterationTime(spent);
            uint64_t stillAfter = 0;
            for (int c = kMoving; c < kChannels; ++c) stillAfter += client.Recorder().RecordsTaken(c);
            still = stillAfter - still;
            state.counters["replies/camera-s"] = static_cast<double>(client.FramesReceived() - frames) / (kChannels * wall);
            state.counters["still records/camera-s"] = static_cast<double>(still) / ((kChannels - kMoving) * wall);
            state.counters["client CPU %"] = 100 * spent / wall;
        }
        client.Close();
        client.Recorder().FlushAndWait();
        const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - connected).count() / 60;
        state.counters["bytes/camera-minute"] = static_cast<double>(FolderBytes(folder)) / (kChannels * minutes);
    }
    stop = true;
    capture.join();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
void BM_LivePaced(benchmark::State& state) { LiveCameras(state, true); }
void BM_LiveEveryReply(benchmark::State& state) { LiveCameras(state, false); }
BENCHMARK(BM_LivePaced)->Name("live, paced")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveEveryReply)->Name("live, every reply")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ServerRecording(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-monitor-bench-server";
    for (auto _ : state) {
        for (const bool moving : {true, false}) {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            {
                CRecorder recorder;
                RecorderSettings s;
                s.enabled = 1;
                s.continuous = 1;
                s.frameRate = RecorderSettings::kMaxFrameRate;
                s.reserveMb = 0;
                s.folders = {folder.string()};
                recorder.SetSettings(s);
                recorder.SetCameraName([] { return std::string("CH1"); });
                // One minute of the camera at its frame rate; the recorder takes what its rate asks.
                for (int n = 0, tick = 0; n < 60 * kCameraFps; ++n, tick += 1000 / kCameraFps) {
                    recorder.SetFrameSource(AllPictures().Get(0, moving ? n : 0).data());
                    recorder.Process(tick);
                }
                recorder.Stop();
                recorder.WaitForWrites();
            }
            state.counters[moving ? "moving bytes/camera-minute" : "still bytes/camera-minute"] =
                static_cast<double>(FolderBytes(folder));
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ServerRecording)->Name("server recording")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return kova_bench::RunWithRatios(argc, argv,
                                     {{"client CPU per displayed frame against its decode alone", "client frame/manual_time",
                                       "decode/manual_time"},
                                      {"client CPU per displayed and recorded frame against its decode alone",
                                       "client frame, recording/manual_time", "decode/manual_time"},
                                      {"the recorder's CPU per frame alone against the decode",
                                       "record alone/manual_time", "decode/manual_time"},
                                      {"client CPU for sixteen live cameras, paced against asking without pause",
                                       "live, paced/iterations:1/manual_time", "live, every reply/iterations:1/manual_time"}});
}
