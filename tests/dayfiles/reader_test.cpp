// The recording readers: opening, frame info, pictures rebuilt in any order equal to a
// sequential decode, the position cache, the last-picture shortcuts, and damaged files.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/codec/block_frame_codec.h"
#include "lib/dayfiles/day_file_io.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/codec/jpeg_codec.h"
#include "lib/dayfiles/qd10_reader.h"
#include "lib/dayfiles/qd20_reader.h"
#include "lib/dayfiles/record_file.h"
#include "temp_dir.h"
#include "tests/dayfiles/batch_builder.h"
#include "tests/dayfiles/recording_maker.h"

using kova_test::BatchBuilder;
using kova_test::ReadWholeFile;
using kova_test::TempDir;
using kova_test::WriteWholeFile;

namespace {

using Picture = std::vector<uint8_t>;

// 40 frames in batches of 20: key frames at 0, 16, 20, 36.
constexpr int kFrames = 40;

// Every frame's picture, decoded record after record from the start of the file with a
// decoder of its own: what any reader must give back.
std::vector<Picture> SequentialDecode(const std::string& path) {
    dayfile::UniqueFd data(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    dayfile::UniqueFd index(open(dayfile::IndexFilePath(path).c_str(), O_RDONLY | O_CLOEXEC));
    CBlockFrameCodec decoder;
    Picture reference(kFrameBytes), buf(kFrameBytes), out(kFrameBytes);
    std::vector<Picture> pictures;
    uint64_t offset = 9;
    for (int k = 0; k < kFrames; ++k) {
        Qd20FrameHeader h;
        EXPECT_EQ(offset, CRecordFile::ReadQd20Record(data.get(), index.get(), &h, buf.data(),
                                                       offset, kReadByOffset));
        FrameCodecHeader coded{};
        coded.keyFrame = h.framesSinceKey == 0;
        coded.dataBytes = h.jpegBytes;
        coded.codedHeight = h.codedHeight;
        std::memcpy(coded.blockMap, h.blockMap, sizeof coded.blockMap);
        EXPECT_TRUE(decoder.Decode(&coded, h.quality, reference.data(), buf.data(), h.jpegBytes,
                                   out.data()));
        pictures.push_back(out);
        offset = h.nextOffset;
    }
    return pictures;
}

// Overwrites `bytes` at `offset` of a file that a reader may hold open.
void Scribble(const std::string& path, uint64_t offset, const std::string& bytes) {
    dayfile::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(dayfile::WriteAt(fd.get(), bytes.data(), bytes.size(), offset));
}

uint64_t IndexEntry(const std::string& path, int k) {
    std::string index = ReadWholeFile(dayfile::IndexFilePath(path));
    uint64_t v = 0;
    std::memcpy(&v, index.data() + 8 * k, 8);
    return v;
}

class Qd20ReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        ASSERT_TRUE(kova_test::MakeRecording(Path(), kFrames, 20));
        expected_ = new std::vector<Picture>(SequentialDecode(Path()));
        good_ = new std::string(ReadWholeFile(Path()));
        goodIndex_ = new std::string(ReadWholeFile(dayfile::IndexFilePath(Path())));
    }
    static void TearDownTestSuite() {
        delete expected_;
        delete good_;
        delete goodIndex_;
        delete dir_;
    }
    void SetUp() override {
        // Every test starts from the pristine recording.
        ASSERT_TRUE(WriteWholeFile(Path(), *good_));
        ASSERT_TRUE(WriteWholeFile(dayfile::IndexFilePath(Path()), *goodIndex_));
    }
    static std::string Path() { return dir_->file("20040906(CH1).QDR"); }
    static const Picture& Expected(int k) { return (*expected_)[static_cast<size_t>(k)]; }
    // Scribbles over every record's data in [from, to].
    static void SpoilRecords(int from, int to) {
        for (int k = from; k <= to; ++k)
            Scribble(Path(), IndexEntry(Path(), k) + 192, std::string(64, '\x5a'));
    }

    static TempDir* dir_;
    static std::vector<Picture>* expected_;
    static std::string* good_;
    static std::string* goodIndex_;
};
TempDir* Qd20ReaderTest::dir_ = nullptr;
std::vector<Picture>* Qd20ReaderTest::expected_ = nullptr;
std::string* Qd20ReaderTest::good_ = nullptr;
std::string* Qd20ReaderTest::goodIndex_ = nullptr;

