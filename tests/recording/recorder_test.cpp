#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_format.h"
#include "lib/dayfiles/qd20_reader.h"
#include "server/recording/recorder.h"
#include "tests/support/blob_bytes.h"
#include "file_size_limit.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kova_test::Patched;
using kova_test::Prefix;
using kova_test::SaveAll;

// Ticks and the wall clock move together: wall = start + tick ms.
struct TestTime {
    static inline int64_t startSeconds = 0;
    static inline std::atomic<int> tick{0};
    static plat::WallTime Wall() {
        const int64_t ms = static_cast<int64_t>(tick);
        return plat::WallTime{startSeconds + ms / 1000, static_cast<int>(ms % 1000)};
    }
};

// 320x240 bottom-up frames: a grey picture with a bright square that moves, and optionally
// noise over part of the picture, so delta frames carry a changing number of blocks.
class FrameMaker {
public:
    explicit FrameMaker(int noisyRows = 0) : noisyRows_(noisyRows) {}
    const uint8_t* Next() {
        std::memset(frame_.data(), 90, frame_.size());
        const int x0 = (step_ * 16) % 288, y0 = (step_ * 8) % 208;
        for (int y = y0; y < y0 + 32; ++y)
            std::memset(frame_.data() + (y * 320 + x0) * 3, 220, 32 * 3);
        for (int y = 0; y < noisyRows_; ++y)
            for (int i = 0; i < 320 * 3; ++i) {
                seed_ = seed_ * 1103515245u + 12345u;
                frame_[static_cast<size_t>(y * 960 + i)] = static_cast<uint8_t>(seed_ >> 24);
            }
        ++step_;
        return frame_.data();
    }
    const uint8_t* Current() const { return frame_.data(); }

private:
    Bytes frame_ = Bytes(kFrameBytes, 0);
    int noisyRows_;
    int step_ = 0;
    uint32_t seed_ = 7;
};

struct Record {
    Qd20FrameHeader header;
    int64_t offset;
};

// Every record of a QD20 day file, walked through the records' sizes up to the count.
std::vector<Record> ReadRecords(const std::string& path) {
    const std::string file = kova_test::ReadWholeFile(path);
    std::vector<Record> out;
    if (file.size() < dayfile::kQd20HeadSize) return out;
    uint32_t count = 0;
    std::memcpy(&count, file.data() + dayfile::kQd20CountOffset, 4);
    size_t at = dayfile::kQd20HeadSize;
    for (uint32_t i = 0; i < count; ++i) {
        Record r{};
        if (at + sizeof r.header > file.size()) break;
        std::memcpy(&r.header, file.data() + at, sizeof r.header);
        r.offset = static_cast<int64_t>(at);
        out.push_back(r);
        at += sizeof r.header + static_cast<size_t>(r.header.jpegBytes);
    }
    return out;
}

// The record count in the head of a day file; 0 when there is none.
size_t RecordCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[dayfile::kQd20HeadSize] = {};
    uint32_t count = 0;
    if (in.read(head, sizeof head)) std::memcpy(&count, head + dayfile::kQd20CountOffset, 4);
    return count;
}

int64_t Ms(const plat::SYSTEMTIME& t) {
    return plat::SystemTimeToTime(t) * 1000 + t.wMilliseconds;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        TestTime::tick = 0;
        TestTime::startSeconds = plat::MakeLocalTime(2024, 5, 5, 12, 0, 0);
        plat::SetTickSourceForTest([] { return static_cast<plat::Tick>(TestTime::tick); });
        plat::SetClockForTest([] { return TestTime::Wall(); });
    }
    void TearDown() override {
        plat::SetTickSourceForTest(nullptr);
        plat::SetClockForTest(nullptr);
    }

    // A recorder made at tick 0 that writes into the test folder.
    std::unique_ptr<CRecorder> Make(bool continuous, int frameRate = 2) {
        auto r = std::make_unique<CRecorder>();
        RecorderSettings s;
        s.enabled = 1;
        s.continuous = continuous ? 1 : 0;
        s.frameRate = frameRate;
        s.reserveMb = 0;
        s.folders = {dir_.path()};
        EXPECT_TRUE(r->SetSettings(s));
        r->SetCameraName([] { return std::string("CH1"); });
        r->SetFrameSource(frames_.Current());
        return r;
    }

    // One camera frame at `tick`.
    void Step(CRecorder& r, int tick) {
        TestTime::tick = tick;
        frames_.Next();
        r.Process(tick);
        r.WaitForWrites();  // what the step handed to the writer is on disk
    }

    std::string DayFile(int y, int m, int d) const {
        return dayfile::DayFilePath(dir_.path(), "CH1", plat::MakeLocalTime(y, m, d, 12, 0, 0));
    }
    std::string Today() const { return DayFile(2024, 5, 5); }

    // The wall time (ms since 1970) at a tick.
    static int64_t WallMs(int tick) { return TestTime::startSeconds * 1000 + tick; }

    kova_test::TempDir dir_;
    FrameMaker frames_;
};

