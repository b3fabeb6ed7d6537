// The viewer's costs, each against a baseline of the same run:
// - sixteen panes playing at the top speed: the window's clock tick (every pane read,
//   decoded, scaled and drawn with its overlays) per shown frame, against the reader's
//   sequential decode of the same frames alone, each picture left where the reader rebuilt it
//   (no copy out);
// - a seek by time in a full-day file (8 frames a second): against decoding one frame;
// - opening sixteen full-day files: against reading one of their index files whole.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_reader.h"
#include "tests/dayfiles/recording_maker.h"
#include "tests/viewer/viewer_day_files.h"
#include "viewer/window/viewer_wnd.h"

namespace {

bool Smoke() { return std::getenv("KOVA_BENCH_SMOKE") != nullptr; }

struct Folder {
    std::string path;
    Folder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kova-viewer-bench.XXXXXX";
        if (!mkdtemp(templ.data())) std::abort();
        path = templ;
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

const Folder& Files() {
    static Folder folder;
    return folder;
}

// A recording of real pictures, as the recorder writes it.
const std::string& Recording() {
    static const std::string path = [] {
        const std::string p = Files().path + "/20040906(CH1).QDR";
        // The scene's times run within one minute.
        if (!kova_test::MakeRecording(p, Smoke() ? 32 : 60, 16)) std::abort();
        return p;
    }();
    return path;
}

// A whole day at eight frames a second (headers and a few bytes of data each).
const std::string& DayFile() {
    static const std::string path = [] {
        const std::string p = Files().path + "/20040907(CH2).QDR";
        const int records = Smoke() ? 2000 : 86400 * 8;
        std::vector<int64_t> times(static_cast<size_t>(records));
        for (int i = 0; i < records; ++i) times[static_cast<size_t>(i)] = kova_test::BaseTime() + i / 8;
        if (!kova_test::WriteDayFile(p, kova_test::Qd20Bytes(times, -1, 8))) std::abort();
        return p;
    }();
    return path;
}

constexpr int kPanes = 16;

void BM_SixteenPanesTick(benchmark::State& state) {
    ViewerSettings settings;
    CZARViewerWnd w(settings);
    if (!w.CreateViewer("bench")) {
        state.SkipWithError("no window");
        return;
    }
    w.KillTimer(CZARViewerWnd::kClockTimer);
    for (int k = 0; k < kPanes; ++k) w.Manager().OpenFile(Recording());
    w.ShowOpenedFiles(w.Manager().RangeStart());
    w.OnCommand(CZARViewerWnd::kPlay);
    int shown = 0;
    for (auto _ : state) {
        if (!w.Clock().Playing()) {
            state.PauseTiming();
            w.OnCommand(CZARViewerWnd::kToStart);
            w.OnCommand(CZARViewerWnd::kPlay);
            state.ResumeTiming();
        }
        w.OnTimer(CZARViewerWnd::kClockTimer);
        shown += kPanes;
    }
    state.SetItemsProcessed(shown);
    w.DestroyWindow();
}

void BM_SixteenReadersDecode(benchmark::State& state) {
    std::vector<std::unique_ptr<CQd20Reader>> readers;
    for (int k = 0; k < kPanes; ++k) {
        readers.push_back(std::make_unique<CQd20Reader>());
        readers.back()->Open(Recording());
    }
    const int frames = readers[0]->GetFrameCount();
    std::vector<uint8_t> picture(kPanePictureBytes);
    FrameInfo info{};
    int k = 0, shown = 0;
    for (auto _ : state) {
        k = (k + 1) % frames;
        // The reader's cheapest way: each picture is left where it was rebuilt.
        const uint8_t* where = nullptr;
        for (auto& r : readers) {
            r->ReadFramePicture(k, &info, picture.data(), &where);
            benchmark::DoNotOptimize(where);
        }
        shown += kPanes;
    }
    state.SetItemsProcessed(shown);
}

void BM_SeekByTime(benchmark::State& state) {
    CPlaybackManager m;
    std::vector<uint8_t> buffer(kPanePictureBytes);
    m.Entry(0).frameBuffer = buffer.data();
    if (m.OpenFile(DayFile()) != 0) {
        state.SkipWithError("cannot open the day file");
        return;
    }
    const int64_t start = m.RangeStart(), span = m.RangeSpan();
    int64_t t = 0;
    for (auto _ : state) {
        t = (t + 7919) % span;  // times all over the day
        benchmark::DoNotOptimize(m.FindFrameByTime(0, start + t));
    }
}

void BM_DecodeOneFrame(benchmark::State& state) {
    CQd20Reader reader;
    reader.Open(Recording());
    std::vector<uint8_t> picture(kPanePictureBytes);
    FrameInfo info{};
    const int frames = reader.GetFrameCount();
    int k = 0;
    for (auto _ : state) {
        // Key frames only: one decode of a whole picture each.
        k = (k + 16) % frames;
        reader.ReadFrame(k, &info, picture.data());
        benchmark::DoNotOptimize(picture.data());
    }
}

void BM_OpenSixteenDayFiles(benchmark::State& state) {
    const std::string& file = DayFile();  // made before the time runs
    std::vector<std::vector<uint8_t>> buffers(kPanes, std::vector<uint8_t>(kPanePictureBytes));
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<CPlaybackManager>();
        for (int k = 0; k < kPanes; ++k) m->Entry(k).frameBuffer = buffers[k].data();
        state.ResumeTiming();
        for (int k = 0; k < kPanes; ++k) m->OpenFile(file);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}

void BM_ReadOneIndexWhole(benchmark::State& state) {
    const std::string index = dayfile::IndexFilePath(DayFile());
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        const int fd = open(index.c_str(), O_RDONLY | O_CLOEXEC);
        size_t total = 0;
        for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<size_t>(n);
        close(fd);
        benchmark::DoNotOptimize(total);
    }
}

}  // namespace

BENCHMARK(BM_SixteenPanesTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixteenReadersDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeekByTime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeOneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSixteenDayFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOneIndexWhole)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return kova_bench::RunWithRatios(
        argc, argv,
        {{"sixteen panes per shown frame/decode alone", "BM_SixteenPanesTick", "BM_SixteenReadersDecode"},
         {"seek in a full day/decode one frame", "BM_SeekByTime", "BM_DecodeOneFrame"},
         {"open sixteen full days/read one index", "BM_OpenSixteenDayFiles", "BM_ReadOneIndexWhole"}});
}
