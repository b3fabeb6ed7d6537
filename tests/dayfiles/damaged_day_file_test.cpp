// Day files as other installations and accidents leave them: the index under its plain name,
// a folder the reader may not write, damaged data or index, records past the count. Files
// are built from the byte layout, not only by our writer.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/day_file_purge.h"
#include "lib/dayfiles/qd10_reader.h"
#include "lib/dayfiles/qd20_reader.h"
#include "lib/dayfiles/record_file.h"
#include "tests/dayfiles/batch_builder.h"
#include "lock_holder.h"
#include "temp_dir.h"

using kova_test::BatchBuilder;
using kova_test::Le32;
using kova_test::Le64;
using kova_test::ReadWholeFile;
using kova_test::TempDir;
using kova_test::WriteWholeFile;

namespace {

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A day file laid out byte by byte: head, records, and the index entries of the records.
struct Layout {
    std::string data;
    std::string index;
};

// QD20: "QD20", NUL, uint32 count, then records of a 192-byte header and data, each record's
// next field the absolute offset of the next; seconds 0, 1, 2 ... as the records' times.
Layout Qd20Layout(int records, int dataBytes = 300) {
    BatchBuilder b;
    for (int i = 0; i < records; ++i) b.AddFilled(i % 15, dataBytes, static_cast<uint8_t>(0x10 + i), kova_test::TestTime(i));
    Layout l;
    l.data = std::string("QD20\0", 5) + Le32(static_cast<uint32_t>(records));
    for (int i = 0, at = 0; i < records; ++i) {
        Qd20FrameHeader h;
        std::memcpy(&h, b.data() + at, sizeof h);
        const uint64_t offset = l.data.size();
        l.index += Le64(offset);
        h.nextOffset += 9;
        l.data.append(reinterpret_cast<const char*>(&h), sizeof h);
        l.data.append(reinterpret_cast<const char*>(b.data()) + at + sizeof h, static_cast<size_t>(dataBytes));
        at += static_cast<int>(sizeof h) + dataBytes;
    }
    return l;
}

// QD10: "QD10", NUL, one unused byte, uint32 count, then records of a 40-byte header and data.
Layout Qd10Layout(int records) {
    Layout l;
    l.data = std::string("QD10\0\0", 6) + Le32(static_cast<uint32_t>(records));
    for (int i = 0; i < records; ++i) {
        Qd10FrameHeader h{};
        h.width = 320;
        h.height = 240;
        h.quality = 75;
        h.dataBytes = 200;
        h.time = kova_test::TestTime(i);
        const uint64_t offset = l.data.size();
        h.nextOffset = offset + sizeof h + 200;
        l.index += Le64(offset);
        l.data.append(reinterpret_cast<const char*>(&h), sizeof h);
        l.data.append(200, static_cast<char>(0x20 + i));
    }
    return l;
}

// Frames that a reader of `path` can read, by their seconds; -1 when it cannot open it.
std::vector<int> ReadableSeconds(CQd10Reader& reader, const std::string& path) {
    if (!reader.Open(path)) return {-1};
    std::vector<int> seconds;
    for (int k = 0; k < reader.GetFrameCount(); ++k) {
        FrameInfo info{};
        if (reader.ReadFrame(k, &info, nullptr)) seconds.push_back(info.time.wSecond);
    }
    reader.Close();
    return seconds;
}

std::vector<int> Seconds(std::initializer_list<int> s) { return std::vector<int>(s); }

class DamagedDayFileTest : public ::testing::Test {
protected:
    void TearDown() override { chmod(dir_.path().c_str(), 0755); }
    std::string Data() const { return dir_.file("20040906(CH1).QDR"); }
    std::string Hidden() const { return dir_.file(".20040906(CH1).IDX"); }
    std::string Plain() const { return dir_.file("20040906(CH1).IDX"); }
    TempDir dir_;
};

// Either index name, both readers, with the folder writable or not: a complete, valid day
// file opens and reads whole, and opening writes nothing into its folder.
TEST_F(DamagedDayFileTest, ReadersFindTheIndexUnderEitherNameWithoutWriting) {
    for (const bool qd20 : {false, true}) {
        for (const bool plainName : {false, true}) {
            for (const bool readOnly : {false, true}) {
                SCOPED_TRACE(::testing::Message() << (qd20 ? "QD20" : "QD10") << (plainName ? ", plain index name" : ", hidden index name")
                                                  << (readOnly ? ", read-only folder" : ""));
                std::filesystem::remove(Data());
                std::filesystem::remove(Hidden());
                std::filesystem::remove(Plain());
                const Layout l = qd20 ? Qd20Layout(4) : Qd10Layout(4);
                ASSERT_TRUE(WriteWholeFile(Data(), l.data));
                ASSERT_TRUE(WriteWholeFile(plainName ? Plain() : Hidden(), l.index));
                const std::set<std::string> before = Names(dir_.path());
                if (readOnly) {
                    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0555));
                }
                CQd20Reader r20;
                CQd10Reader r10;
                EXPECT_EQ(ReadableSeconds(qd20 ? r20 : r10, Data()), Seconds({0, 1, 2, 3}));
                ASSERT_EQ(0, chmod(dir_.path().c_str(), 0755));
                EXPECT_EQ(before, Names(dir_.path()));
            }
        }
    }
    // The hidden name comes first when both are there.
    const Layout l = Qd20Layout(3);
    ASSERT_TRUE(WriteWholeFile(Data(), l.data));
    ASSERT_TRUE(WriteWholeFile(Hidden(), l.index));
    ASSERT_TRUE(WriteWholeFile(Plain(), Le64(5)));
    CQd20Reader reader;
    EXPECT_EQ(ReadableSeconds(reader, Data()), Seconds({0, 1, 2}));
}