TEST_F(RecorderTest, ContinuousRecordingAtTheDefaultRate) {
    auto r = Make(true);
    for (int tick = 40; tick <= 9000; tick += 40) Step(*r, tick);
    r->Stop();
    r->WaitForWrites();
    const auto records = ReadRecords(Today());
    // Every 520 ms: the first frame at least 500 ms after the last that passed.
    ASSERT_EQ(records.size(), 17u);
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Ms(records[i].header.time), WallMs(520 * static_cast<int>(i + 1)));
        EXPECT_EQ(records[i].header.quality, 75);
    }
    EXPECT_TRUE(dayfile::IsKeyRecord(records[0].header));
    EXPECT_EQ(records[1].header.framesSinceKey, 1);

    CQd20Reader reader;
    ASSERT_EQ(reader.Open(Today()), 1);
    ASSERT_EQ(reader.GetFrameCount(), 17);
    Bytes picture(kFrameBytes);
    FrameInfo info{};
    ASSERT_EQ(reader.ReadFrame(16, &info, picture.data()), 1);
    EXPECT_TRUE(reader.PictureDecoded());
    EXPECT_EQ(Ms(info.time), WallMs(520 * 17));
}

TEST_F(RecorderTest, OneMotionDetectionWritesSixRecords) {
    auto r = Make(false);
    int tick = 0;
    for (; tick < 1560;) Step(*r, tick += 40);  // idle: frames held at 520, 1040, 1560
    // The detector fired on the frame at 1560.
    r->SetPostMotionFrames(CRecorder::kPostMotionFrames);
    r->BoostFrameRate();
    while (tick < 3480) {
        Step(*r, tick += 40);
        EXPECT_TRUE(ReadRecords(Today()).empty()) << "nothing is appended while recording, tick " << tick;
    }
    Step(*r, tick += 40);  // 3,520: the first idle frame appends the batch
    const auto records = ReadRecords(Today());
    ASSERT_EQ(records.size(), 6u);
    // The two held frames keep their capture times; then four frames at 3 per second
    // (gates of 333 ms), and the boost has decayed after four gated frames.
    const int expected[] = {1040, 1560, 1920, 2280, 2640, 3000};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Ms(records[i].header.time), WallMs(expected[i])) << i;
    EXPECT_TRUE(dayfile::IsKeyRecord(records[0].header));
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(records[i].header.framesSinceKey, i);
    EXPECT_EQ(r->GetBoost(), 0);
}

TEST_F(RecorderTest, StaleHeldFramesAreDroppedWhenRecordingStarts) {
    auto r = Make(false);
    Step(*r, 520);
    Step(*r, 1040);
    // The schedule was off for a minute; the recorder was not called.
    Step(*r, 61000);
    r->SetPostMotionFrames(1);
    r->BoostFrameRate();
    Step(*r, 61360);
    r->Stop();
    r->WaitForWrites();
    const auto records = ReadRecords(Today());
    ASSERT_EQ(records.size(), 2u) << "the frame held at 1,040 ms is a minute old";
    EXPECT_EQ(Ms(records[0].header.time), WallMs(61000));
    EXPECT_EQ(Ms(records[1].header.time), WallMs(61360));
    EXPECT_TRUE(dayfile::IsKeyRecord(records[0].header));
}

