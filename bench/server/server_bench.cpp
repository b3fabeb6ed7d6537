// CPU time of the running server per camera-second: sixteen synthetic cameras (eight devices,
// two inputs each, 60 frames a second per device), both motion detectors of every camera on
// and continuous recording at 8 frames a second into a temporary folder, with the core tick
// on its 1 ms timer. The baseline is the synthetic capture alone, delivering into a sink that
// only counts, in the same run. Frames that never reached a camera are reported as dropped.
// A third arm runs the whole server as the program does, with its main window on the
// offscreen platform (sixteen-cell layout, the window's repaints and timers included); its
// share of one core is printed as core_percent.
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/support/ratio_reporter.h"
#include "platform/base/periodic_timer.h"
#include "platform/draw/back_buffer.h"
#include "platform/resources/language_loader.h"
#include "platform/resources/resource_module.h"
#include "resources/server/server_resources.h"
#include "server/app/dvr_app.h"
#include "server/core/dvr_core.h"
#include "server/app/main_window.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/camera_frame_sink.h"

namespace {

constexpr int kDevices = 8;
constexpr int kFps = 60;

double RunSeconds() { return std::getenv("KOVA_BENCH_SMOKE") ? 1.0 : 20.0; }

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Counts frames on their way to `next` (or only counts, with no next).
class CountingSink : public ICameraFrameSink {
public:
    explicit CountingSink(ICameraFrameSink* next) : next_(next) {}
    void DeliverCameraFrame(int channel, const uint8_t* data) override {
        frames_.fetch_add(1, std::memory_order_relaxed);
        if (next_) next_->DeliverCameraFrame(channel, data);
    }
    long frames() const { return frames_.load(); }

private:
    ICameraFrameSink* next_;
    std::atomic<long> frames_{0};
};

struct Scratch {
    Scratch() : path(std::filesystem::temp_directory_path() / ("kova-server-bench-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
        setenv("KOVA_DATA_DIR", path.c_str(), 1);
        setenv("KOVA_SYNTHETIC_DEVICES", std::to_string(kDevices).c_str(), 1);
        setenv("KOVA_SYNTHETIC_FPS", std::to_string(kFps).c_str(), 1);
        // The window's server keeps its profile here, not in the user's.
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

uintmax_t FolderBytes(const std::filesystem::path& folder) {
    uintmax_t sum = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file(ec)) sum += e.file_size(ec);
    return sum;
}

// `frames` < 0: not counted.
void Report(benchmark::State& state, double cpu, double seconds, long frames) {
    const int cameras = g_nChannels;
    const double cameraSeconds = cameras * seconds;
    state.SetIterationTime(cpu / cameraSeconds);
    const double expected = static_cast<double>(kDevices) * kFps * seconds;
    state.counters["cameras"] = cameras;
    if (frames >= 0) {
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["dropped"] = std::max(0.0, expected - static_cast<double>(frames));
    }
    state.counters["cpu_ms_per_camera_s"] = 1000.0 * cpu / cameraSeconds;
    state.counters["core_percent"] = 100.0 * cpu / seconds;
}

void Configure(CDvrCore& core, const std::string& folder) {
    for (int c = 0; c < g_nChannels; ++c) {
        CCamera* camera = core.GetDvrSystem().GetCamera(c);
        std::lock_guard<std::recursive_mutex> hold(camera->SettingsLock());
        RecorderSettings rec = camera->GetRecorder().GetSettings();
        rec.enabled = 1;
        rec.continuous = 1;
        rec.frameRate = 8;
        rec.reserveMb = 0;
        rec.folders = {folder};
        camera->GetRecorder().SetSettings(rec);
        std::vector<MotionCell> cells;
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 20; ++column) cells.push_back({column, row});
        for (CMotionRuleSet* motion : {&camera->GetRecordMotion(), &camera->GetAlarmMotion()}) {
            MotionRegion* region = motion->AddRegion(0, 5, cells);
            if (region) motion->AddRule(MotionRule::kOr, {region->id});
        }
    }
}

void BM_Server(benchmark::State& state) {
    Scratch scratch;
    const double seconds = RunSeconds();
    for (auto _ : state) {
        CCaptureCardSet capture;
        plat::BackBuffer buffer;
        if (!capture.OpenAll()) {
            state.SkipWithError("no synthetic devices");
            return;
        }
        capture.CloseAll();
        CDvrCore core(&capture, buffer, "KOVA-bench");
        core.StartCore();
        for (int i = 0; i < g_nChannels; ++i) core.GetDvrSystem().EnableChannel(i, 1);
        std::filesystem::create_directories(scratch.path / "rec");
        Configure(core, (scratch.path / "rec").string());
        core.GetDvrSystem().Start();
        CountingSink sink(&core.GetDvrSystem());
        capture.SetFrameSink(&sink);
        plat::PeriodicTimer tick;
        const double cpu0 = ProcessCpuSeconds();
        capture.OpenAll();
        tick.Start(std::chrono::milliseconds(1), [&] { core.TimerTick(tick); });
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        capture.CloseAll();
        tick.Stop();
        core.GetDvrSystem().Stop();  // the recorders write what they gathered
        Report(state, ProcessCpuSeconds() - cpu0, seconds, sink.frames());
        state.counters["recorded_kb"] = static_cast<double>(FolderBytes(scratch.path / "rec")) / 1024.0;
    }
}

void BM_ServerWithWindow(benchmark::State& state) {
    Scratch scratch;
    const double seconds = RunSeconds();
    if (!plat::LoadLanguageResourceDll(plat::kAppServer, KOVA_PROGRAM_DIR)) {
        state.SkipWithError("no language library in " KOVA_PROGRAM_DIR);
        return;
    }
    plat::SetProgramResources(&KovaServerResources());
    for (auto _ : state) {
        auto app = std::make_unique<CDvrApp>();
        if (!app->CreateServer()) {
            state.SkipWithError("the server did not start");
            return;
        }
        CMainWindow* window = app->GetMainWindow();
        CDvrCore& core = *window->GetCore();
        CDvrSystem& system = core.GetDvrSystem();
        for (int i = 0; i < g_nChannels; ++i) system.EnableChannel(i, 1);
        std::filesystem::create_directories(scratch.path / "rec");
        Configure(core, (scratch.path / "rec").string());
        system.GetLiveDisplay().AssignChannels(0);
        system.SetLayoutMode(0);
        const double cpu0 = ProcessCpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = ProcessCpuSeconds() - cpu0;
        app.reset();  // ends the window, the capture and the core
        Report(state, cpu, seconds, -1);
    }
}

void BM_CaptureOnly(benchmark::State& state) {
    Scratch scratch;
    const double seconds = RunSeconds();
    for (auto _ : state) {
        CCaptureCardSet capture;
        CountingSink sink(nullptr);
        capture.SetFrameSink(&sink);
        const double cpu0 = ProcessCpuSeconds();
        if (!capture.OpenAll()) {
            state.SkipWithError("no synthetic devices");
            return;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        capture.CloseAll();
        Report(state, ProcessCpuSeconds() - cpu0, seconds, sink.frames());
    }
}

BENCHMARK(BM_CaptureOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerWithWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The display draws the channel names with the platform's fonts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return kova_bench::RunWithRatios(
        argc, argv,
        {{"server CPU per camera-second/capture alone", "BM_Server/iterations:1/manual_time",
          "BM_CaptureOnly/iterations:1/manual_time"},
         {"server with its window per camera-second/capture alone", "BM_ServerWithWindow/iterations:1/manual_time",
          "BM_CaptureOnly/iterations:1/manual_time"}});
}
