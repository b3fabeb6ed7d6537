// The monitoring client's recorder of received frames: given the blocks a received frame
// changed, it codes exactly those blocks, turned into the day files' picture form, and the
// readers rebuild every frame; the records are checked by their byte layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <vector>

#include "lib/dayfiles/frame_info.h"
#include "lib/dayfiles/qd20_format.h"
#include "lib/dayfiles/qd20_reader.h"
#include "monitor/received_frame_recorder.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A bottom-up BGR picture: colour bands that differ in each of the three bytes.
Bytes Dib() {
    Bytes dib(kFrameBytes);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            uint8_t* px = &dib[static_cast<size_t>(y * kFrameRowBytes + x * 3)];
            px[0] = static_cast<uint8_t>(40 + x / 2);    // blue
            px[1] = static_cast<uint8_t>(30 + y / 2);    // green
            px[2] = static_cast<uint8_t>(200 - x / 3);  // red
        }
    return dib;
}

// Paints DIB block `block` (block rows counted from the bottom, as the DIB lies) and marks it.
void Paint(Bytes& dib, Bytes& map, int block, uint8_t blue, uint8_t green, uint8_t red, int pixels = 64) {
    const int row = block / kBlocksAcross, column = block % kBlocksAcross;
    for (int i = 0; i < pixels; ++i) {
        uint8_t* px = &dib[static_cast<size_t>((row * 8 + i / 8) * kFrameRowBytes + (column * 8 + i % 8) * 3)];
        px[0] = blue;
        px[1] = green;
        px[2] = red;
    }
    map[static_cast<size_t>(block / 8)] |= static_cast<uint8_t>(1u << (block % 8));
}

// The DIB as the day files hold pictures: top-down RGB.
Bytes TopDownRgb(const Bytes& dib) {
    Bytes rgb(kFrameBytes);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[static_cast<size_t>(y * kFrameRowBytes + x * 3 + k)] =
                    dib[static_cast<size_t>((kFrameHeight - 1 - y) * kFrameRowBytes + x * 3 + 2 - k)];
    return rgb;
}

double MeanDifference(const Bytes& a, const uint8_t* b) {
    long sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return static_cast<double>(sum) / static_cast<double>(a.size());
}

std::vector<Qd20FrameHeader> RecordHeaders(const std::string& path) {
    const std::string bytes = kova_test::ReadWholeFile(path);
    std::vector<Qd20FrameHeader> headers;
    uint64_t at = dayfile::kQd20HeadSize;
    while (at + sizeof(Qd20FrameHeader) <= bytes.size()) {
        Qd20FrameHeader h;
        std::memcpy(&h, bytes.data() + at, sizeof h);
        headers.push_back(h);
        if (h.nextOffset <= at) break;
        at = h.nextOffset;
    }
    return headers;
}

}  // namespace

TEST(ReceivedFrameRecorder, ChangedBlocksAreCodedAsTheyArrivedAndEveryFrameReadsBack) {
    kova_test::TempDir folder;
    CReceivedFrameRecorder recorder;
    const int64_t now = 1765800000;

    // The first frame, a whole picture; then frames that change a few blocks each. Block 0
    // (bottom left in the DIB) changes in one pixel only: too little for a comparison of
    // brightness to notice, yet the site sent it.
    std::vector<Bytes> dibs{Dib()};
    std::vector<Bytes> maps{Bytes(kBlockMapBytes, 0xFF)};
    const struct {
        int block;
        uint8_t blue, green, red;
        int pixels;
    } changes[] = {{0, 255, 255, 255, 1}, {41, 10, 200, 90, 64}, {1199, 250, 20, 20, 64}, {600, 0, 0, 255, 64}};
    for (const auto& change : changes) {
        Bytes dib = dibs.back();
        Bytes map(kBlockMapBytes, 0);
        Paint(dib, map, change.block, change.blue, change.green, change.red, change.pixels);
        dibs.push_back(dib);
        maps.push_back(map);
    }
    for (size_t f = 0; f < dibs.size(); ++f)
        ASSERT_TRUE(recorder.Record(folder.path(), 3, "Gate", dibs[f].data(), now, maps[f].data())) << f;
    recorder.FlushAndWait();
    const std::string file = recorder.LastFile();
    ASSERT_FALSE(file.empty());

    // By the byte layout: a key frame, then deltas of exactly the blocks that arrived, each
    // at its place in the top-down picture (block row r of the DIB is row 29 - r).
    const std::vector<Qd20FrameHeader> headers = RecordHeaders(file);
    ASSERT_EQ(headers.size(), dibs.size());
    EXPECT_TRUE(dayfile::IsKeyRecord(headers[0]));
    for (size_t f = 1; f < headers.size(); ++f) {
        SCOPED_TRACE(f);
        const int block = changes[f - 1].block;
        const int flipped = (kBlocksDown - 1 - block / kBlocksAcross) * kBlocksAcross + block % kBlocksAcross;
        Bytes expected(kBlockMapBytes, 0);
        expected[static_cast<size_t>(flipped / 8)] = static_cast<uint8_t>(1u << (flipped % 8));
        EXPECT_EQ(headers[f].framesSinceKey, f);
        EXPECT_EQ(headers[f].codedHeight, 8);
        EXPECT_EQ(headers[f].quality, CReceivedFrameRecorder::kQuality);
        EXPECT_EQ(Bytes(headers[f].blockMap, headers[f].blockMap + kBlockMapBytes), expected);
    }

    // What the viewer shows: each frame as the client showed it, up to the JPEG's loss.
    CQd20Reader reader;
    ASSERT_EQ(reader.Open(file), 1);
    ASSERT_EQ(reader.GetFrameCount(), static_cast<int>(dibs.size()));
    Bytes picture(kFrameBytes);
    for (size_t f = 0; f < dibs.size(); ++f) {
        FrameInfo info{};
        ASSERT_GT(reader.ReadFrame(static_cast<int>(f), &info, picture.data()), 0) << f;
        EXPECT_LT(MeanDifference(TopDownRgb(dibs[f]), picture.data()), 3.0) << f;
    }
    // The strongly changed block itself: blue, at the top right of the picture.
    const uint8_t* topRight = picture.data() + 2 * kFrameRowBytes + (kFrameWidth - 3) * 3;
    EXPECT_LT(topRight[0], 60);
    EXPECT_GT(topRight[2], 200);
}