// A detection at any point of the gate's cycle, at any camera frame rate, records both held
// frames: ordinary gate timing never makes the older one look stale.
TEST_F(RecorderTest, EveryDetectionKeepsBothHeldFrames) {
    for (const int period : {40, 67, 100}) {  // cameras at 25, 15 and 10 frames per second
        const int cycle = (500 + period - 1) / period + 1;  // frames between two gated ones, and then some
        for (int position = 0; position < cycle; ++position) {
            SCOPED_TRACE(::testing::Message() << "frame period " << period << " ms, position " << position);
            TestTime::tick = 0;
            auto r = Make(false);
            int tick = period;
            for (; tick < 3000; tick += period) Step(*r, tick);
            for (int i = 0; i < position; ++i, tick += period) Step(*r, tick);
            Step(*r, tick);  // the detector fires on this frame
            r->SetPostMotionFrames(CRecorder::kPostMotionFrames);
            r->BoostFrameRate();
            for (const int end = tick + 4000; tick < end;) Step(*r, tick += period);
            r->Stop();
            r->WaitForWrites();
            const auto records = ReadRecords(Today());
            ASSERT_EQ(records.size(), 6u) << "two held frames and four after the detection";
            EXPECT_TRUE(dayfile::IsKeyRecord(records[0].header));
            for (size_t i = 1; i < records.size(); ++i)
                EXPECT_LT(Ms(records[i - 1].header.time), Ms(records[i].header.time)) << i;
            std::filesystem::remove(Today());
            std::filesystem::remove(dayfile::IndexFilePath(Today()));
        }
    }
}

TEST_F(RecorderTest, BoostRaisesTheRateAndDecaysEveryFourFrames) {
    auto r = Make(true);
    for (int i = 0; i < 7; ++i) r->BoostFrameRate();
    EXPECT_EQ(r->GetBoost(), 5);
    for (int tick = 10; tick <= 5500; tick += 10) Step(*r, tick);
    r->Stop();
    r->WaitForWrites();
    const auto records = ReadRecords(Today());
    // Gates of 1000 / (2 + boost) ms, met on the 10 ms frame grid; each boost level lasts
    // four gated frames.
    const int expected[] = {150,  300,  450,  600,  770,  940,  1110, 1280, 1480, 1680, 1880,
                            2080, 2330, 2580, 2830, 3080, 3420, 3760, 4100, 4440, 4940, 5440};
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(Ms(records[i].header.time), WallMs(expected[i])) << i;
}

TEST_F(RecorderTest, EveryBatchOfALongNoisyRunStartsWithAKeyFrame) {
    frames_ = FrameMaker(100);  // noise over 100 rows: deltas of several tens of KB
    auto r = Make(true, 8);
    const std::string path = Today();
    // The record count after each step tells where one append ended and the next began.
    std::vector<size_t> batchStarts;
    size_t onDisk = 0;
    for (int tick = 125; tick <= 30000; tick += 125) {
        Step(*r, tick);
        const size_t count = RecordCount(path);
        if (count != onDisk) {
            batchStarts.push_back(onDisk);
            onDisk = count;
        }
    }
    r->Stop();
    r->WaitForWrites();
    const auto records = ReadRecords(path);
    if (records.size() != onDisk) batchStarts.push_back(onDisk);  // what Stop appended
    ASSERT_GT(batchStarts.size(), 3u);
    batchStarts.push_back(records.size());
    int bigBatches = 0;
    for (size_t b = 0; b + 1 < batchStarts.size(); ++b) {
        SCOPED_TRACE(::testing::Message() << "batch from record " << batchStarts[b]);
        const size_t first = batchStarts[b], end = batchStarts[b + 1];
        EXPECT_TRUE(dayfile::IsKeyRecord(records[first].header));
        for (size_t k = first; k < end; ++k)
            EXPECT_LE(records[k].header.framesSinceKey, k - first) << "record " << k << " leans on another batch";
        const int64_t bytes = records[end - 1].offset + 192 + records[end - 1].header.jpegBytes - records[first].offset;
        EXPECT_LT(bytes, CRecorder::kBatchBytes);
        if (bytes > 800000) ++bigBatches;
    }
    EXPECT_GT(bigBatches, 0) << "some batches ended because the next record did not fit";

    CQd20Reader reader;
    ASSERT_EQ(reader.Open(path), 1);
    ASSERT_EQ(reader.GetFrameCount(), static_cast<int>(records.size()));
    Bytes picture(kFrameBytes);
    for (int k = 0; k < reader.GetFrameCount(); ++k) {
        FrameInfo info{};
        ASSERT_EQ(reader.ReadFrame(k, &info, picture.data()), 1) << k;
        ASSERT_TRUE(reader.PictureDecoded()) << k;
    }
}

