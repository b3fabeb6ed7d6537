// Sixteen cameras record continuously in a child process that is killed with SIGKILL at
// random moments, ten times, each time starting again on the same day files as a restarted
// server does. After every kill, every day file reads whole, and every frame older than ten
// seconds at the moment of the kill is on disk. The same holds while another program keeps a
// shared lock on an old day file that every camera's purge would delete.
//
// The child runs on its own clock, at most five times faster than real time, so the ten
// rounds take seconds; a frame waits for the writes of the frames before it, so a machine too
// busy for the writer threads slows the clock instead of losing the writes' two seconds. The
// random moments come from a fixed seed.
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_reader.h"
#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "server/recording/recorder.h"
#include "lock_holder.h"
#include "temp_dir.h"

namespace {

constexpr int kCameras = 16;
constexpr int kRounds = 10;
constexpr int kFramePeriodMs = 1000;  // few frames: the cost is in coding them
constexpr int kSpeed = 5;            // child time runs this much faster than real time

struct Shared {
    std::atomic<int64_t> presenting;  // child time (ms) of the frames being presented
    std::atomic<int> started;
};

std::string CameraName(int c) { return "CH" + std::to_string(c + 1); }

// The child: records until it is killed. `startMs` is its clock at the start.
[[noreturn]] void RecordUntilKilled(const std::string& folder, int64_t baseSeconds, int64_t startMs, Shared* shared) {
    static std::atomic<int64_t> now{0};
    static int64_t base = 0;
    now = startMs;
    base = baseSeconds;
    plat::SetTickSourceForTest([] { return static_cast<plat::Tick>(now.load()); });
    plat::SetClockForTest([] {
        const int64_t ms = now.load();
        return plat::WallTime{base + ms / 1000, static_cast<int>(ms % 1000)};
    });
    // A still picture with a small mark that moves: cheap to code, never empty.
    std::vector<uint8_t> frame(kFrameBytes, 100);
    // Made side by side: sixteen recorders' buffers take a while to set up under the
    // sanitizers, and every round starts a new process.
    std::vector<std::unique_ptr<CRecorder>> recorders(kCameras);
    std::vector<std::thread> makers;
    for (int c = 0; c < kCameras; ++c) {
        makers.emplace_back([&, c] {
            auto r = std::make_unique<CRecorder>();
            RecorderSettings s;
            s.enabled = 1;
            s.continuous = 1;
            s.frameRate = 1000 / kFramePeriodMs;
            s.reserveMb = 0;
            s.folders = {folder};
            r->SetSettings(s);
            const std::string name = CameraName(c);
            r->SetCameraName([name] { return name; });
            r->SetFrameSource(frame.data());
            recorders[static_cast<size_t>(c)] = std::move(r);
        });
    }
    for (std::thread& t : makers) t.join();
    shared->started = 1;
    const auto realStart = std::chrono::steady_clock::now();
    for (int64_t n = 1;; ++n) {
        const int64_t t = startMs + n * kFramePeriodMs;
        std::this_thread::sleep_until(realStart + std::chrono::milliseconds(n * kFramePeriodMs / kSpeed));
        // A disk that keeps up lands a batch within the second after it was handed over: the
        // clock waits for that here, where a machine too busy for the writers would otherwise
        // let it run on (the kill still falls while the writes of the last frame run).
        for (auto& r : recorders) r->WaitForWrites();
        shared->presenting = t;  // published first: the kill never comes after an unpublished frame
        now = t;
        std::memset(frame.data() + (n % 200) * 960, static_cast<int>(n), 48);
        for (auto& r : recorders) r->Process(static_cast<int>(t));
    }
}

void KillAtRandomMoments(bool lockAnOldDayFile) {
    setenv("TZ", "UTC0", 1);
    tzset();
    kova_test::TempDir dir;
    const int64_t baseSeconds = plat::MakeLocalTime(2024, 5, 5, 1, 0, 0);
    // Four days old: past the keep days, so every camera's purge tries to delete it.
    const std::string old = dir.file("20240501(CH1).QDR");
    ASSERT_TRUE(kova_test::WriteWholeFile(old, "QD20"));
    std::unique_ptr<kova_test::LockHolder> lock;
    if (lockAnOldDayFile) {
        lock = std::make_unique<kova_test::LockHolder>(old, LOCK_SH);
        ASSERT_TRUE(lock->ok());
    }
    auto* shared = static_cast<Shared*>(
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    new (shared) Shared{};
    std::mt19937 random(20241214);
    // The kill comes once the child's clock passed a random point past the first ten seconds
    // (so every round has frames that must be on disk), after a random real moment more.
    std::uniform_int_distribution<int> killPastMs(10500, 15000);
    std::uniform_int_distribution<int> thenMs(0, 200);

    int64_t roundStart = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        shared->presenting = roundStart;
        shared->started = 0;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) RecordUntilKilled(dir.path(), baseSeconds, roundStart, shared);
        while (!shared->started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int64_t target = roundStart + killPastMs(random);
        const auto hangGuard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (shared->presenting < target && std::chrono::steady_clock::now() < hangGuard)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(thenMs(random)));
        ASSERT_EQ(0, kill(child, SIGKILL));
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        const int64_t killedAt = shared->presenting;
        ASSERT_GE(killedAt, target) << "the child stalled";

        // Every frame presented ten seconds or more before the kill is on disk.
        const int64_t mustHave = killedAt - CRecorder::kMaxBatchAgeMs;
        const int64_t lastFrameDue = mustHave - ((mustHave - roundStart) % kFramePeriodMs + kFramePeriodMs) % kFramePeriodMs;
        for (int c = 0; c < kCameras; ++c) {
            SCOPED_TRACE(CameraName(c));
            const std::string path = dayfile::DayFilePath(dir.path(), CameraName(c), baseSeconds);
            CQd20Reader reader;
            int64_t last = -1;
            if (reader.Open(path)) {
                for (int k = 0; k < reader.GetFrameCount(); ++k) {
                    FrameInfo info{};
                    ASSERT_EQ(1, reader.ReadFrame(k, &info, nullptr)) << "frame " << k;
                    const int64_t ms = (plat::SystemTimeToTime(info.time) - baseSeconds) * 1000 + info.time.wMilliseconds;
                    ASSERT_GT(ms, last) << "frame " << k;
                    last = ms;
                }
            }
            if (lastFrameDue > roundStart) {
                EXPECT_GE(last, lastFrameDue) << "killed at " << killedAt;
            }
        }
        roundStart = killedAt + 1000;
    }
    munmap(shared, sizeof(Shared));
    EXPECT_EQ(std::filesystem::exists(old), lockAnOldDayFile) << "a locked file stays, an unlocked one is purged";
}

TEST(RecorderKill, KilledAtRandomMomentsLosesAtMostTheLastTenSeconds) { KillAtRandomMoments(false); }

TEST(RecorderKill, ALockOnAnOldDayFileStopsNoCamera) { KillAtRandomMoments(true); }

}  // namespace