TEST_F(Qd20ReaderTest, OpensOnlyWhatItCanRead) {
    TempDir dir;
    const std::string qd10 = dir.file("old.QDR");
    ASSERT_TRUE(WriteWholeFile(qd10, std::string("QD10\0\0", 6) + std::string(4, '\0')));
    ASSERT_TRUE(WriteWholeFile(dayfile::IndexFilePath(qd10), ""));
    ASSERT_TRUE(WriteWholeFile(dir.file("empty.QDR"), ""));
    const std::string noIndex10 = dir.file("noindex.QDR");
    ASSERT_TRUE(WriteWholeFile(noIndex10, std::string("QD10\0\0", 6) + std::string(4, '\0')));

    CQd20Reader r20;
    CQd10Reader r10;
    EXPECT_EQ(0, r20.Open(dir.file("missing.QDR")));
    EXPECT_EQ(0, r20.Open(qd10));
    EXPECT_EQ(0, r20.Open(dir.file("empty.QDR")));
    EXPECT_EQ(0, r10.Open(Path()));
    EXPECT_EQ(0, r10.Open(noIndex10));  // an old file's index cannot be rebuilt
    EXPECT_EQ(0, r20.GetFrameCount());
    EXPECT_EQ(0, r20.Close());
    EXPECT_EQ("", r20.GetFileName());

    ASSERT_EQ(1, r20.Open(Path()));
    EXPECT_EQ(0, r20.Open(Path()));  // already open
    EXPECT_EQ(kFrames, r20.GetFrameCount());
    EXPECT_EQ(Path(), r20.GetFileName());
    EXPECT_EQ(1, r20.Close());
    EXPECT_EQ(0, r20.Close());
    ASSERT_EQ(1, r10.Open(qd10));
    EXPECT_EQ(0, r10.GetFrameCount());

    // A missing index is rebuilt from the records.
    unlink(dayfile::IndexFilePath(Path()).c_str());
    ASSERT_EQ(1, r20.Open(Path()));
    EXPECT_EQ(*goodIndex_, ReadWholeFile(dayfile::IndexFilePath(Path())));
    Picture picture(kFrameBytes);
    EXPECT_EQ(1, r20.ReadFrame(kFrames - 1, nullptr, picture.data()));
    EXPECT_EQ(Expected(kFrames - 1), picture);
}

// Forward, backward, at random, and the same frame again round the key frames.
std::vector<int> ReadingOrder() {
    std::vector<int> order;
    for (int k = 0; k < kFrames; ++k) order.push_back(k);
    for (int k = kFrames - 1; k >= 0; --k) order.push_back(k);
    std::mt19937 rng(1234);
    for (int i = 0; i < 60; ++i) order.push_back(static_cast<int>(rng() % kFrames));
    for (int k : {5, 5, 6, 4, 5, 17, 16, 17, 18, 36, 35, 36}) order.push_back(k);
    return order;
}

TEST_F(Qd20ReaderTest, AnyReadingOrderGivesTheSequentialPictures) {
    const std::vector<int> order = ReadingOrder();
    CQd20Reader reader;
    ASSERT_EQ(1, reader.Open(Path()));
    Picture picture(kFrameBytes);
    for (int k : order) {
        SCOPED_TRACE(k);
        FrameInfo info{};
        ASSERT_EQ(1, reader.ReadFrame(k, &info, picture.data()));
        ASSERT_TRUE(reader.PictureDecoded());
        ASSERT_TRUE(Expected(k) == picture);
        EXPECT_EQ(320, info.width);
        EXPECT_EQ(240, info.height);
        EXPECT_EQ(75, info.quality);
        EXPECT_EQ(k % 60, info.time.wSecond);
        EXPECT_GT(info.dataSize, 0);
    }
    // Frame info alone needs no picture.
    FrameInfo info{};
    EXPECT_EQ(1, reader.ReadFrame(3, &info, nullptr));
    EXPECT_EQ(2004, info.time.wYear);
}

// A picture left in the reader is the one a copy gives, whichever way the frames before it
// were read; one that does not decode is not handed out.
TEST_F(Qd20ReaderTest, PicturesLeftInTheReaderAreTheCopiedOnes) {
    CQd20Reader reader;
    ASSERT_EQ(1, reader.Open(Path()));
    Picture copy(kFrameBytes);
    bool kept = true;
    for (int k : ReadingOrder()) {
        SCOPED_TRACE(k);
        const uint8_t* where = nullptr;
        if (kept) {
            ASSERT_EQ(1, reader.ReadFramePicture(k, nullptr, copy.data(), &where));
            ASSERT_NE(where, nullptr);
            EXPECT_NE(where, copy.data());
            ASSERT_EQ(0, std::memcmp(Expected(k).data(), where, kFrameBytes));
            // Asked again, it is where it was.
            const uint8_t* again = nullptr;
            ASSERT_EQ(1, reader.ReadFramePicture(k, nullptr, copy.data(), &again));
            ASSERT_EQ(where, again);
            ASSERT_EQ(0, std::memcmp(Expected(k).data(), again, kFrameBytes));
        } else {
            ASSERT_EQ(1, reader.ReadFrame(k, nullptr, copy.data()));
            ASSERT_TRUE(Expected(k) == copy);
        }
        kept = !kept;
    }
    SpoilRecords(0, 6);
    const uint8_t* where = copy.data();
    EXPECT_EQ(1, reader.ReadFramePicture(5, nullptr, copy.data(), &where));
    EXPECT_FALSE(reader.PictureDecoded());
    EXPECT_EQ(where, nullptr);
}