TEST_F(RecorderTest, RecordingAcrossMidnightGivesTwoDayFiles) {
    TestTime::startSeconds = plat::MakeLocalTime(2024, 5, 5, 23, 59, 52);
    auto r = Make(true);
    for (int tick = 50; tick <= 16000; tick += 50) Step(*r, tick);
    r->Stop();
    r->WaitForWrites();
    const auto before = ReadRecords(DayFile(2024, 5, 5));
    const auto after = ReadRecords(DayFile(2024, 5, 6));
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(before.size() + after.size(), 32u);
    for (const Record& rec : before) EXPECT_EQ(rec.header.time.wDay, 5);
    for (const Record& rec : after) EXPECT_EQ(rec.header.time.wDay, 6);
    EXPECT_EQ(before.back().header.time.wSecond, 59);
    EXPECT_TRUE(dayfile::IsKeyRecord(after.front().header));
}

TEST_F(RecorderTest, DayFilesHoldEveryFrameOlderThanTenSeconds) {
    auto r = Make(true);
    // One frame every 500 ms, each passing the gate: frame n is written at 500 n.
    for (int tick = 500; tick <= 60000; tick += 500) {
        Step(*r, tick);
        const size_t older = tick >= 10000 ? static_cast<size_t>((tick - 10000) / 500) : 0;
        ASSERT_GE(ReadRecords(Today()).size(), older) << "at tick " << tick;
    }
}

// Until the next frame comes, nothing gathered may be older than ten seconds and still
// only in memory, whatever the camera's frame rate.
TEST_F(RecorderTest, NoRecordOlderThanTenSecondsIsOnlyInMemory) {
    for (const int period : {40, 125, 500}) {
        SCOPED_TRACE(::testing::Message() << "frame period " << period << " ms");
        TestTime::tick = 0;
        auto r = Make(true, 8);
        for (int tick = period; tick <= 40000; tick += period) {
            Step(*r, tick);
            // Before the frame after this one arrives, every record of that age is on disk.
            const int64_t oldestAllowed = WallMs(tick + period) - CRecorder::kMaxBatchAgeMs;
            size_t inMemory = 0;
            const auto records = ReadRecords(Today());
            const int64_t lastOnDisk = records.empty() ? 0 : Ms(records.back().header.time);
            for (int t = period; t <= tick; t += period)
                if (WallMs(t) > lastOnDisk && WallMs(t) <= oldestAllowed) ++inMemory;
            ASSERT_EQ(inMemory, 0u) << "at tick " << tick;
        }
        r->Stop();
        r->WaitForWrites();
        std::filesystem::remove(Today());
        std::filesystem::remove(dayfile::IndexFilePath(Today()));
    }
}

// With a disk that takes its time, the alarm thread goes on gathering frames at full pace;
// the batches land later, complete and in order.
TEST_F(RecorderTest, ASlowDiskNeverHoldsUpTheFrames) {
    std::mutex gate;
    std::unique_lock<std::mutex> closed(gate);
    std::atomic<int> writesStarted{0};
    CBatchWriter::SetBeforeWriteForTest([&] {
        ++writesStarted;
        std::lock_guard<std::mutex> wait(gate);  // the disk answers only when the test allows
    });
    auto r = Make(true, 8);
    const int lastTick = 30000;
    std::atomic<bool> done{false};
    std::thread alarm([&] {
        for (int tick = 125; tick <= lastTick; tick += 125) {
            TestTime::tick = tick;
            frames_.Next();
            r->Process(tick);
        }
        r->Flush();
        done = true;
    });
    // A generous bound: the steps need well under a second; a step that waited for the
    // blocked disk would never finish.
    for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool finished = done.load();
    EXPECT_TRUE(finished) << "a frame step waited for the disk";
    EXPECT_GE(writesStarted.load(), 1);
    closed.unlock();
    alarm.join();
    r->WaitForWrites();
    CBatchWriter::SetBeforeWriteForTest(nullptr);
    const auto records = ReadRecords(Today());
    ASSERT_EQ(records.size(), static_cast<size_t>(lastTick / 125));
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(Ms(records[i].header.time), WallMs(static_cast<int>(125 * (i + 1)))) << i;
}

