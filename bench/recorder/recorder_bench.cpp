// The recorder's cost per recorded frame on the camera's alarm thread (colour conversion,
// block coding, batching, and handing full batches to the writer thread that appends them)
// against one plain JPEG compression of the same picture.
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

// Camera pictures with a moving square, so every frame differs in part. They are all made
// before the timed loops: the figures measure coding and recording, not making pictures.
class Frames {
public:
    static constexpr int kCount = 64;  // more than a key interval, and squares that wrap

    Frames() {
        for (int step = 0; step < kCount; ++step) {
            std::vector<uint8_t>& frame = frames_[static_cast<size_t>(step)];
            frame.resize(kFrameBytes);
            for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>((i / 3 % 320) / 2 + (i / 960) / 3);
            const int x0 = (step * 16) % 288, y0 = (step * 8) % 208;
            for (int y = y0; y < y0 + 32; ++y) std::memset(frame.data() + (y * 320 + x0) * 3, 230, 32 * 3);
        }
    }
    const uint8_t* Next() {
        const uint8_t* frame = frames_[static_cast<size_t>(next_)].data();
        next_ = (next_ + 1) % kCount;
        return frame;
    }

private:
    std::vector<std::vector<uint8_t>> frames_ = std::vector<std::vector<uint8_t>>(kCount);
    int next_ = 0;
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
        int tick = 0;
        for (auto _ : state) {
            recorder.SetFrameSource(frames.Next());
            recorder.Process(tick += 125);  // every call passes the 8-per-second gate
        }
        recorder.Stop();
        recorder.WaitForWrites();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecorderFrame);

}  // namespace

int main(int argc, char** argv) {
    return kova_bench::RunWithRatios(argc, argv, {{"recorded frame/JPEG compression", "BM_RecorderFrame", "BM_JpegCompress"}});
}