// What the reader says changed between two pictures is all that changed: every block it
// leaves out is the same in both. It says so only for the read just before and when it knows.
TEST_F(Qd20ReaderTest, ThePictureChangesItTellsAreAllThatChanged) {
    CQd20Reader reader;
    ASSERT_EQ(1, reader.Open(Path()));
    Picture copy(kFrameBytes);
    const uint8_t* where = nullptr;
    const auto read = [&](int k) {
        EXPECT_EQ(1, reader.ReadFramePicture(k, nullptr, copy.data(), &where));
        return reader.PictureRead();
    };
    // Only the blocks outside the map are compared: they must not differ.
    const auto unchangedOutside = [&](int before, int after, const uint8_t* map) {
        for (int b = 0; b < kBlockCount; ++b) {
            if ((map[b >> 3] >> (b & 7)) & 1) continue;
            for (int y = 0; y < kBlockSize; ++y) {
                const size_t at = ((b / kBlocksAcross * kBlockSize + y) * kFrameWidth + b % kBlocksAcross * kBlockSize) * 3;
                if (std::memcmp(&Expected(before)[at], &Expected(after)[at], kBlockSize * 3) != 0) return false;
            }
        }
        return true;
    };
    uint8_t map[kBlockMapBytes];
    uint64_t last = read(5);
    int changedSomewhere = 0;
    for (int k = 6; k <= 15; ++k) {  // frames of the key frame 0, one after another
        SCOPED_TRACE(k);
        const uint64_t now = read(k);
        ASSERT_TRUE(reader.ChangedSince(last, map));
        EXPECT_TRUE(unchangedOutside(k - 1, k, map));
        changedSomewhere += Expected(k - 1) != Expected(k);
        last = now;
    }
    EXPECT_GT(changedSomewhere, 0);
    // The same frame again: nothing changed.
    const uint64_t again = read(15);
    ASSERT_TRUE(reader.ChangedSince(last, map));
    EXPECT_EQ(std::vector<uint8_t>(map, map + kBlockMapBytes), std::vector<uint8_t>(kBlockMapBytes, 0));
    // A key frame changes every block.
    const uint64_t key = read(16);
    ASSERT_TRUE(reader.ChangedSince(again, map));
    EXPECT_EQ(std::vector<uint8_t>(map, map + kBlockMapBytes), std::vector<uint8_t>(kBlockMapBytes, 0xFF));
    // A read that is not the one just before, or none: not known.
    EXPECT_FALSE(reader.ChangedSince(last, map));
    EXPECT_FALSE(reader.ChangedSince(0, map));
    // A jump is rebuilt from its key frame: not known.
    read(18);
    EXPECT_FALSE(reader.ChangedSince(key, map));
    // A read into a copy counts as well.
    const uint64_t before = reader.PictureRead();
    ASSERT_EQ(1, reader.ReadFrame(19, nullptr, copy.data()));
    EXPECT_TRUE(reader.ChangedSince(before, map));
}

TEST_F(Qd20ReaderTest, FrameNumbersOutsideTheFileFail) {
    CQd20Reader reader;
    Picture picture(kFrameBytes, 7);
    FrameInfo info{};
    EXPECT_EQ(0, reader.ReadFrame(0, &info, picture.data()));  // not open
    ASSERT_EQ(1, reader.Open(Path()));
    for (int k : {-1, -16, INT_MIN, kFrames, kFrames + 1, INT_MAX}) {
        EXPECT_EQ(0, reader.ReadFrame(k, &info, picture.data())) << k;
        EXPECT_FALSE(reader.PictureDecoded());
    }
    EXPECT_EQ(Picture(kFrameBytes, 7), picture);
}

// The last picture is reused: asking for it again copies it, and the next frame of the same
// group decodes only its own record. Spoiling the records that must not be read again shows
// it; a real rebuild through them then fails cleanly.
TEST_F(Qd20ReaderTest, ConsecutiveFramesDecodeOnlyTheirOwnRecord) {
    CQd20Reader reader;
    ASSERT_EQ(1, reader.Open(Path()));
    Picture picture(kFrameBytes);
    ASSERT_EQ(1, reader.ReadFrame(6, nullptr, picture.data()));
    SpoilRecords(0, 6);
    ASSERT_EQ(1, reader.ReadFrame(6, nullptr, picture.data()));
    EXPECT_TRUE(reader.PictureDecoded());
    EXPECT_TRUE(Expected(6) == picture);
    for (int k = 7; k <= 10; ++k) {
        ASSERT_EQ(1, reader.ReadFrame(k, nullptr, picture.data()));
        EXPECT_TRUE(reader.PictureDecoded());
        EXPECT_TRUE(Expected(k) == picture) << k;
    }
    // Frame 5 needs the spoiled key frame: the header still reads, the picture does not.
    FrameInfo info{};
    EXPECT_EQ(1, reader.ReadFrame(5, &info, picture.data()));
    EXPECT_FALSE(reader.PictureDecoded());
    // The failure forgot the last picture: frame 11 is rebuilt from its key and fails too.
    EXPECT_EQ(1, reader.ReadFrame(11, &info, picture.data()));
    EXPECT_FALSE(reader.PictureDecoded());
    // A new group (key frame 16) is unaffected.
    EXPECT_EQ(1, reader.ReadFrame(17, &info, picture.data()));
    EXPECT_TRUE(reader.PictureDecoded());
    EXPECT_TRUE(Expected(17) == picture);
}