// An appender continues the index it finds, under whichever name; a purge takes the data
// file with every index file and the leftovers of an index rebuild.
TEST_F(DamagedDayFileTest, AppendsAndPurgesUseWhicheverIndexIsThere) {
    const Layout l = Qd20Layout(3);
    ASSERT_TRUE(WriteWholeFile(Data(), l.data));
    ASSERT_TRUE(WriteWholeFile(Plain(), l.index));
    BatchBuilder b;
    b.AddFilled(0, 100, 0x77, kova_test::TestTime(30));
    ASSERT_EQ(1, CRecordFile::AppendQd20Records(Data(), b.data(), b.records(), b.bytes()));
    EXPECT_FALSE(std::filesystem::exists(Hidden())) << "no second index beside the first";
    EXPECT_EQ(ReadWholeFile(Plain()), l.index + Le64(l.data.size()));
    CQd20Reader reader;
    EXPECT_EQ(ReadableSeconds(reader, Data()), Seconds({0, 1, 2, 30}));

    const struct {
        const char* what;
        std::vector<std::string> beside;
    } cases[] = {
        {"hidden index", {".20040906(CH1).IDX"}},
        {"plain index", {"20040906(CH1).IDX"}},
        {"both, and rebuild leftovers", {".20040906(CH1).IDX", "20040906(CH1).IDX", ".20040906(CH1).IDX.a1B2c3", "20040906(CH1).IDX.zZ9yY8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteWholeFile(Data(), l.data));
        for (const std::string& name : c.beside) ASSERT_TRUE(WriteWholeFile(dir_.file(name), "x"));
        ASSERT_TRUE(WriteWholeFile(dir_.file("20040906(CH2).QDR"), l.data));  // another camera's stays
        ASSERT_TRUE(WriteWholeFile(dir_.file(".20040906(CH2).IDX"), l.index));
        dayfile::DeleteDayFile(Data());
        EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"20040906(CH2).QDR", ".20040906(CH2).IDX"}));
    }
}

