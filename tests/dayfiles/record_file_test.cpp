// Day file appends and record reads: the exact bytes, the refusals, the roll-back of failed
// appends and the repair of what a crash can leave behind.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dayfiles/batch_builder.h"
#include "lib/dayfiles/byte_source.h"
#include "lib/dayfiles/day_file_io.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_reader.h"
#include "lib/dayfiles/record_file.h"
#include "file_size_limit.h"
#include "temp_dir.h"

using kova_test::BatchBuilder;
using kova_test::Le32;
using kova_test::Le64;
using kova_test::ReadWholeFile;
using kova_test::TempDir;
using kova_test::WriteWholeFile;

namespace {


// The header bytes of record `i` of a batch as they must appear in the file: the batch's
// header with its next-record field moved by `base`.
std::string HeaderInFile(const uint8_t* record, uint64_t base) {
    // Copies the header out with memcpy rather than casting, because `record` points into a byte
    // buffer that need not be aligned for Qd20FrameHeader. Adding `base` turns a batch-relative
    // next-record field into a file offset: record 0 of a batch holds 1192 (192 header bytes plus
    // 1000 data bytes), so with base 9 the file must hold 1201.
    Qd20FrameHeader h;
    std::memcpy(&h, record, sizeof h);
    h.nextOffset += base;
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

class RecordFileTest : public ::testing::Test {
protected:
    // Clears the append fault hook after every test, so a test that stops on a failed assertion
    // while a hook is set cannot make later appends fail.
    void TearDown() override { dayfile::SetAppendFaultForTest({}); }

    // Data and index paths share one temporary directory; the index name is the data name with a
    // leading dot and an IDX suffix.
    std::string DataPath() const { return dir_.file("20040906(CH1).QDR"); }
    std::string IndexPath() const { return dir_.file(".20040906(CH1).IDX"); }

    // Three records with first arguments 0, 1 and 2, which the read test sees back as
    // framesSinceKey. Each holds 1000 data bytes filled with 0x11, 0x22 and 0x33, so each record
    // takes 1192 bytes.
    static BatchBuilder ThreeRecords() {
        BatchBuilder b;
        b.AddFilled(0, 1000, 0x11);
        b.AddFilled(1, 1000, 0x22);
        b.AddFilled(2, 1000, 0x33);
        return b;
    }
    // A 692-byte record (500 bytes of 0x44) followed by a record with no data, which covers the
    // zero-length case in every append test.
    static BatchBuilder TwoRecords() {
        BatchBuilder b;
        b.AddFilled(3, 500, 0x44);
        b.AddFilled(4, 0, 0x00);
        return b;
    }
    // Returns what AppendQd20Records returns: 1 when the batch was written, 0 when it was refused
    // or failed.
    int Append(BatchBuilder& b) {
        return CRecordFile::AppendQd20Records(DataPath(), b.data(), b.records(), b.bytes());
    }

    TempDir dir_;
};

TEST_F(RecordFileTest, AppendToMissingFileThenSecondBatchGivesExactBytes) {
    BatchBuilder first = ThreeRecords();
    // Copied before the append, so the expected bytes are built from the batch exactly as the
    // builder made it.
    const std::vector<uint8_t> firstRelative(first.data(), first.data() + first.bytes());
    ASSERT_EQ(1, Append(first));

    // The head is the five bytes "QD20\0" followed by a 32-bit little-endian record count at
    // offset 5, so the first record starts at offset 9.
    std::string expected = std::string("QD20\0", 5) + Le32(3);
    // Each record takes 1192 bytes, so the records start at 9, 9 + 1192 and 9 + 2 × 1192, and the
    // file ends at 3585.
    const uint64_t offsets[3] = {9, 1201, 2393};
    for (int i = 0; i < 3; ++i) {
        // A batch lays its records out just as the file does, only starting at 0 instead of 9, so
        // subtracting 9 finds record i in the copy.
        const uint8_t* rec = firstRelative.data() + (offsets[i] - 9);
        expected += HeaderInFile(rec, 9);
        expected += std::string(1000, static_cast<char>(0x11 * (i + 1)));
    }
    ASSERT_EQ(3585u, expected.size());
    EXPECT_EQ(expected, ReadWholeFile(DataPath()));
    // The index holds one 8-byte little-endian file offset per record, in record order.
    EXPECT_EQ(Le64(9) + Le64(1201) + Le64(2393), ReadWholeFile(IndexPath()));
    // Next-record fields 1,201, 2,393 and 3,585.
    std::string file = ReadWholeFile(DataPath());
    // The next-record field sits at byte 184 of each 192-byte header.
    EXPECT_EQ(Le64(1201), file.substr(9 + 184, 8));
    EXPECT_EQ(Le64(2393), file.substr(1201 + 184, 8));
    EXPECT_EQ(Le64(3585), file.substr(2393 + 184, 8));

    BatchBuilder second = TwoRecords();
    const std::vector<uint8_t> secondRelative(second.data(), second.data() + second.bytes());
    ASSERT_EQ(1, Append(second));
    std::string more = expected;
    // A second append rewrites only the count at offset 5 (3 becomes 5) and leaves earlier bytes
    // untouched.
    more.replace(5, 4, Le32(5));
    more += HeaderInFile(secondRelative.data(), 3585) + std::string(500, 0x44);
    // The empty record starts 692 bytes into the second batch, right after the first record's
    // header and 500 data bytes. In the file that is 3585 + 692 = 4277, the fifth index entry.
    more += HeaderInFile(secondRelative.data() + 692, 3585);
    EXPECT_EQ(more, ReadWholeFile(DataPath()));
    EXPECT_EQ(Le64(9) + Le64(1201) + Le64(2393) + Le64(3585) + Le64(4277),
              ReadWholeFile(IndexPath()));
}

// A read of some bytes and, with them, up to so many of the bytes after them: a file and the
// same bytes in memory give the same, into separate buffers or one after the other, fewer
// bytes after near the end and nothing when the bytes asked for are not all there.
TEST_F(RecordFileTest, ReadsWithMoreGiveWhatTheBytesHold) {
    // Byte i holds the value i, so any byte read back shows which offset it came from.
    std::string bytes(100, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    ASSERT_TRUE(WriteWholeFile(DataPath(), bytes));
    const dayfile::UniqueFd fd(open(DataPath().c_str(), O_RDONLY | O_CLOEXEC));
    const dayfile::FdSource file(fd.get());
    const dayfile::SpanSource memory({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    const struct {
        uint64_t offset;
        size_t size, moreMax;
        bool ok;
        size_t moreRead;
    } cases[] = {
        {0, 10, 20, true, 20},  {70, 10, 20, true, 20}, {85, 10, 20, true, 5},  {90, 10, 20, true, 0},
        {40, 10, 0, true, 0},   {95, 10, 20, false, 0}, {100, 1, 20, false, 0}, {200, 1, 1, false, 0},
    };
    for (const auto& c : cases) {
        for (bool together : {false, true}) {
            for (const dayfile::ByteSource* source : {static_cast<const dayfile::ByteSource*>(&file),
                                                      static_cast<const dayfile::ByteSource*>(&memory)}) {
                SCOPED_TRACE(testing::Message() << "at " << c.offset << (together ? ", one buffer" : ", two buffers")
                                                << (source == &file ? ", file" : ", memory"));
                // Both buffers are filled with 0xEE, so any byte written beyond what moreRead
                // reports shows up in the check below.
                std::vector<uint8_t> first(c.size + c.moreMax, 0xEE), apart(c.moreMax, 0xEE);
                // With `together`, the extra bytes land directly after the asked-for bytes in one
                // buffer; otherwise they land in a separate buffer.
                uint8_t* more = together ? first.data() + c.size : apart.data();
                // Starts at 99, which no case expects, so the check below fails if ReadWithMore
                // leaves moreRead unset.
                size_t moreRead = 99;
                ASSERT_EQ(c.ok, source->ReadWithMore(first.data(), c.size, more, c.moreMax, c.offset, &moreRead));
                if (!c.ok) continue;
                EXPECT_EQ(c.moreRead, moreRead);
                for (size_t i = 0; i < c.size + moreRead; ++i) {
                    const uint8_t got = i < c.size ? first[i] : more[i - c.size];
                    EXPECT_EQ(static_cast<uint8_t>(c.offset + i), got) << i;
                }
                if (moreRead < c.moreMax) {
                    EXPECT_EQ(0xEE, more[moreRead]) << "nothing past the end";
                }
            }
        }
    }
}

TEST_F(RecordFileTest, ReadsRecordsByNumberAndByOffset) {
    BatchBuilder b = ThreeRecords();
    ASSERT_EQ(1, Append(b));
    dayfile::UniqueFd data(open(DataPath().c_str(), O_RDONLY));
    dayfile::UniqueFd index(open(IndexPath().c_str(), O_RDONLY));
    // A file written by the append is recognised as the new format by handle and is not taken for
    // the old format by handle or by path.
    EXPECT_EQ(1, CRecordFile::IsQd20Handle(data.get()));
    EXPECT_EQ(0, CRecordFile::IsQd10Handle(data.get()));
    EXPECT_EQ(0, IsQd10File(DataPath()));

    Qd20FrameHeader h;
    std::vector<uint8_t> buf(dayfile::kMaxRecordData);
    // By number, the index gives record 1's offset, 1201, and that offset is the return value. The
    // header and data buffers receive record 1: framesSinceKey 1, next offset 2393 and all its
    // bytes 0x22.
    EXPECT_EQ(1201u, CRecordFile::ReadQd20Record(data.get(), index.get(), &h, buf.data(), 1,
                                                 kReadByNumber));
    EXPECT_EQ(1, h.framesSinceKey);
    EXPECT_EQ(2393u, h.nextOffset);
    EXPECT_EQ(0x22, buf[0]);
    EXPECT_EQ(0x22, buf[999]);
    // By offset, `where` is a file offset rather than a record number, and a null data buffer is
    // accepted.
    EXPECT_EQ(2393u, CRecordFile::ReadQd20Record(data.get(), index.get(), &h, nullptr, 2393,
                                                 kReadByOffset));
    EXPECT_EQ(2, h.framesSinceKey);
    // No buffers at all still checks the record.
    EXPECT_EQ(9u, CRecordFile::ReadQd20Record(data.get(), index.get(), nullptr, nullptr, 0,
                                              kReadByNumber));
}

// Each case damages a good three-record file; reading record 1 (or the offset named) must
// then fail cleanly.
struct ReadFailureCase {
    const char* name;
    std::function<void(std::string& data, std::string& index)> damage;
    uint64_t where;
    RecordReadBy how;
};

// Writes the value's bytes as they sit in memory at `at`. Calling s.at on the last byte makes a
// write past the end throw std::out_of_range rather than overrun the string; Put32 does the same
// for four bytes.
void Put16(std::string& s, size_t at, uint16_t v) { std::memcpy(&s.at(at + 1) - 1, &v, sizeof v); }
void Put32(std::string& s, size_t at, int32_t v) { std::memcpy(&s.at(at + 3) - 3, &v, sizeof v); }

TEST_F(RecordFileTest, DamagedRecordsFailToRead) {
    // Record 1 starts at 1201. Its time field is at header byte 164, and the cases write the year
    // at +0, the month at +2 and the day at +6.
    const size_t rec1 = 1201;
    const size_t time = rec1 + 164;
    // Cut-short cases remove one byte: 192 + 999 leaves record 1 one data byte short, and 191
    // leaves its header one byte short. Resizing the index to 15 leaves the second 8-byte entry
    // with seven bytes.
    const ReadFailureCase cases[] = {
        {"month 0", [&](std::string& d, std::string&) { Put16(d, time + 2, 0); }, 1, kReadByNumber},
        {"month 13", [&](std::string& d, std::string&) { Put16(d, time + 2, 13); }, 1, kReadByNumber},
        {"day 0", [&](std::string& d, std::string&) { Put16(d, time + 6, 0); }, 1, kReadByNumber},
        {"day 32", [&](std::string& d, std::string&) { Put16(d, time + 6, 32); }, 1, kReadByNumber},
        {"year 1899", [&](std::string& d, std::string&) { Put16(d, time, 1899); }, 1, kReadByNumber},
        {"data size above a picture", [&](std::string& d, std::string&) { Put32(d, rec1 + 160, 230401); }, 1, kReadByNumber},
        {"negative data size", [&](std::string& d, std::string&) { Put32(d, rec1 + 160, -1); }, 1, kReadByNumber},
        {"data cut short", [&](std::string& d, std::string&) { d.resize(rec1 + 192 + 999); }, 1, kReadByNumber},
        {"header cut short", [&](std::string& d, std::string&) { d.resize(rec1 + 191); }, 1, kReadByNumber},
        {"index entry cut short", [&](std::string&, std::string& i) { i.resize(8 + 7); }, 1, kReadByNumber},
        {"record number past the index", [&](std::string&, std::string&) {}, 3, kReadByNumber},
        {"huge record number", [&](std::string&, std::string&) {}, ~0ull / 4, kReadByNumber},
        {"index entry past the file", [&](std::string&, std::string& i) { i.replace(8, 8, Le64(1ull << 40)); }, 1, kReadByNumber},
        {"index entry all ones", [&](std::string&, std::string& i) { i.replace(8, 8, Le64(~0ull)); }, 1, kReadByNumber},
        {"offset inside the head", [&](std::string&, std::string&) {}, 0, kReadByOffset},
        {"offset past the file", [&](std::string&, std::string&) {}, 3585, kReadByOffset},
    };
    // One clean file is read once, and every case starts from fresh copies of it, so the damage of
    // one case never carries into the next.
    BatchBuilder b = ThreeRecords();
    ASSERT_EQ(1, Append(b));
    const std::string goodData = ReadWholeFile(DataPath());
    const std::string goodIndex = ReadWholeFile(IndexPath());
    for (const ReadFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are rewritten and reopened in every case, so each read sees only this case's
        // damage.
        std::string d = goodData, i = goodIndex;
        c.damage(d, i);
        ASSERT_TRUE(WriteWholeFile(DataPath(), d));
        ASSERT_TRUE(WriteWholeFile(IndexPath(), i));
        dayfile::UniqueFd data(open(DataPath().c_str(), O_RDONLY));
        dayfile::UniqueFd index(open(IndexPath().c_str(), O_RDONLY));
        Qd20FrameHeader h;
        std::vector<uint8_t> buf(dayfile::kMaxRecordData);
        EXPECT_EQ(kNoRecord, CRecordFile::ReadQd20Record(data.get(), index.get(), &h, buf.data(),
                                                         c.where, c.how));
    }
}

// In each case the index is removed and the file's bytes must come back unchanged: refusing means
// writing nothing, not even a new count or an index.
TEST_F(RecordFileTest, AppendRefusesFilesItMustNotWrite) {
    const std::string qd10 = std::string("QD10\0", 5) + std::string(5, '\0');
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"old format", qd10},
        {"foreign file", "hello, this is not a recording\n"},
        {"torn head", std::string("QD2", 3)},
        // Counts three records but holds only part of the first one.
        {"damaged records", std::string("QD20\0", 5) + Le32(3) + std::string(100, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteWholeFile(DataPath(), c.content));
        unlink(IndexPath().c_str());
        BatchBuilder b = ThreeRecords();
        EXPECT_EQ(0, Append(b));
        EXPECT_EQ(c.content, ReadWholeFile(DataPath()));
    }
    ASSERT_TRUE(WriteWholeFile(DataPath(), qd10));
    // The old-format check reads the file by path and reports 0, not an error, for a file that
    // does not exist.
    EXPECT_EQ(1, IsQd10File(DataPath()));
    EXPECT_EQ(0, IsQd10File(dir_.file("missing.QDR")));
}

TEST_F(RecordFileTest, MalformedBatchesAreRefused) {
    BatchBuilder b = ThreeRecords();
    // The refusals in turn: a count of zero, a count of four for a three-record batch, a byte
    // count one short, and a count of two for three records' bytes.
    EXPECT_EQ(0, CRecordFile::AppendQd20Records(DataPath(), b.data(), 0, b.bytes()));
    EXPECT_EQ(0, CRecordFile::AppendQd20Records(DataPath(), b.data(), 4, b.bytes()));
    EXPECT_EQ(0, CRecordFile::AppendQd20Records(DataPath(), b.data(), 3, b.bytes() - 1));
    EXPECT_EQ(0, CRecordFile::AppendQd20Records(DataPath(), b.data(), 2, b.bytes()));
    // The correct batch-relative next offset of record 0 is 1192. A value of 1200 no longer
    // matches where record 1 starts, so the batch is refused.
    uint64_t wrong = 1200;
    std::memcpy(b.data() + 184, &wrong, 8);
    EXPECT_EQ(0, Append(b));
    // Every refusal above happens before the file is created, so the data file must still not
    // exist.
    EXPECT_NE(0, access(DataPath().c_str(), F_OK));  // nothing was created
}

// A failure at any write step leaves both files as they were, hands the batch back with its
// relative offsets, and the next append works as if the failed one had never happened.
TEST_F(RecordFileTest, FailedWriteStepsRollBack) {
    for (bool fresh : {true, false}) {
        // The step that fails and which of its calls: syncs run after the data, after the
        // index and after the count.
        const std::pair<const char*, int> steps[] = {{"head", 1},  {"data", 1}, {"index", 1},
                                                     {"sync", 1},  {"sync", 2}, {"count", 1},
                                                     {"sync", 3}};
        for (const auto& [step, nth] : steps) {
            // A file that already has records has its head, so the head write never runs and there
            // is no head step to fail.
            if (!fresh && std::strcmp(step, "head") == 0) continue;
            SCOPED_TRACE(std::string(step) + " " + std::to_string(nth) +
                         (fresh ? " on a new file" : " on a file with records"));
            unlink(DataPath().c_str());
            unlink(IndexPath().c_str());
            if (!fresh) {
                BatchBuilder first = ThreeRecords();
                ASSERT_EQ(1, Append(first));
            }
            const std::string dataBefore = ReadWholeFile(DataPath());
            const std::string indexBefore = ReadWholeFile(IndexPath());

            BatchBuilder b = TwoRecords();
            // Copied before the failing append, so the check below can show the batch is returned
            // with the same bytes.
            const std::vector<uint8_t> given(b.data(), b.data() + b.bytes());
            std::string failing = step;
            int calls = 0;
            // The hook is called with each step's name and fails the step by returning true.
            // `failing` is captured by value and `calls` by reference; the hook fires only on the
            // nth call of the named step, so the three syncs can be failed one at a time.
            dayfile::SetAppendFaultForTest([failing, nth = nth, &calls](const char* s) {
                return failing == s && ++calls == nth;
            });
            EXPECT_EQ(0, Append(b));
            // The hook is cleared before the retry, so the same batch buffer, returned unchanged,
            // must now append as if nothing had happened.
            dayfile::SetAppendFaultForTest({});
            EXPECT_EQ(dataBefore, ReadWholeFile(DataPath()));
            EXPECT_EQ(indexBefore, ReadWholeFile(IndexPath()));
            EXPECT_EQ(given, std::vector<uint8_t>(b.data(), b.data() + b.bytes()));

            ASSERT_EQ(1, Append(b));
            // A new file puts the batch at 9 and a file with three records puts it at 3585. The
            // index gains base and base + 692, and the count becomes 2 or 5.
            const uint64_t base = fresh ? 9 : 3585;
            std::string expectedTail = HeaderInFile(given.data(), base) + std::string(500, 0x44) +
                                       HeaderInFile(given.data() + 692, base);
            std::string data = ReadWholeFile(DataPath());
            ASSERT_EQ(base + expectedTail.size(), data.size());
            EXPECT_EQ(expectedTail, data.substr(base));
            EXPECT_EQ(Le32(fresh ? 2 : 5), data.substr(5, 4));
            EXPECT_EQ(indexBefore + Le64(base) + Le64(base + 692), ReadWholeFile(IndexPath()));
        }
    }
}

// The real failure of a full disk: the data write stops part way (file size limit, with
// SIGXFSZ ignored so that the write reports EFBIG instead of killing the process).
TEST_F(RecordFileTest, ShortDataWriteRollsBack) {
    BatchBuilder first = ThreeRecords();
    ASSERT_EQ(1, Append(first));
    const std::string dataBefore = ReadWholeFile(DataPath());
    const std::string indexBefore = ReadWholeFile(IndexPath());

    BatchBuilder b = TwoRecords();
    int result = -1;
    {
        // The limit is 3585 + 300 = 3885 bytes. The batch's first record alone would end at 4277,
        // so the data write stops part way. The block's scope lifts the limit before the files are
        // checked and the retry.
        kova_test::ScopedFileSizeLimit limit(dataBefore.size() + 300);
        result = Append(b);
    }

    EXPECT_EQ(0, result);
    EXPECT_EQ(dataBefore, ReadWholeFile(DataPath()));
    EXPECT_EQ(indexBefore, ReadWholeFile(IndexPath()));
    // The same batch succeeds once the limit is gone, so the rolled-back attempt left nothing
    // behind.
    EXPECT_EQ(1, Append(b));
}

// What a crash can leave: a missing or short index, index entries and data bytes of an
// append that never wrote its count. The next append repairs it and gives the same bytes as
// two clean appends.
TEST_F(RecordFileTest, AppendRepairsWhatAnInterruptedAppendLeft) {
    BatchBuilder a = ThreeRecords(), b = TwoRecords();
    ASSERT_EQ(1, Append(a));
    // Two clean appends give the reference bytes that every damaged case must match after its own
    // second append.
    ASSERT_EQ(1, Append(b));
    const std::string cleanData = ReadWholeFile(DataPath());
    const std::string cleanIndex = ReadWholeFile(IndexPath());

    const struct {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"index missing", [&] { unlink(IndexPath().c_str()); }},
        {"index short", [&] { truncate(IndexPath().c_str(), 8); }},
        {"index entry wrong", [&] {
             std::string i = ReadWholeFile(IndexPath());
             // Bytes 16 to 23 hold the third entry, record 2's offset, 2393; it is replaced with
             // an offset that lies inside record 1.
             i.replace(16, 8, Le64(12345));
             WriteWholeFile(IndexPath(), i);
         }},
        {"uncommitted data and index entries", [&] {
             // 777 stray bytes after offset 3585 and two index entries past the count of 3 stand
             // for an append that stopped before writing its count. The next append must drop them
             // and write its batch at 3585.
             WriteWholeFile(DataPath(), ReadWholeFile(DataPath()) + std::string(777, 'z'));
             WriteWholeFile(IndexPath(), ReadWholeFile(IndexPath()) + Le64(3585) + Le64(4000));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(DataPath().c_str());
        unlink(IndexPath().c_str());
        BatchBuilder first = ThreeRecords(), second = TwoRecords();
        ASSERT_EQ(1, Append(first));
        c.damage();
        ASSERT_EQ(1, Append(second));
        EXPECT_EQ(cleanData, ReadWholeFile(DataPath()));
        EXPECT_EQ(cleanIndex, ReadWholeFile(IndexPath()));
    }

    // A reader can have a missing index rebuilt without appending.
    unlink(IndexPath().c_str());
    // RepairIndex returns 1 after rebuilding the index from the data file, and 0 for a data file
    // that does not exist.
    EXPECT_EQ(1, CRecordFile::RepairIndex(DataPath()));
    EXPECT_EQ(cleanIndex, ReadWholeFile(IndexPath()));
    EXPECT_EQ(0, CRecordFile::RepairIndex(dir_.file("missing.QDR")));
}

// Readers trust the count: whenever they see it, the index entries and the records it
// covers are complete, however the appends of several writers interleave.
TEST(DayFileConcurrency, ReadersNeverSeeACountBeyondTheIndex) {
    TempDir dir;
    const std::string path = dir.file("20040906(CH1).QDR");
    const std::string indexPath = dayfile::IndexFilePath(path);
    // Batch i of writer w holds (i + w) % 4 + 1 records, so batch sizes cycle through 1 to 4.
    // Record r has 100 + 37r data bytes, all equal to w + 1.
    constexpr int kWriters = 2, kBatches = 60;
    std::atomic<int> writersLeft{kWriters};
    std::atomic<int> failures{0};

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < kBatches; ++i) {
                BatchBuilder b;
                for (int r = 0; r <= (i + w) % 4; ++r) b.AddFilled(r, 100 + 37 * r, static_cast<uint8_t>(w + 1));
                if (CRecordFile::AppendQd20Records(path, b.data(), b.records(), b.bytes()) != 1)
                    failures++;
            }
            writersLeft--;
        });
    }
    int checks = 0;
    CQd20Reader reader;
    // `checks == 0` keeps the loop going until at least one nonzero count has been checked, even
    // if both writers finish first.
    while (writersLeft.load() > 0 || checks == 0) {
        // The reader class trusts the count the same way.
        if (reader.GetFileName().empty()) reader.Open(path);
        // If the class's frame count is positive, its last frame must be readable.
        const int frames = reader.GetFrameCount();
        FrameInfo info{};
        if (frames > 0 && reader.ReadFrame(frames - 1, &info, nullptr) != 1) failures++;

        dayfile::UniqueFd data(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        dayfile::UniqueFd index(open(indexPath.c_str(), O_RDONLY | O_CLOEXEC));
        uint32_t count = 0;
        // Skips the check while the data or index file does not yet exist or the count is still 0.
        // The count is read straight from offset 5 of the file.
        if (!data || !index || !dayfile::ReadAt(data.get(), &count, 4, 5) || count == 0) continue;
        ++checks;
        Qd20FrameHeader h;
        std::vector<uint8_t> buf(dayfile::kMaxRecordData);
        // The record at count − 1 is the last one the count covers; failing to read it would mean
        // the count was seen before its index entry or its bytes were complete.
        if (CRecordFile::ReadQd20Record(data.get(), index.get(), &h, buf.data(), count - 1,
                                        kReadByNumber) == kNoRecord)
            failures++;
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, failures.load());

    // Every record is reachable both through the index and along the next-record chain.
    dayfile::UniqueFd data(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    dayfile::UniqueFd index(open(indexPath.c_str(), O_RDONLY | O_CLOEXEC));
    uint32_t count = 0;
    ASSERT_TRUE(dayfile::ReadAt(data.get(), &count, 4, 5));
    uint32_t expected = 0;
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kBatches; ++i) expected += (i + w) % 4 + 1;
    EXPECT_EQ(expected, count);
    // The chain starts at offset 9. Each record's offset, found through the index, must equal the
    // previous record's next-offset field, and the last next offset must equal the file size, so
    // no bytes lie past the counted records.
    uint64_t chain = 9;
    for (uint32_t k = 0; k < count; ++k) {
        Qd20FrameHeader h;
        ASSERT_EQ(chain, CRecordFile::ReadQd20Record(data.get(), index.get(), &h, nullptr, k,
                                                     kReadByNumber));
        chain = h.nextOffset;
    }
    uint64_t size = 0;
    ASSERT_TRUE(dayfile::FileSize(data.get(), &size));
    EXPECT_EQ(size, chain);
}

}  // namespace