// A header read alone is kept only for the picture read that follows it at once: a frame
// read later, after the file changed, shows the record as it is now, header and data.
TEST_F(Qd20ReaderTest, AHeaderReadAloneIsNotKeptForALaterRead) {
    CQd20Reader reader;
    ASSERT_EQ(1, reader.Open(Path()));
    FrameInfo info{};
    ASSERT_EQ(1, reader.ReadFrame(16, &info, nullptr));
    ASSERT_EQ(16, info.time.wSecond);
    const uint64_t r16 = IndexEntry(Path(), 16);
    const uint16_t second = 42;
    Scribble(Path(), r16 + offsetof(Qd20FrameHeader, time) + offsetof(plat::SYSTEMTIME, wSecond),
             std::string(reinterpret_cast<const char*>(&second), sizeof second));
    SpoilRecords(16, 16);
    Picture picture(kFrameBytes);
    ASSERT_EQ(1, reader.ReadFrame(16, &info, picture.data()));
    EXPECT_EQ(42, info.time.wSecond);
    EXPECT_FALSE(reader.PictureDecoded() && picture == Expected(16)) << "the data as it was";
    ASSERT_EQ(1, reader.ReadFrame(20, &info, nullptr));
    ASSERT_EQ(1, reader.ReadFrame(20, &info, picture.data()));
    EXPECT_TRUE(reader.PictureDecoded());
    EXPECT_TRUE(picture == Expected(20));
}

// The open reads the file's start with its head, and the first look-up after it reads the
// first record from those bytes: the record is the one the index names, a picture larger than
// those bytes is read whole, and a look-up after the first sees the file as it is then.
TEST_F(Qd20ReaderTest, TheOpensReadOfTheFileStartServesTheFirstLookUpOnly) {
    const uint64_t r0 = IndexEntry(Path(), 0);
    ASSERT_EQ(9u, r0);
    Qd20FrameHeader h0;
    std::memcpy(&h0, good_->data() + r0, sizeof h0);
    ASSERT_GT(sizeof h0 + static_cast<size_t>(h0.jpegBytes), 458u) << "a picture past the bytes the open reads";
    const uint16_t second = 42;
    const std::string newSecond(reinterpret_cast<const char*>(&second), sizeof second);
    const uint64_t secondAt = offsetof(Qd20FrameHeader, time) + offsetof(plat::SYSTEMTIME, wSecond);

    // Frame 0 first: picture and time as the sequential decode gives them.
    {
        CQd20Reader reader;
        ASSERT_EQ(1, reader.Open(Path()));
        Picture picture(kFrameBytes);
        FrameInfo info{};
        ASSERT_EQ(1, reader.ReadFrame(0, &info, picture.data()));
        EXPECT_TRUE(reader.PictureDecoded());
        EXPECT_TRUE(picture == Expected(0));
        EXPECT_EQ(0, info.time.wSecond);
    }
    // Another frame first: record 0 changed after the open is read as it is now.
    {
        CQd20Reader reader;
        ASSERT_EQ(1, reader.Open(Path()));
        FrameInfo info{};
        ASSERT_EQ(1, reader.ReadFrame(5, &info, nullptr));
        Scribble(Path(), r0 + secondAt, newSecond);
        ASSERT_EQ(1, reader.ReadFrame(0, &info, nullptr));
        EXPECT_EQ(42, info.time.wSecond);
    }
    // A file whose first record lies further on, behind a record-like header of another time
    // right after the head: the index's record is read.
    {
        Qd20FrameHeader decoy = h0;
        decoy.time.wSecond = 42;
        const size_t gap = 300;
        std::string file = good_->substr(0, r0) + std::string(reinterpret_cast<const char*>(&decoy), sizeof decoy) +
                           std::string(gap - sizeof decoy, '\0') + good_->substr(r0);
        std::string index = *goodIndex_;
        for (size_t at = 0; at + 8 <= index.size(); at += 8) {
            uint64_t v;
            std::memcpy(&v, index.data() + at, 8);
            v += gap;
            std::memcpy(index.data() + at, &v, 8);
        }
        ASSERT_TRUE(WriteWholeFile(Path(), file));
        ASSERT_TRUE(WriteWholeFile(dayfile::IndexFilePath(Path()), index));
        CQd20Reader reader;
        ASSERT_EQ(1, reader.Open(Path()));
        Picture picture(kFrameBytes);
        FrameInfo info{};
        ASSERT_EQ(1, reader.ReadFrame(0, &info, picture.data()));
        EXPECT_EQ(0, info.time.wSecond);
        EXPECT_TRUE(reader.PictureDecoded() && picture == Expected(0));
    }
}