// However a day file is damaged, with its index or without: every record that can still be
// read is read, the file is never written again, and new records go to a file of the same
// day that the readers and purges take like any other.
TEST_F(DamagedDayFileTest, ADamagedFileKeepsItsRecordsAndRecordingGoesOn) {
    const Layout good = Qd20Layout(5);
    const uint64_t record4 = 9 + 4 * (192 + 300);
    const struct {
        const char* what;
        bool withIndex;
        std::function<void(std::string& data)> damage;
        std::vector<int> readable;
        bool continued;  // new records go to the day's next file
    } cases[] = {
        {"data cut mid-record", true, [](std::string& d) { d.resize(d.size() - 100); }, {0, 1, 2, 3}, true},
        {"data cut mid-record", false, [](std::string& d) { d.resize(d.size() - 100); }, {0, 1, 2, 3}, true},
        {"last record removed", true, [&](std::string& d) { d.resize(record4); }, {0, 1, 2, 3}, true},
        {"last record removed", false, [&](std::string& d) { d.resize(record4); }, {0, 1, 2, 3}, true},
        {"count raised by 5", true, [](std::string& d) { d.replace(5, 4, Le32(10)); }, {0, 1, 2, 3, 4}, true},
        {"count raised by 5", false, [](std::string& d) { d.replace(5, 4, Le32(10)); }, {0, 1, 2, 3, 4}, true},
        {"data cut to 5 bytes", true, [](std::string& d) { d.resize(5); }, {}, true},
        {"data cut to 5 bytes", false, [](std::string& d) { d.resize(5); }, {}, true},
        {"old-format magic", true, [](std::string& d) { d.replace(0, 4, "QD10"); }, {-1}, true},
        {"middle record damaged", true, [](std::string& d) { d[9 + 2 * 492 + 166] = 13; }, {0, 1, 3, 4}, false},
        // The index is rebuilt past the damaged record, which keeps its number: the file is
        // then as sound as with its index.
        {"middle record damaged", false, [](std::string& d) { d[9 + 2 * 492 + 166] = 13; }, {0, 1, 3, 4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << (c.withIndex ? ", with index" : ", without index"));
        for (const auto& name : Names(dir_.path())) std::filesystem::remove(dir_.file(name));
        std::string data = good.data;
        c.damage(data);
        ASSERT_TRUE(WriteWholeFile(Data(), data));
        if (c.withIndex) {
            ASSERT_TRUE(WriteWholeFile(Hidden(), good.index));
        }
        CQd20Reader reader;
        EXPECT_EQ(ReadableSeconds(reader, Data()), c.readable);

        BatchBuilder b;
        b.AddFilled(0, 100, 0x77, kova_test::TestTime(40));
        b.AddFilled(1, 50, 0x78, kova_test::TestTime(41));
        std::string written;
        ASSERT_EQ(dayfile::AppendToDayFile(Data(), b.data(), b.records(), b.bytes(), &written),
                  dayfile::AppendResult::kWritten);
        if (c.continued) {
            EXPECT_EQ(written, dir_.file("20040906(CH1)_2.QDR"));
            EXPECT_EQ(ReadWholeFile(Data()), data) << "the damaged file is kept as it was";
            EXPECT_EQ(ReadableSeconds(reader, written), Seconds({40, 41}));
            int64_t day = 0;
            EXPECT_TRUE(dayfile::DayFileDate("20040906(CH1)_2.QDR", &day));
        } else {
            EXPECT_EQ(written, Data());
            std::vector<int> all = c.readable;
            all.insert(all.end(), {40, 41});
            EXPECT_EQ(ReadableSeconds(reader, Data()), all);
        }
    }

    // An index replaced by a folder: the records are read through an index in memory.
    for (const auto& name : Names(dir_.path())) std::filesystem::remove_all(dir_.file(name));
    ASSERT_TRUE(WriteWholeFile(Data(), good.data));
    ASSERT_TRUE(std::filesystem::create_directory(Hidden()));
    CQd20Reader reader;
    EXPECT_EQ(ReadableSeconds(reader, Data()), Seconds({0, 1, 2, 3, 4}));
    BatchBuilder b;
    b.AddFilled(0, 100, 0x77, kova_test::TestTime(40));
    std::string written;
    ASSERT_EQ(dayfile::AppendToDayFile(Data(), b.data(), b.records(), b.bytes(), &written), dayfile::AppendResult::kWritten);
    EXPECT_EQ(written, dir_.file("20040906(CH1)_2.QDR"));
    EXPECT_EQ(ReadWholeFile(Data()), good.data);
}

// What an append that was cut off after its data (and index) reached the disk leaves past
// the count: whole, well-formed records are kept and counted by the next append; only an
// incomplete tail is dropped.
TEST_F(DamagedDayFileTest, CompleteRecordsPastTheCountAreAdopted) {
    const Layout five = Qd20Layout(5);
    const size_t recordBytes = 192 + 300;
    const size_t threeEnd = 9 + 3 * recordBytes;
    const struct {
        const char* what;
        size_t dataBytes;      // of the five-record layout, with the count left at 3
        size_t indexEntries;   // of its index
        std::vector<int> kept;
    } cases[] = {
        {"two whole records and their index entries", five.data.size(), 5, {0, 1, 2, 3, 4}},
        {"two whole records, index entries not written", five.data.size(), 3, {0, 1, 2, 3, 4}},
        {"a whole record and a cut one", five.data.size() - 1, 5, {0, 1, 2, 3}},
        {"a cut record", threeEnd + 191, 4, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data = five.data.substr(0, c.dataBytes);
        data.replace(5, 4, Le32(3));
        ASSERT_TRUE(WriteWholeFile(Data(), data));
        ASSERT_TRUE(WriteWholeFile(Hidden(), five.index.substr(0, 8 * c.indexEntries)));
        BatchBuilder b;
        b.AddFilled(0, 100, 0x77, kova_test::TestTime(40));
        ASSERT_EQ(1, CRecordFile::AppendQd20Records(Data(), b.data(), b.records(), b.bytes()));
        std::vector<int> expected = c.kept;
        expected.push_back(40);
        CQd20Reader reader;
        EXPECT_EQ(ReadableSeconds(reader, Data()), expected);
        std::filesystem::remove(Hidden());
        EXPECT_EQ(ReadableSeconds(reader, Data()), expected) << "the index rebuilt from the records";
    }
}

// Past the count, a damaged record among the whole ones (a sector gone bad in an append cut
// off before its count) is treated as the index rebuild treats one: it keeps its number and
// the records after it are adopted; the file is never cut before a whole record.
TEST_F(DamagedDayFileTest, WholeRecordsPastADamagedOneBeyondTheCountAreKept) {
    const Layout twelve = Qd20Layout(12);
    const size_t record = 192 + 300;
    auto at = [&](int r) { return 9 + static_cast<size_t>(r) * record; };
    const struct {
        const char* what;
        std::function<void(std::string& data)> damage;
        std::vector<int> kept;
    } cases[] = {
        {"a date out of range", [&](std::string& d) { d[at(5) + 166] = 13; }, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}},
        {"a header overwritten", [&](std::string& d) { d.replace(at(5) + 150, 42, std::string(42, '\xAA')); },
         {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}},
        {"the first record past the count overwritten",
         [&](std::string& d) { d.replace(at(3), 200, std::string(200, '\x55')); }, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a damaged record, then a cut one",
         [&](std::string& d) {
             d[at(5) + 166] = 13;
             d.resize(d.size() - 100);
         },
         {0, 1, 2, 3, 4, 6, 7, 8, 9, 10}},
    };
    for (const size_t indexEntries : {size_t{3}, size_t{12}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << indexEntries << " index entries");
            for (const auto& name : Names(dir_.path())) std::filesystem::remove_all(dir_.file(name));
            std::string data = twelve.data;
            c.damage(data);
            data.replace(5, 4, Le32(3));
            ASSERT_TRUE(WriteWholeFile(Data(), data));
            ASSERT_TRUE(WriteWholeFile(Hidden(), twelve.index.substr(0, 8 * indexEntries)));
            BatchBuilder b;
            b.AddFilled(0, 100, 0x77, kova_test::TestTime(40));
            std::string written;
            ASSERT_EQ(dayfile::AppendToDayFile(Data(), b.data(), b.records(), b.bytes(), &written),
                      dayfile::AppendResult::kWritten);
            EXPECT_EQ(written, Data());
            std::vector<int> expected = c.kept;
            expected.push_back(40);
            CQd20Reader reader;
            EXPECT_EQ(ReadableSeconds(reader, Data()), expected);
            const std::string after = ReadWholeFile(Data());
            const size_t whole = c.kept.back() == 11 ? data.size() : at(11);
            EXPECT_EQ(after.substr(9, whole - 9), data.substr(9, whole - 9)) << "whole records were cut off";
            std::filesystem::remove(Hidden());
            EXPECT_EQ(ReadableSeconds(reader, Data()), expected) << "the index rebuilt from the records";
        }
    }
}

