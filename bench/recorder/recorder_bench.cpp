// The recorder's whole cost per recorded frame (colour conversion, block coding, batching and
// the appends to the day file) against one plain JPEG compression of the same picture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "lib/pictures/image_helpers.h"
#include "lib/codec/jpeg_codec.h"
#include "server/recording/recorder.h"

namespace {

// A camera picture with a moving square, so every frame differs in part.
class Frames {
public:
    const uint8_t* Next() {
        for (size_t i = 0; i < frame_.size(); ++i) frame_[i] = static_cast<uint8_t>((i / 3 % 320) / 2 + (i / 960) / 3);
        const int x0 = (step_ * 16) % 288, y0 = (step_ * 8) % 208;
        for (int y = y0; y < y0 + 32; ++y) std::memset(frame_.data() + (y * 320 + x0) * 3, 230, 32 * 3);
        ++step_;
        return frame_.data();
    }
    const uint8_t* Current() const { return frame_.data(); }

private:
    std::vector<uint8_t> frame_ = std::vector<uint8_t>(kFrameBytes);
    int step_ = 0;
};

std::string MakeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kova-bench-recorder.XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void BM_JpegCompress(benchmark::State& state) {
    Frames frames;
    std::vector<uint8_t> rgb(kFrameBytes), out(kFrameBytes);
    CJpegCodec jpeg;
    for (auto _ : state) {
        DibToRgb24(kFrameWidth, kFrameHeight, frames.Next(), rgb.data());
        int bytes = 0;
        benchmark::DoNotOptimize(jpeg.Compress(kFrameWidth, kFrameHeight, CRecorder::kQuality, rgb.data(), out.data(),
                                               kFrameBytes, &bytes, 2));
    }
}
BENCHMARK(BM_JpegCompress);

void BM_RecorderFrame(benchmark::State& state) {
    const std::string folder = MakeFolder();
    if (folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Frames frames;
    {
        CRecorder recorder;
        RecorderSettings s;
        s.enabled = 1;
        s.continuous = 1;
        s.frameRate = 8;
        s.reserveMb = 0;
        s.folders = {folder};
        recorder.SetSettings(s);
        recorder.SetCameraName([] { return std::string("CH1"); });
        recorder.SetFrameSource(frames.Current());
        int tick = 0;
        for (auto _ : state) {
            frames.Next();
            recorder.Process(tick += 125);  // every call passes the 8-per-second gate
        }
        recorder.Stop();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecorderFrame);

}  // namespace

int main(int argc, char** argv) {
    return kova_bench::RunWithRatios(argc, argv, {{"recorded frame/JPEG compression", "BM_RecorderFrame", "BM_JpegCompress"}});
}