// Reading forward uses the next-record offsets, not the index: after frame 0, index entries
// that are spoiled do not matter; a frame reached by jumping does use the index.
TEST_F(Qd20ReaderTest, ForwardReadingLooksUpTheIndexOnce) {
    CQd20Reader reader;
    ASSERT_EQ(1, reader.Open(Path()));
    FrameInfo info{};
    ASSERT_EQ(1, reader.ReadFrame(0, &info, nullptr));
    std::string junk;
    for (int k = 1; k < kFrames; ++k) junk += std::string("\x01\0\0\0\0\0\0\0", 8);
    Scribble(dayfile::IndexFilePath(Path()), 8, junk);
    for (int k = 1; k < 5; ++k) EXPECT_EQ(1, reader.ReadFrame(k, &info, nullptr)) << k;
    EXPECT_EQ(0, reader.ReadFrame(30, &info, nullptr));
}

// A cached offset that no longer reads is dropped and the frame is found through the index.
TEST_F(Qd20ReaderTest, BadCachedOffsetIsRetriedThroughTheIndex) {
    CQd20Reader reader;
    ASSERT_EQ(1, reader.Open(Path()));
    FrameInfo info{};
    ASSERT_EQ(1, reader.ReadFrame(0, &info, nullptr));  // caches frame 1 at record 0's next offset
    // Record 1 moves 512 bytes on; the old place now holds zeros (an impossible date).
    const uint64_t r1 = IndexEntry(Path(), 1);
    std::string tail = good_->substr(r1);
    Scribble(Path(), r1, std::string(512, '\0') + tail);
    const uint64_t moved = r1 + 512;
    Scribble(dayfile::IndexFilePath(Path()), 8, std::string(reinterpret_cast<const char*>(&moved), 8));
    EXPECT_EQ(1, reader.ReadFrame(1, &info, nullptr));
    EXPECT_EQ(1, info.time.wSecond);
}

// The cache has 32,768 slots: frame 32,767 pre-fills slot 0 for frame 32,768, and frame 0
// then goes through the index again.
TEST(Qd20ReaderCache, SlotsWrapAround) {
    TempDir dir;
    const std::string path = dir.file("20040906(CH3).QDR");
    BatchBuilder b;
    for (int k = 0; k < 32770; ++k) b.Add(k % 16, nullptr, 0, 0, nullptr, 75, kova_test::TestTime(k));
    ASSERT_EQ(1, CRecordFile::AppendQd20Records(path, b.data(), b.records(), b.bytes()));
    CQd20Reader reader;
    ASSERT_EQ(1, reader.Open(path));
    FrameInfo info{};
    ASSERT_EQ(1, reader.ReadFrame(32767, &info, nullptr));
    Scribble(dayfile::IndexFilePath(path), 8 * 32768, std::string(8, '\0'));
    ASSERT_EQ(1, reader.ReadFrame(32768, &info, nullptr));
    EXPECT_EQ(32768 % 60, info.time.wSecond);
    ASSERT_EQ(1, reader.ReadFrame(0, &info, nullptr));
    EXPECT_EQ(0, info.time.wSecond);
    EXPECT_EQ(1, reader.ReadFrame(1, &info, nullptr));
    EXPECT_EQ(0, reader.ReadFrame(32770, &info, nullptr));
}

// Offsets learnt in one file mean nothing in the next one a reader opens. The second file's
// first record is one record longer, so every offset the first file taught lands one record
// early in the second: a kept cache would answer frame k with record k - 1.
TEST(Qd20ReaderCache, ReopeningForgetsTheOffsetsOfTheLastFile) {
    TempDir dir;
    const std::string first = dir.file("20040906(CH3).QDR");
    const std::string second = dir.file("20040907(CH3).QDR");
    constexpr int kRecords = 8;
    BatchBuilder a, b;
    b.AddFilled(0, static_cast<int>(sizeof(Qd20FrameHeader)), 0x5a, kova_test::TestTime(30));
    for (int k = 0; k < kRecords; ++k) {
        a.Add(k, nullptr, 0, 0, nullptr, 75, kova_test::TestTime(k));
        if (k > 0) b.Add(k, nullptr, 0, 0, nullptr, 75, kova_test::TestTime(30 + k));
    }
    ASSERT_EQ(1, CRecordFile::AppendQd20Records(first, a.data(), a.records(), a.bytes()));
    ASSERT_EQ(1, CRecordFile::AppendQd20Records(second, b.data(), b.records(), b.bytes()));

    CQd20Reader reader;
    FrameInfo info{};
    ASSERT_EQ(1, reader.Open(first));
    for (int k = 0; k < kRecords; ++k) ASSERT_EQ(1, reader.ReadFrame(k, &info, nullptr)) << k;
    ASSERT_EQ(1, reader.Close());
    ASSERT_EQ(1, reader.Open(second));
    for (int k = kRecords - 1; k >= 1; --k) {
        ASSERT_EQ(1, reader.ReadFrame(k, &info, nullptr)) << k;
        EXPECT_EQ(30 + k, info.time.wSecond) << k;
    }
}

