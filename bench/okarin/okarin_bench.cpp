// The browser viewer's frame path without sockets.
//
// "decode": CBlockFrameCodec::Decode of a camera's stream of key and delta frames (a moving
// square on a gradient), the baseline. "displayed frame": the same frames as TCP 912 replies
// handed to a channel's video connection as one read each: gathered and checked, decoded
// into the channel's picture, and drawn into its cell of the 16-cell layout. Both report
// process CPU seconds, so the closing line is the CPU ratio.
//
// "sixteen channels": every channel gets a frame per round, as the viewer polling sixteen
// cameras does; the counters give the resident memory after the first sixth of the run and
// at its end (OKARIN_BENCH_SECONDS, 60 by default; 600 for the ten-minute check).
#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "lib/codec/block_frame_codec.h"
#include "platform/draw/back_buffer.h"
#include "tests/okarin/fake_session_host.h"
#include "tests/okarin/reply_bytes.h"
#include "webcontrol/viewer/layout_renderer.h"
#include "webcontrol/viewer/session/video_link.h"

namespace {

constexpr int kFrames = 32;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

long ResidentKb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// A moving square on a gradient, coded as the server codes a camera (key interval 15).
std::vector<okarin_test::CodedFrame> Stream(int channel) {
    CBlockFrameCodec codec;
    std::vector<okarin_test::CodedFrame> frames;
    std::vector<uint8_t> picture(230400), out(230400);
    for (int n = 0; n < kFrames; ++n) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                uint8_t* p = &picture[static_cast<size_t>((y * 320 + x) * 3)];
                const bool square = x >= n * 8 && x < n * 8 + 48 && y >= 96 && y < 144;
                p[0] = square ? 250 : static_cast<uint8_t>(x * 255 / 320 + channel * 7);
                p[1] = square ? 30 : static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>((x + y) / 3);
            }
        okarin_test::CodedFrame f;
        int bytes = 0;
        codec.Encode(&f.header, picture.data(), out.data(), static_cast<int>(out.size()), &bytes);
        f.data.assign(out.begin(), out.begin() + bytes);
        frames.push_back(std::move(f));
    }
    return frames;
}

// A session whose channels are connected to scripted peers, drawing into a back buffer.
struct Viewer : okarin_test::FakeSessionHost {
    Viewer() : session(*this, "OkarinBench"), renderer(session, buffer) {
        session.serverAddress = "127.0.0.1";
        session.Connect();
        session.PollVideo();
        for (auto& peer : peers)
            if (peer->port != 0 && peer->sent.empty()) peer->events->OnLinkConnected(0);
    }
    void DrawChannel(int channel) override { renderer.DrawChannel(channel); }
    okarin::LinkEvents* Video(int ch) { return session.GetChannel(ch).video(); }

    okarin::CViewerSession session;
    plat::BackBuffer buffer;
    okarin::CLayoutRenderer renderer;
};

void BM_Decode(benchmark::State& state) {
    const auto frames = Stream(0);
    std::vector<uint8_t> picture(230400);
    CBlockFrameCodec codec;
    size_t n = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        const auto& f = frames[n++ % frames.size()];
        codec.Decode(&f.header, 50, picture.data(), f.data.data(), static_cast<int>(f.data.size()), picture.data());
        state.SetIterationTime(CpuSeconds() - start);
    }
}

void BM_DisplayedFrame(benchmark::State& state) {
    const auto frames = Stream(0);
    std::vector<std::vector<uint8_t>> replies;
    for (const auto& f : frames) replies.push_back(okarin_test::VideoReply(0, &f));
    Viewer viewer;
    size_t n = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        const auto& r = replies[n++ % replies.size()];
        viewer.Video(0)->OnLinkData(r.data(), r.size());
        viewer.session.PollVideo();  // the next request goes out, as the 100 ms poll sends it
        state.SetIterationTime(CpuSeconds() - start);
    }
}

void BM_SixteenChannels(benchmark::State& state) {
    const char* env = std::getenv("OKARIN_BENCH_SECONDS");
    const double seconds = std::getenv("KOVA_BENCH_SMOKE") ? 1 : env ? std::atof(env) : 60;
    std::vector<std::vector<std::vector<uint8_t>>> replies(16);
    for (int ch = 0; ch < 16; ++ch)
        for (const auto& f : Stream(ch)) replies[static_cast<size_t>(ch)].push_back(okarin_test::VideoReply(ch, &f));
    for (auto _ : state) {
        Viewer viewer;
        const double start = CpuSeconds();
        const std::time_t wallStart = std::time(nullptr);
        long early = 0;
        size_t round = 0;
        while (std::difftime(std::time(nullptr), wallStart) < seconds) {
            for (int ch = 0; ch < 16; ++ch) {
                const auto& r = replies[static_cast<size_t>(ch)][round % kFrames];
                viewer.Video(ch)->OnLinkData(r.data(), r.size());
            }
            viewer.session.PollVideo();
            // The scripted peers keep what they are sent; the viewer must not grow, they may.
            for (auto& peer : viewer.peers) peer->sent.clear();
            ++round;
            if (early == 0 && std::difftime(std::time(nullptr), wallStart) >= seconds / 6) early = ResidentKb();
        }
        state.SetIterationTime(CpuSeconds() - start);
        state.counters["rounds"] = static_cast<double>(round);
        state.counters["rss_kb_early"] = static_cast<double>(early);
        state.counters["rss_kb_end"] = static_cast<double>(ResidentKb());
    }
}

BENCHMARK(BM_Decode)->Name("decode")->UseManualTime();
BENCHMARK(BM_DisplayedFrame)->Name("displayed frame")->UseManualTime();
BENCHMARK(BM_SixteenChannels)->Name("sixteen channels")->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Cell texts are drawn with the platform's fonts, off screen: a benchmark needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return kova_bench::RunWithRatios(argc, argv, {{"CPU per displayed frame", "displayed frame/manual_time", "decode/manual_time"}});
}
