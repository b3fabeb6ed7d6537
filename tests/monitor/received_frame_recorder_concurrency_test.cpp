// The monitoring client's recorder starts and stops with its connection while its writer
// thread still appends batches: under ThreadSanitizer, no frame handed over is lost and no
// batch is touched by both threads.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_reader.h"
#include "monitor/received_frame_recorder.h"
#include "temp_dir.h"

TEST(ReceivedFrameRecorderConcurrency, EveryFrameOfEveryStartAndStopIsInTheDayFiles) {
    kova_test::TempDir folder;
    // Today: the writer purges day files older than the days it keeps.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    constexpr int kRuns = 3, kCameras = 4, kFrames = 12;
    std::vector<uint8_t> dib(kFrameBytes);
    std::vector<uint8_t> map(kBlockMapBytes, 0);
    for (int run = 0; run < kRuns; ++run) {
        // A connection's life: frames of several cameras, a flush handed to the writer half
        // way, and the end while the writer may still be busy with it.
        CReceivedFrameRecorder recorder;
        for (int f = 0; f < kFrames; ++f) {
            for (int c = 0; c < kCameras; ++c) {
                const int block = (f * 37 + c * 11) % kBlockCount;
                for (int y = 0; y < kBlockSize; ++y)
                    for (int x = 0; x < kBlockRowBytes; ++x)
                        dib[static_cast<size_t>(((block / kBlocksAcross) * kBlockSize + y) * kFrameRowBytes +
                                                (block % kBlocksAcross) * kBlockRowBytes + x)] =
                            static_cast<uint8_t>(run * 50 + f * 7 + c);
                std::fill(map.begin(), map.end(), 0);
                map[static_cast<size_t>(block / 8)] = static_cast<uint8_t>(1u << (block % 8));
                ASSERT_TRUE(recorder.Record(folder.path(), c, "Cam" + std::to_string(c), dib.data(), now, map.data()));
            }
            if (f == kFrames / 2) recorder.Flush();
        }
    }
    for (int c = 0; c < kCameras; ++c) {
        SCOPED_TRACE(c);
        CQd20Reader reader;
        ASSERT_EQ(reader.Open(dayfile::DayFilePath(folder.path(), "Cam" + std::to_string(c), now)), 1);
        EXPECT_EQ(reader.GetFrameCount(), kRuns * kFrames);
    }
}