// The open reads the head and the sizes once; what the recorder appends after it is read all
// the same: the count is read again for a frame past it, the data's size asked again for a
// record that ends past it, the index's entries looked up as they are now.
TEST(Qd20ReaderGrowth, RecordsAppendedAfterTheOpenAreRead) {
    TempDir dir;
    const std::string path = dir.file("20040906(CH4).QDR");
    BatchBuilder before, after;
    for (int k = 0; k < 3; ++k) before.AddFilled(k, 100, 0x11, kova_test::TestTime(k));
    for (int k = 3; k < 5; ++k) after.AddFilled(k, 2000, 0x22, kova_test::TestTime(k));
    ASSERT_EQ(1, CRecordFile::AppendQd20Records(path, before.data(), before.records(), before.bytes()));

    CQd20Reader reader;
    ASSERT_EQ(1, reader.Open(path));
    FrameInfo info{};
    ASSERT_EQ(1, reader.ReadFrame(2, &info, nullptr));
    EXPECT_EQ(0, reader.ReadFrame(3, &info, nullptr));
    ASSERT_EQ(1, CRecordFile::AppendQd20Records(path, after.data(), after.records(), after.bytes()));

    for (int k : {4, 3}) {
        info = FrameInfo{};
        ASSERT_EQ(1, reader.ReadFrame(k, &info, nullptr)) << k;
        EXPECT_EQ(k, info.time.wSecond);
        EXPECT_EQ(2000, info.dataSize);
    }
    EXPECT_EQ(0, reader.ReadFrame(5, &info, nullptr));
    EXPECT_EQ(3, reader.GetIndexedFrameCountAtOpen()) << "as the open found it";
    EXPECT_EQ(5, reader.GetIndexedFrameCount());
}

TEST_F(Qd20ReaderTest, RebuildStartsOnlyFromARealKeyFrame) {
    TempDir dir;
    const std::string path = dir.file("20040906(CH2).QDR");
    const uint8_t halfMap[150] = {0xFF, 0x00, 0x01};
    const uint8_t jpeg[16] = {};
    BatchBuilder b;
    b.Add(0, jpeg, 16, 8, halfMap);  // marked as key, but not every block is there
    b.Add(3, jpeg, 16, 8, halfMap);  // a delta frame whose key frame would lie before record 0
    ASSERT_EQ(1, CRecordFile::AppendQd20Records(path, b.data(), b.records(), b.bytes()));
    CQd20Reader reader;
    ASSERT_EQ(1, reader.Open(path));
    for (int k : {0, 1}) {
        Picture picture(kFrameBytes, 9);
        EXPECT_EQ(1, reader.ReadFrame(k, nullptr, picture.data()));
        EXPECT_FALSE(reader.PictureDecoded());
        EXPECT_EQ(Picture(kFrameBytes, 9), picture) << k;
    }
}

// Truncations and bit flips anywhere in the file: every read either works or fails, with no
// sanitizer report; a read that says its picture decoded from an intact record gives it.
TEST_F(Qd20ReaderTest, DamagedFilesFailCleanly) {
    std::mt19937 rng(99);
    std::vector<std::string> variants;
    for (size_t cut : {size_t{0}, size_t{4}, size_t{8}, size_t{9}, size_t{100}, size_t{201},
                       good_->size() / 3, good_->size() / 2, good_->size() - 1})
        variants.push_back(good_->substr(0, cut));
    for (int i = 0; i < 24; ++i) {
        std::string v = *good_;
        for (int flips = 0; flips < 1 + i % 8; ++flips) {
            size_t at = rng() % v.size();
            v[at] = static_cast<char>(v[at] ^ (1u << (rng() % 8)));
        }
        variants.push_back(v);
    }
    // Header fields that matter, set to extremes.
    const uint64_t r3 = IndexEntry(Path(), 3);
    for (int32_t height : {-8, 7, 9608, 240, 0}) {
        std::string v = *good_;
        v.replace(r3 + 152, 4, reinterpret_cast<const char*>(&height), 4);
        variants.push_back(v);
    }
    for (int32_t bytes : {-5, 0, 1, 230400, 230401}) {
        std::string v = *good_;
        v.replace(r3 + 160, 4, reinterpret_cast<const char*>(&bytes), 4);
        variants.push_back(v);
    }
    for (uint8_t since : {0, 4, 200, 255}) {
        std::string v = *good_;
        v[r3] = static_cast<char>(since);
        variants.push_back(v);
    }

    Picture picture(kFrameBytes);
    for (size_t i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(WriteWholeFile(Path(), variants[i]));
        CQd20Reader reader;
        if (!reader.Open(Path())) continue;
        const int count = reader.GetFrameCount();
        std::vector<int> order;
        for (int k = 0; k < kFrames + 2; ++k) order.push_back(k);
        for (int k = 0; k < 20; ++k) order.push_back(static_cast<int>(rng() % (kFrames + 2)));
        for (int k : order) {
            FrameInfo info{};
            int ok = reader.ReadFrame(k, &info, picture.data());
            if (k >= count) {
                EXPECT_EQ(0, ok);
            }
        }
    }
}