// A frame that comes without its changes, or after one that was not kept, is converted and
// coded whole, so no block of an older picture stays in the files.
TEST(ReceivedFrameRecorder, AFrameWithoutItsChangesStartsAgainFromTheWholePicture) {
    kova_test::TempDir folder;
    CReceivedFrameRecorder recorder;
    const int64_t now = 1765800000;
    Bytes dib = Dib();
    Bytes none(kBlockMapBytes, 0);
    ASSERT_TRUE(recorder.Record(folder.path(), 0, "Yard", dib.data(), now, nullptr));
    // Changed everywhere, but only one block is said to have: the next frame is whole.
    for (uint8_t& b : dib) b = static_cast<uint8_t>(255 - b);
    Bytes one(kBlockMapBytes, 0);
    one[0] = 1;
    ASSERT_FALSE(recorder.Record("", 0, "Yard", dib.data(), now, one.data()));  // not kept
    ASSERT_TRUE(recorder.Record(folder.path(), 0, "Yard", dib.data(), now, one.data()));
    recorder.FlushAndWait();

    const std::vector<Qd20FrameHeader> headers = RecordHeaders(recorder.LastFile());
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_TRUE(dayfile::IsKeyRecord(headers[0]));
    CQd20Reader reader;
    ASSERT_EQ(reader.Open(recorder.LastFile()), 1);
    Bytes picture(kFrameBytes);
    FrameInfo info{};
    ASSERT_GT(reader.ReadFrame(1, &info, picture.data()), 0);
    EXPECT_LT(MeanDifference(TopDownRgb(dib), picture.data()), 3.0);
}

// Replies in which nothing changed: a still camera keeps one record a second and no copies;
// a change, another second, another name or a frame without its changes is always kept.
TEST(ReceivedFrameRecorder, UnchangedFramesKeepOneRecordASecond) {
    kova_test::TempDir folder;
    CReceivedFrameRecorder recorder;
    const int64_t t = time(nullptr);  // today's files: older ones are purged as the files are written
    Bytes dib = Dib();
    const Bytes none(kBlockMapBytes, 0);
    Bytes changed(kBlockMapBytes, 0);
    Paint(dib, changed, 77, 0, 0, 255);
    const struct {
        int64_t second;
        const Bytes* map;  // null: the changes are not known
        const char* name;
        bool kept;
    } frames[] = {
        {t, &none, "Gate", true},        // the camera's first frame
        {t, &none, "Gate", false},       {t, &none, "Gate", false},
        {t, &changed, "Gate", true},     {t, &none, "Gate", false},
        {t, nullptr, "Gate", true},      {t + 1, &none, "Gate", true},
        {t + 1, &none, "Gate", false},   {t + 1, &none, "Gate 2", true},
        {t + 3, &none, "Gate 2", true},  {t + 3, &none, "Gate 2", false},
    };
    uint64_t kept = 0, leftOut = 0;
    for (size_t f = 0; f < std::size(frames); ++f) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(recorder.Record(folder.path(), 5, frames[f].name, dib.data(), frames[f].second,
                                    frames[f].map ? frames[f].map->data() : nullptr));
        (frames[f].kept ? kept : leftOut)++;
        EXPECT_EQ(recorder.RecordsTaken(5), kept);
        EXPECT_EQ(recorder.UnchangedLeftOut(5), leftOut);
    }
    recorder.FlushAndWait();
    // The files hold what was kept, and every record reads back as the picture.
    int framesRead = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().extension() != ".QDR") continue;
        CQd20Reader reader;
        ASSERT_EQ(reader.Open(entry.path().string()), 1) << entry.path();
        Bytes picture(kFrameBytes);
        for (int f = 0; f < reader.GetFrameCount(); ++f, ++framesRead) {
            FrameInfo info{};
            ASSERT_GT(reader.ReadFrame(f, &info, picture.data()), 0);
            EXPECT_LT(MeanDifference(TopDownRgb(dib), picture.data()), 3.0);
        }
    }
    EXPECT_EQ(framesRead, static_cast<int>(kept));
}