// An index rebuilt without its old index goes on past a damaged record at the next whole
// record found after it: every intact record stays readable, through an index on disk or,
// where none can be written, through one in memory.
TEST_F(DamagedDayFileTest, IndexRebuildGoesOnPastDamagedRecords) {
    const Layout good = Qd20Layout(12);
    const size_t record = 192 + 300;
    auto at = [&](int r) { return 9 + static_cast<size_t>(r) * record; };
    const struct {
        const char* what;
        std::function<void(std::string& data)> damage;
        std::vector<int> readable;
    } cases[] = {
        {"a date out of range", [&](std::string& d) { d[at(5) + 166] = 13; },
         {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}},
        {"a header overwritten", [&](std::string& d) { d.replace(at(5) + 150, 42, std::string(42, '\xAA')); },
         {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}},
        {"the first record overwritten", [&](std::string& d) { d.replace(at(0), 200, std::string(200, '\x55')); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"two records run over", [&](std::string& d) { d.replace(at(5) + 100, record + 200, std::string(record + 200, '\x55')); },
         {0, 1, 2, 3, 4, 7, 8, 9, 10, 11}},
        {"damage in two places", [&](std::string& d) {
             d[at(2) + 166] = 0;
             d[at(9) + 170] = 0x7F;
         },
         {0, 1, 3, 4, 5, 6, 7, 8, 10, 11}},
    };
    for (const bool indexOnDisk : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (indexOnDisk ? ", index rebuilt on disk" : ", index in memory"));
            for (const auto& name : Names(dir_.path())) std::filesystem::remove_all(dir_.file(name));
            std::string data = good.data;
            c.damage(data);
            ASSERT_TRUE(WriteWholeFile(Data(), data));
            // A folder at the index name: nothing can be written there.
            if (!indexOnDisk) {
                ASSERT_TRUE(std::filesystem::create_directory(Hidden()));
            }
            CQd20Reader reader;
            EXPECT_EQ(ReadableSeconds(reader, Data()), c.readable);
            EXPECT_EQ(ReadWholeFile(Data()), data);
        }
    }
}