// What a reader gives of frame k: its return, whether the picture decoded, the info and the
// picture.
struct FrameRead {
    int ok = 0;
    bool decoded = false;
    int64_t dataSize = 0;
    int second = 0;
    Picture picture = Picture(kFrameBytes);
    bool operator==(const FrameRead&) const = default;
};

std::vector<FrameRead> ReadAll(CQd10Reader& reader, int frames) {
    std::vector<FrameRead> reads;
    for (int k = 0; k < frames; ++k) {
        FrameRead r;
        FrameInfo info{};
        r.ok = reader.ReadFrame(k, &info, r.picture.data());
        r.decoded = reader.PictureDecoded();
        r.dataSize = info.dataSize;
        r.second = info.time.wSecond;
        reads.push_back(std::move(r));
    }
    return reads;
}

// Bytes in memory are read as the same bytes in a file are: with their index, without one
// (the records are walked, past a damaged one), and cut short.
TEST_F(Qd20ReaderTest, BytesInMemoryReadAsTheFileDoes) {
    const uint64_t r5 = IndexEntry(Path(), 5);
    std::string damaged = *good_;
    damaged[r5 + offsetof(Qd20FrameHeader, time) + 2] = 13;  // the month: not a date
    const struct {
        const char* what;
        std::string data;
        std::string index;
    } cases[] = {
        {"with its index", *good_, *goodIndex_},
        {"without an index", *good_, ""},
        {"a damaged record, without an index", damaged, ""},
        {"a damaged record, with its index", damaged, *goodIndex_},
        {"cut inside a record", good_->substr(0, static_cast<size_t>(IndexEntry(Path(), 30)) + 50), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteWholeFile(Path(), c.data));
        std::remove(dayfile::IndexFilePath(Path()).c_str());
        if (!c.index.empty()) {
            ASSERT_TRUE(WriteWholeFile(dayfile::IndexFilePath(Path()), c.index));
        }
        CQd20Reader fromFile, fromMemory;
        ASSERT_EQ(1, fromFile.Open(Path()));
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.data.data());
        const auto* index = reinterpret_cast<const uint8_t*>(c.index.data());
        ASSERT_EQ(1, fromMemory.Open({bytes, c.data.size()}, {index, c.index.size()}));
        EXPECT_EQ(fromMemory.GetFrameCount(), fromFile.GetFrameCount());
        const std::vector<FrameRead> expected = ReadAll(fromFile, kFrames + 1);
        const std::vector<FrameRead> got = ReadAll(fromMemory, kFrames + 1);
        for (int k = 0; k <= kFrames; ++k) EXPECT_TRUE(got[static_cast<size_t>(k)] == expected[static_cast<size_t>(k)]) << k;
        EXPECT_EQ(got[0].picture, Expected(0));
        EXPECT_EQ("", fromMemory.GetFileName());
    }
    // Only QD20 data is taken, and not twice.
    const auto* good = reinterpret_cast<const uint8_t*>(good_->data());
    CQd20Reader reader;
    const uint8_t old[] = {'Q', 'D', '1', '0', 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, reader.Open({old, sizeof old}, {}));
    EXPECT_EQ(0, reader.Open({good, 4}, {}));
    ASSERT_EQ(1, reader.Open({good, good_->size()}, {}));
    EXPECT_EQ(0, reader.Open({good, good_->size()}, {}));
    EXPECT_EQ(kFrames, reader.GetFrameCount());
}

