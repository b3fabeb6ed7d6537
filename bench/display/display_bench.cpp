// Cost of drawing one captured frame into a 160x120 cell of the sixteen-cell layout, as every
// capture thread does for every frame (sixteen cameras at up to 30 frames a second). Measured
// against a plain nearest-neighbour 2:1 reduction written straight into the back buffer (the
// least a drawing can cost) and against the copy of the frame into its camera. Prints the
// ratios.
#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "platform/draw/back_buffer.h"
#include "platform/draw/dc.h"
#include "server/channels/channel_count.h"
#include "server/display/live_display.h"
#include "server/channels/channel_bank.h"

namespace {

std::vector<uint8_t> TestFrame() {
    std::vector<uint8_t> f(CCamera::kFrameBytes);
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 7 + i / 960);
    return f;
}

void BM_DrawChannelInSmallCell(benchmark::State& state) {
    g_nChannels = 16;
    CChannelBank bank(nullptr);
    plat::BackBuffer buffer;
    CLiveDisplay display(bank, buffer);
    bank.EnableChannel(0, 1);
    display.SetMode(0);
    display.AssignCell(0, 0);
    CCamera& camera = *bank.GetCamera(0);
    camera.StoreFrame(TestFrame().data());
    int tick = 0;
    for (auto _ : state) display.DrawChannel(camera, 0, tick++);
}

void StretchDib(benchmark::State& state, const plat::Rect& cell) {
    plat::BackBuffer buffer;
    const std::vector<uint8_t> frame = TestFrame();
    for (auto _ : state) {
        std::lock_guard<std::mutex> l(buffer.lock());
        plat::Dc dc(buffer.surface());
        dc.StretchDib(cell, 320, 240, frame.data());
    }
}

void BM_StretchDibToSmallCell(benchmark::State& state) { StretchDib(state, {0, 0, 160, 120}); }
// The one-cell layout enlarges the frame to the whole video area.
void BM_StretchDibToWholeArea(benchmark::State& state) { StretchDib(state, {0, 0, 640, 480}); }

// Every other pixel of every other row, bottom-up BGR into 0xFFRRGGBB rows.
void BM_PlainHalvingIntoBuffer(benchmark::State& state) {
    plat::BackBuffer buffer;
    const std::vector<uint8_t> frame = TestFrame();
    for (auto _ : state) {
        std::lock_guard<std::mutex> l(buffer.lock());
        plat::Surface& s = buffer.surface();
        for (int y = 0; y < 120; ++y) {
            const uint8_t* in = frame.data() + static_cast<size_t>(239 - 2 * y) * 960;
            auto* out = reinterpret_cast<uint32_t*>(s.bits() + static_cast<size_t>(y) * s.stride());
            for (int x = 0; x < 160; ++x) {
                const uint8_t* p = in + 6 * x;
                out[x] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            }
        }
        benchmark::DoNotOptimize(s.bits());
    }
}

void BM_CopyFrameIntoCamera(benchmark::State& state) {
    CCamera camera(0);
    const std::vector<uint8_t> frame = TestFrame();
    for (auto _ : state) camera.StoreFrame(frame.data());
}

}  // namespace

BENCHMARK(BM_DrawChannelInSmallCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchDibToSmallCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchDibToWholeArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainHalvingIntoBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyFrameIntoCamera)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return kova_bench::RunWithRatios(
        argc, argv,
        {{"StretchDib 320x240 to 160x120/plain halving", "BM_StretchDibToSmallCell", "BM_PlainHalvingIntoBuffer"},
         {"StretchDib 320x240 to 640x480/plain halving", "BM_StretchDibToWholeArea", "BM_PlainHalvingIntoBuffer"},
         {"whole cell drawing/plain halving", "BM_DrawChannelInSmallCell", "BM_PlainHalvingIntoBuffer"},
         {"whole cell drawing/frame copy", "BM_DrawChannelInSmallCell", "BM_CopyFrameIntoCamera"}});
}