// Whatever stands at a day file's name or its index's name that must not or cannot be
// written (a FIFO, a folder, a symbolic link, a lock that another program keeps) is left as
// it is, nothing waits on it, and the batch goes to the day's next file, with the reason.
TEST_F(DamagedDayFileTest, AppendsGoOnPastWhatCannotBeWrittenAtADayFilesName) {
    const Layout good = Qd20Layout(3);
    TempDir elsewhere;
    const std::string target = elsewhere.file("target");
    const struct {
        const char* what;
        std::function<bool()> plant;
        const char* why;
        std::vector<int> readable;  // of the day file afterwards; {-1} when it does not open
    } cases[] = {
        {"a FIFO at the data name", [&] { return mkfifo(Data().c_str(), 0644) == 0; },
         "is not a regular file", {-1}},
        {"a folder at the data name", [&] { return mkdir(Data().c_str(), 0755) == 0; },
         "is not a regular file", {-1}},
        {"a link at the data name", [&] { return symlink(target.c_str(), Data().c_str()) == 0; },
         "is a symbolic link", {-1}},
        {"a link at the index name", [&] {
             return WriteWholeFile(Data(), good.data) && symlink(target.c_str(), Hidden().c_str()) == 0;
         },
         "has a symbolic link for its index file", {0, 1, 2}},
        {"a FIFO at the index name", [&] {
             return WriteWholeFile(Data(), good.data) && mkfifo(Hidden().c_str(), 0644) == 0;
         },
         "has something else than a file at its index file's name", {0, 1, 2}},
        {"a FIFO at the index name of a new day", [&] { return mkfifo(Hidden().c_str(), 0644) == 0; },
         "has something else than a file at its index file's name", {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : Names(dir_.path())) std::filesystem::remove_all(dir_.file(name));
        ASSERT_TRUE(WriteWholeFile(target, "another file's bytes"));
        ASSERT_TRUE(c.plant());
        const std::set<std::string> before = Names(dir_.path());
        BatchBuilder b;
        b.AddFilled(0, 100, 0x77, kova_test::TestTime(40));
        std::string written, why;
        EXPECT_EQ(dayfile::AppendToDayFile(Data(), b.data(), b.records(), b.bytes(), &written, &why),
                  dayfile::AppendResult::kWritten);
        EXPECT_EQ(written, dir_.file("20040906(CH1)_2.QDR"));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(ReadWholeFile(target), "another file's bytes");
        std::set<std::string> after = Names(dir_.path());
        after.erase("20040906(CH1)_2.QDR");
        after.erase(".20040906(CH1)_2.IDX");
        EXPECT_EQ(after, before);
        CQd20Reader reader;
        EXPECT_EQ(ReadableSeconds(reader, written), Seconds({40}));
        // Readers neither wait on a FIFO nor take anything but a file.
        if (c.readable == Seconds({-1})) {
            EXPECT_EQ(ReadableSeconds(reader, Data()), c.readable);
            EXPECT_EQ(0, IsQd10File(Data()));
        } else {
            EXPECT_EQ(ReadableSeconds(reader, Data()), c.readable);
        }
    }

    // A day file that another program keeps locked, shared or exclusive.
    for (const int how : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(how == LOCK_SH ? "a shared lock" : "an exclusive lock");
        for (const auto& name : Names(dir_.path())) std::filesystem::remove_all(dir_.file(name));
        ASSERT_TRUE(WriteWholeFile(Data(), good.data));
        ASSERT_TRUE(WriteWholeFile(Hidden(), good.index));
        kova_test::LockHolder lock(Data(), how);
        ASSERT_TRUE(lock.ok());
        BatchBuilder b;
        b.AddFilled(0, 100, 0x77, kova_test::TestTime(40));
        std::string written, why;
        ASSERT_EQ(dayfile::AppendToDayFile(Data(), b.data(), b.records(), b.bytes(), &written, &why),
                  dayfile::AppendResult::kWritten);
        EXPECT_EQ(written, dir_.file("20040906(CH1)_2.QDR"));
        EXPECT_EQ(why, "is locked by another program");
        EXPECT_EQ(ReadWholeFile(Data()), good.data);
        lock.Release();
        BatchBuilder next;
        next.AddFilled(0, 100, 0x78, kova_test::TestTime(41));
        ASSERT_EQ(dayfile::AppendToDayFile(Data(), next.data(), next.records(), next.bytes(), &written, &why),
                  dayfile::AppendResult::kWritten);
        EXPECT_EQ(written, Data()) << "once the lock is gone the day file is written again";
    }

    // A sound day file whose missing index cannot be written: not called damaged.
    for (const auto& name : Names(dir_.path())) std::filesystem::remove_all(dir_.file(name));
    ASSERT_TRUE(WriteWholeFile(Data(), good.data));
    int indexWrites = 0;
    dayfile::SetAppendFaultForTest([&](const char* step) { return std::string(step) == "index" && indexWrites++ == 0; });
    BatchBuilder b;
    b.AddFilled(0, 100, 0x77, kova_test::TestTime(40));
    std::string written, why;
    EXPECT_EQ(dayfile::AppendToDayFile(Data(), b.data(), b.records(), b.bytes(), &written, &why),
              dayfile::AppendResult::kWritten);
    dayfile::SetAppendFaultForTest({});
    EXPECT_EQ(written, dir_.file("20040906(CH1)_2.QDR"));
    EXPECT_EQ(why, "has an index file that cannot be written");
}

}  // namespace