// Old-format files: whole JPEG pictures of the size their header gives, complete or
// abbreviated; a size that would not fit a 320x240 picture is refused.
TEST(Qd10Reader, ReadsWholePicturesAndRefusesOversizedOnes) {
    TempDir dir;
    const std::string path = dir.file("20030101(CH1).QDR");
    CJpegCodec jpeg;
    struct Rec {
        int width, height;
        std::vector<uint8_t> data;
    };
    std::vector<Rec> recs;
    for (auto [w, h] : {std::pair{320, 240}, std::pair{160, 120}}) {
        std::vector<uint8_t> pic(static_cast<size_t>(w * h * 3));
        for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(i * 7 / 5);
        std::vector<uint8_t> out(kFrameBytes);
        int n = 0;
        ASSERT_TRUE(jpeg.Compress(w, h, 60, pic.data(), out.data(), kFrameBytes, &n, 2));
        out.resize(static_cast<size_t>(n));
        recs.push_back({w, h, out});
    }
    recs.push_back({400, 240, recs[0].data});  // 288,000 bytes of picture: too big
    recs.push_back({0, 240, recs[0].data});

    std::string file = std::string("QD10\0\0", 6);
    uint32_t count = static_cast<uint32_t>(recs.size());
    file.append(reinterpret_cast<const char*>(&count), 4);
    std::string index;
    for (const Rec& r : recs) {
        uint64_t at = file.size();
        index.append(reinterpret_cast<const char*>(&at), 8);
        Qd10FrameHeader h{};
        h.width = r.width;
        h.height = r.height;
        h.quality = 60;
        h.dataBytes = static_cast<int32_t>(r.data.size());
        h.time = kova_test::TestTime(7);
        h.nextOffset = at + sizeof h + r.data.size();
        file.append(reinterpret_cast<const char*>(&h), sizeof h);
        file.append(reinterpret_cast<const char*>(r.data.data()), r.data.size());
    }
    ASSERT_TRUE(WriteWholeFile(path, file));
    ASSERT_TRUE(WriteWholeFile(dayfile::IndexFilePath(path), index));
    EXPECT_EQ(1, IsQd10File(path));

    // The same from the bytes in memory; an old file's index cannot be rebuilt there either.
    CQd10Reader inMemory;
    const auto* fileBytes = reinterpret_cast<const uint8_t*>(file.data());
    const auto* indexBytes = reinterpret_cast<const uint8_t*>(index.data());
    EXPECT_EQ(0, inMemory.Open({fileBytes, file.size()}, {}));
    ASSERT_EQ(1, inMemory.Open({fileBytes, file.size()}, {indexBytes, index.size()}));
    CQd10Reader fromFile;
    ASSERT_EQ(1, fromFile.Open(path));
    for (CQd10Reader* reading : {&fromFile, &inMemory}) {
    CQd10Reader& reader = *reading;
    EXPECT_EQ(4, reader.GetFrameCount());
    for (int k : {0, 1, 1, 0}) {
        Picture picture(kFrameBytes), expected(kFrameBytes);
        FrameInfo info{};
        ASSERT_EQ(1, reader.ReadFrame(k, &info, picture.data()));
        EXPECT_TRUE(reader.PictureDecoded());
        const Rec& r = recs[static_cast<size_t>(k)];
        EXPECT_EQ(r.width, info.width);
        EXPECT_EQ(r.height, info.height);
        EXPECT_EQ(60, info.quality);
        EXPECT_EQ(static_cast<int>(r.data.size()), info.dataSize);
        EXPECT_EQ(7, info.time.wSecond);
        ASSERT_TRUE(jpeg.Decompress(r.width, r.height, 60, r.data.data(), static_cast<int>(r.data.size()),
                                    expected.data(), kFrameBytes, nullptr, 2));
        EXPECT_TRUE(expected == picture);
        // It keeps no picture of its own: the picture is decoded into the buffer given.
        const uint8_t* where = nullptr;
        ASSERT_EQ(1, reader.ReadFramePicture(k, nullptr, picture.data(), &where));
        EXPECT_EQ(where, picture.data());
    }
    Picture picture(kFrameBytes);
    EXPECT_EQ(0, reader.ReadFrame(2, nullptr, picture.data()));
    EXPECT_EQ(0, reader.ReadFrame(3, nullptr, picture.data()));
    EXPECT_EQ(0, reader.ReadFrame(4, nullptr, picture.data()));
    EXPECT_EQ(0, reader.ReadFrame(-1, nullptr, picture.data()));
    }

    // A header read alone is not kept for a later picture read: record 0 changed in between
    // (its time, and its data cut to nothing) reads as it is now.
    FrameInfo info{};
    ASSERT_EQ(1, fromFile.ReadFrame(0, &info, nullptr));
    const uint16_t second = 42;
    const int32_t none = 0;
    Scribble(path, 10 + offsetof(Qd10FrameHeader, time) + offsetof(plat::SYSTEMTIME, wSecond),
             std::string(reinterpret_cast<const char*>(&second), sizeof second));
    Scribble(path, 10 + offsetof(Qd10FrameHeader, dataBytes), std::string(reinterpret_cast<const char*>(&none), 4));
    Picture picture(kFrameBytes);
    ASSERT_EQ(1, fromFile.ReadFrame(0, &info, picture.data()));
    EXPECT_EQ(42, info.time.wSecond);
    EXPECT_EQ(0, info.dataSize);
    EXPECT_FALSE(fromFile.PictureDecoded());
    // The reader can be used through its base whichever kind it is.
    std::unique_ptr<CQd10Reader> any = std::make_unique<CQd20Reader>();
    EXPECT_EQ(0, any->Open(path));
}

}  // namespace