TEST_F(RecorderTest, StopAndScheduleOffWriteWhatWasGathered) {
    auto r = Make(false);
    Step(*r, 520);
    r->SetPostMotionFrames(4);
    r->BoostFrameRate();
    Step(*r, 900);
    Step(*r, 1240);
    r->OnScheduleOff();
    r->WaitForWrites();
    EXPECT_EQ(ReadRecords(Today()).size(), 3u);
    r->SetPostMotionFrames(4);
    Step(*r, 1600);
    r->Stop();
    r->WaitForWrites();
    const auto records = ReadRecords(Today());
    ASSERT_EQ(records.size(), 4u);
    EXPECT_TRUE(dayfile::IsKeyRecord(records[3].header)) << "the batch after the schedule pause";
}

// A damaged day file of today is kept as it is; recording goes on in the day's next file,
// batch after batch, and the log says so once.
TEST_F(RecorderTest, ADamagedDayFileNeverStopsRecording) {
    const std::string damaged = std::string("QD20\0", 5) + std::string("\x08\0\0\0", 4) + std::string(300, 'x');
    ASSERT_TRUE(kova_test::WriteWholeFile(Today(), damaged));
    auto r = Make(true);
    for (int tick = 500; tick <= 30000; tick += 500) Step(*r, tick);
    r->Stop();
    r->WaitForWrites();
    EXPECT_EQ(kova_test::ReadWholeFile(Today()), damaged);
    const std::string next = dir_.path() + "/20240505(CH1)_2.QDR";
    CQd20Reader reader;
    ASSERT_EQ(reader.Open(next), 1);
    EXPECT_EQ(reader.GetFrameCount(), 60);
    const char* data = std::getenv("KOVA_DATA_DIR");
    ASSERT_NE(data, nullptr) << "run through tests/isolate.sh";
    const std::string log = kova_test::ReadWholeFile(std::string(data) + "/Control.log");
    size_t lines = 0;
    for (size_t at = log.find("is damaged"); at != std::string::npos; at = log.find("is damaged", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

// Whatever keeps today's day file from being written (a FIFO at its name, a folder at its
// index's name) moves recording to the day's next file; the log names the reason once and
// calls nothing damaged that is not. A batch that cannot be written anywhere is dropped with
// the system's error named.
TEST_F(RecorderTest, WhatStopsADayFileIsNamedAndRecordingGoesOn) {
    const std::string next = dir_.path() + "/20240505(CH1)_2.QDR";
    const struct {
        const char* what;
        std::function<bool()> plant;
        std::string line;
    } cases[] = {
        {"a FIFO at the day file's name", [&] { return mkfifo(Today().c_str(), 0644) == 0; },
         "Recording of camera CH1: the day file " + Today() + " is not a regular file; it is kept as it is and recording goes on in " + next},
        {"a folder at the index's name", [&] { return mkdir(dayfile::IndexFilePath(Today()).c_str(), 0755) == 0; },
         "Recording of camera CH1: the day file " + Today() +
             " has something else than a file at its index file's name; it is kept as it is and recording goes on in " + next},
    };
    const char* data = std::getenv("KOVA_DATA_DIR");
    ASSERT_NE(data, nullptr) << "run through tests/isolate.sh";
    auto log = [&] { return kova_test::ReadWholeFile(std::string(data) + "/Control.log"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove_all(e.path());
        ASSERT_TRUE(c.plant());
        auto r = Make(true);
        for (int tick = 500; tick <= 30000; tick += 500) Step(*r, tick);
        r->Stop();
        r->WaitForWrites();
        CQd20Reader reader;
        ASSERT_EQ(reader.Open(next), 1);
        EXPECT_EQ(reader.GetFrameCount(), 60);
        EXPECT_NE(log().find(c.line), std::string::npos) << log();
    }
    EXPECT_EQ(log().find("damaged"), std::string::npos) << log();

    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove_all(e.path());
    {
        kova_test::ScopedFileSizeLimit limit(1000);
        auto r = Make(true);
        for (int tick = 500; tick <= 2000; tick += 500) Step(*r, tick);
        r->Stop();
        r->WaitForWrites();
    }
    EXPECT_NE(log().find("Recording of camera CH1: a batch could not be written (File too large) and was dropped"),
              std::string::npos) << log();
}

// A recording folder that is gone (deleted, a disk not mounted) is named with the system's
// reason, not taken for a full one; a folder that is only full is said to be so.
TEST_F(RecorderTest, AFolderThatIsGoneIsNamedWithTheSystemsReason) {
    const std::string gone = dir_.path() + "/gone", lost = dir_.path() + "/lost";
    const struct {
        const char* what;
        std::vector<std::string> folders;
        std::string reason;
    } cases[] = {
        {"one folder", {gone}, "(" + gone + ": No such file or directory)"},
        {"two folders", {gone, lost}, "(" + gone + ": No such file or directory; " + lost + ": No such file or directory)"},
    };
    const char* data = std::getenv("KOVA_DATA_DIR");
    ASSERT_NE(data, nullptr) << "run through tests/isolate.sh";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(std::string(data) + "/Control.log");
        auto r = Make(true);
        RecorderSettings s = r->GetSettings();
        s.folders = c.folders;
        ASSERT_TRUE(r->SetSettings(s));
        for (int tick = 500; tick <= 2000; tick += 500) Step(*r, tick);
        r->Stop();
        r->WaitForWrites();
        const std::string log = kova_test::ReadWholeFile(std::string(data) + "/Control.log");
        EXPECT_NE(log.find("Recording of camera CH1: a batch could not be written " + c.reason + " and was dropped"),
                  std::string::npos) << log;
        EXPECT_EQ(log.find("no folder with room"), std::string::npos) << log;
    }
}

TEST_F(RecorderTest, NoFolderGathersNothingAndSaysSoOnce) {
    auto r = Make(true);
    RecorderSettings s = r->GetSettings();
    s.folders.clear();
    ASSERT_TRUE(r->SetSettings(s));
    for (int tick = 500; tick <= 5000; tick += 500) Step(*r, tick);
    r->Flush();
    r->WaitForWrites();
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    const char* data = std::getenv("KOVA_DATA_DIR");
    ASSERT_NE(data, nullptr) << "run through tests/isolate.sh";
    const std::string log = kova_test::ReadWholeFile(std::string(data) + "/Control.log");
    size_t lines = 0;
    for (size_t at = log.find("no recording folder"); at != std::string::npos; at = log.find("no recording folder", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

TEST_F(RecorderTest, SaveLoadAndDamagedBlobs) {
    CRecorder source;
    RecorderSettings s;
    s.enabled = 1;
    s.continuous = 1;
    s.storageMode = 1;
    s.frameRate = 5;
    s.keepDays = 30;
    s.reserveMb = 500;
    s.folders = {"/srv/rec-a", "/srv/rec-b"};
    ASSERT_TRUE(source.SetSettings(s));
    const Bytes good = SaveAll(source);
    EXPECT_EQ(good.size(), 7u * 4 + 4 + 10 + 4 + 10);

    CRecorder loaded;
    loaded.BoostFrameRate();
    ASSERT_EQ(loaded.Load(good.data(), good.size()), static_cast<int>(good.size()));
    EXPECT_EQ(SaveAll(loaded), good);
    EXPECT_EQ(loaded.GetBoost(), 0);
    ASSERT_EQ(loaded.Load(good.data(), 16), 0) << "a cut blob";

    // A disabled recorder's blob is one int; loading it keeps the other settings.
    const Bytes off = {0, 0, 0, 0};
    ASSERT_EQ(loaded.Load(off.data(), off.size()), 4);
    EXPECT_EQ(SaveAll(loaded), off);
    RecorderSettings kept = loaded.GetSettings();
    EXPECT_EQ(kept.frameRate, 5);
    EXPECT_EQ(kept.folders.size(), 2u);
    loaded.Stop();
    EXPECT_TRUE(loaded.GetSettings().folders.empty()) << "Stop empties what Load appends";

    CRecorder target;
    RecorderSettings t;
    t.enabled = 1;
    t.folders = {"/keep"};
    ASSERT_TRUE(target.SetSettings(t));
    const Bytes before = SaveAll(target);
    for (size_t cut = 4; cut < good.size(); ++cut) {
        const Bytes part = Prefix(good, cut);
        EXPECT_EQ(target.Load(part.data(), part.size()), 0) << "cut at " << cut;
    }
    EXPECT_EQ(target.Load(good.data(), 0), 0);
    const Bytes longFolder = kova_test::BlobBytes().Int(1).Int(0).Int(0).Int(2).Int(10).Int(3).Int(1).Str(std::string(256, 'x'));
    struct Case {
        const char* what;
        Bytes blob;
    };
    const Case cases[] = {
        {"16 more folders than the one held", Patched(good, 24, 16)},
        {"huge folder count", Patched(good, 24, 0x7FFFFFFF)}, {"negative folder count", Patched(good, 24, -1)},
        {"folder length huge", Patched(good, 28, 0x7FFFFFF0)}, {"folder of 256 bytes", longFolder},
    };
    for (const Case& c : cases) EXPECT_EQ(target.Load(c.blob.data(), c.blob.size()), 0) << c.what;
    EXPECT_EQ(SaveAll(target), before);
    EXPECT_EQ(target.GetSettings().folders, std::vector<std::string>{"/keep"});

    // Values no setup page makes are brought into range, not refused.
    const struct {
        const char* what;
        Bytes blob;
        int frameRate, reserveMb, keepDays;
    } clamped[] = {
        {"frame rate 0", Patched(good, 12, 0), RecorderSettings::kMinFrameRate, 500, 30},
        {"frame rate 9", Patched(good, 12, 9), RecorderSettings::kMaxFrameRate, 500, 30},
        {"negative reserve", Patched(good, 16, -1), s.frameRate, 0, 30},
        {"keep days 0", Patched(good, 20, 0), s.frameRate, 500, RecorderSettings::kMinKeepDays},
        {"keep days 366", Patched(good, 20, 366), s.frameRate, 500, RecorderSettings::kMaxKeepDays},
    };
    for (const auto& c : clamped) {
        SCOPED_TRACE(c.what);
        CRecorder loaded;
        ASSERT_EQ(loaded.Load(c.blob.data(), c.blob.size()), static_cast<int>(c.blob.size()));
        EXPECT_EQ(loaded.GetSettings().frameRate, c.frameRate);
        EXPECT_EQ(loaded.GetSettings().reserveMb, c.reserveMb);
        EXPECT_EQ(loaded.GetSettings().keepDays, c.keepDays);
    }

    RecorderSettings bad = t;
    bad.frameRate = 9;
    EXPECT_FALSE(target.SetSettings(bad));
}

// The alarm thread records while the user-interface thread saves, changes and reloads the
// settings and the camera flushes.
TEST_F(RecorderTest, RecorderConcurrencyProcessWhileSettingsChange) {
    auto r = Make(true, 8);
    std::atomic<bool> stop{false};
    std::thread alarm([&] {
        for (int tick = 125; !stop.load(); tick += 125) {
            r->Process(tick);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 40; ++round) {
        const Bytes blob = SaveAll(*r);
        RecorderSettings s = r->GetSettings();
        s.frameRate = 1 + round % 8;
        ASSERT_TRUE(r->SetSettings(s));
        r->BoostFrameRate();
        r->Flush();
        r->WaitForWrites();
        r->Stop();
        ASSERT_EQ(r->Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
        r->Start();
    }
    stop = true;
    alarm.join();
}

}  // namespace
