// The viewer's costs, each against a baseline of the same run:
// - sixteen panes playing at the top speed: the window's clock tick (every pane read,
//   decoded, scaled and drawn with its overlays) per shown frame, against the reader's
//   sequential decode of the same frames alone, each picture left where the reader rebuilt it
//   (no copy out);
// - a seek by time in a full-day file (8 frames a second): against decoding one frame;
// - opening sixteen full-day files: against reading one of their index files whole; beside it,
//   against the same baseline, sixteen opens of a file whose first frame is a picture, and the
//   system calls of the day files' opens alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "lib/dayfiles/day_file_head.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_format.h"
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

// Sixteen opens of `file` into a new manager each round; the managers are made and dropped
// untimed.
void OpenSixteen(benchmark::State& state, const std::string& file) {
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

// The day file's records are not pictures: its first frame does not decode.
void BM_OpenSixteenDayFiles(benchmark::State& state) { OpenSixteen(state, DayFile()); }

// An open reads the first frame with its picture: here a real one, decoded.
void BM_OpenSixteenRecordings(benchmark::State& state) { OpenSixteen(state, Recording()); }

// The least that opening a day file can cost: the system calls the reader makes to open it
// and read its first and last record, as it makes them (each file opened without following a
// link and checked to be a regular file; the start read once; the first and last index
// entries; the last record's header with the data bytes that come with it), nothing else.
// The descriptors are closed untimed, as the managers above are dropped untimed.
void BM_OpenSystemCallsAlone(benchmark::State& state) {
    const std::string& data = DayFile();
    const std::string index = dayfile::IndexFilePath(data);
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fds[2 * kPanes];
    uint8_t start[dayfile::kOpenReadBytes];
    constexpr size_t kDataWithHeader = 256;  // what the reader reads of a record's data with its header
    uint8_t last[sizeof(Qd20FrameHeader) + kDataWithHeader];
    for (auto _ : state) {
        bool ok = true;
        for (int k = 0; k < kPanes; ++k) {
            struct stat dataStat {}, indexStat {};
            uint64_t firstEntry = 0, lastEntry = 0;
            const int d = fds[2 * k] = open(data.c_str(), kFlags);
            ok &= fstat(d, &dataStat) == 0 && S_ISREG(dataStat.st_mode);
            ok &= pread(d, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start);
            const int i = fds[2 * k + 1] = open(index.c_str(), kFlags);
            ok &= fstat(i, &indexStat) == 0 && S_ISREG(indexStat.st_mode) && indexStat.st_size >= 8;
            ok &= pread(i, &firstEntry, sizeof firstEntry, 0) == sizeof firstEntry;
            ok &= pread(i, &lastEntry, sizeof lastEntry, indexStat.st_size - 8) == sizeof lastEntry;
            ok &= pread(d, last, sizeof last, static_cast<off_t>(lastEntry)) > 0;
        }
        state.PauseTiming();
        for (int fd : fds) close(fd);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the day file did not read");
            break;
        }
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
BENCHMARK(BM_OpenSixteenRecordings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSystemCallsAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOneIndexWhole)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return kova_bench::RunWithRatios(
        argc, argv,
        {{"sixteen panes per shown frame/decode alone", "BM_SixteenPanesTick", "BM_SixteenReadersDecode"},
         {"seek in a full day/decode one frame", "BM_SeekByTime", "BM_DecodeOneFrame"},
         {"open sixteen full days/read one index", "BM_OpenSixteenDayFiles", "BM_ReadOneIndexWhole"},
         {"open sixteen recordings of pictures/read one index", "BM_OpenSixteenRecordings", "BM_ReadOneIndexWhole"},
         {"the opens' system calls alone/read one index", "BM_OpenSystemCallsAlone", "BM_ReadOneIndexWhole"}});
}
