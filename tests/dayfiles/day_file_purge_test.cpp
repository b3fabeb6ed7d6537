// Day file names, purges and the choice of the folder a batch goes to, under a pinned time
// zone with summer time (Europe/Berlin) and the test clock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "lib/dayfiles/clock_jump_guard.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/day_file_purge.h"
#include "lib/dayfiles/folder_space.h"
#include "lib/dayfiles/record_folder.h"
#include "lock_holder.h"
#include "temp_dir.h"

using kova_test::TempDir;
using kova_test::WriteWholeFile;

namespace {

class BerlinClock : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz) savedTz_ = tz;
        hadTz_ = tz != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        plat::SetClockForTest({});
        dayfile::SetFolderFreeBytesForTest({});
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void SetNow(int y, int mo, int d, int h = 12, int mi = 0) {
        int64_t t = plat::MakeLocalTime(y, mo, d, h, mi, 0);
        plat::SetClockForTest([t] { return plat::WallTime{t, 0}; });
        dayfile::ResetClockJumpGuardForTest();  // a new date for the test, not a jump
    }
    // Creates each day file with a one-byte index beside it; `age` seconds in the past as
    // its modification time when given.
    static void MakeDayFile(const std::string& folder, const std::string& name, int64_t written = 0) {
        std::string path = folder + "/" + name;
        ASSERT_TRUE(WriteWholeFile(path, "QD20"));
        ASSERT_TRUE(WriteWholeFile(dayfile::IndexFilePath(path), "x"));
        if (written) {
            timespec times[2] = {{written, 0}, {written, 0}};
            ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
        }
    }
    // The files of a folder, less the time the clock guard keeps there.
    static std::set<std::string> Names(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.insert(e.path().filename().string());
        names.erase(dayfile::kNewestTimeFile);
        return names;
    }

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

TEST(DayFileName, PathsAndCameraNames) {
    const int64_t t = 1094472000;  // 2004-09-06 12:00 UTC, the same date in every zone near UTC
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ("/rec/20040906(CH1).QDR", dayfile::DayFilePath("/rec", "CH1", t));
    EXPECT_EQ("/rec/20040906(CH1).QDR", dayfile::DayFilePath("/rec/", "CH1", t));
    EXPECT_EQ("/rec/.20040906(CH1).IDX", dayfile::IndexFilePath("/rec/20040906(CH1).QDR"));
    EXPECT_EQ(".a.b.IDX", dayfile::IndexFilePath("a.b.QDR"));
    EXPECT_EQ("/x.y/.name.IDX", dayfile::IndexFilePath("/x.y/name"));
    unsetenv("TZ");
    tzset();

    std::string accented(239, 'a');
    accented += "\xC3\xA9";  // e acute: cutting after byte 240 would split it
    const std::pair<std::string, std::string> names[] = {
        {"CH1", "CH1"},
        {"Front door", "Front door"},
        {"Eingang Süd", "Eingang Süd"},
        {"a\\b:c*?", "a\\b:c*?"},  // valid file-name bytes on Linux stay
        {"../../etc/x", ".._.._etc_x"},
        {"..", ".."},  // only ever a part of "YYYYMMDD(..).QDR", never a component itself
        {"tab\there\nnl\x7f", "tab_here_nl_"},
        {std::string(250, 'a'), std::string(240, 'a')},
        {accented, std::string(239, 'a')},
    };
    for (const auto& [in, out] : names) EXPECT_EQ(out, dayfile::CleanCameraName(in)) << in;
}

TEST(DayFileName, OnlyValidDatesInTitlesCount) {
    const struct {
        const char* name;
        bool dated;
    } cases[] = {
        {"20040906(CH1).QDR", true},     {"20040229(CH1).QDR", true},
        {"20040906.QDR", true},          {"20040906(CH1).qdr", true},
        {"20030229(CH1).QDR", false},    {"20041301(CH1).QDR", false},
        {"20040900(CH1).QDR", false},    {"20040931(CH1).QDR", false},
        {"2004090(CH1).QDR", false},     {"CH1.QDR", false},
        {"20040906(CH1).IDX", false},    {".20040906(CH1).IDX", false},
        {"20040906(CH1).QDR.bak", false}, {"00000101(CH1).QDR", false},
    };
    for (const auto& c : cases) {
        int64_t day = 0;
        EXPECT_EQ(c.dated, dayfile::DayFileDate(c.name, &day)) << c.name;
    }
    int64_t a = 0, b = 0;
    ASSERT_TRUE(dayfile::DayFileDate("20050327(x).QDR", &a));
    ASSERT_TRUE(dayfile::DayFileDate("20050326(x).QDR", &b));
    EXPECT_EQ(1, a - b);
}

// Each case: today, keep days, the files of the folder, the files that must remain.
TEST_F(BerlinClock, OldDayFilePurgeTable) {
    struct Case {
        const char* name;
        int y, mo, d, h;
        int keep;
        std::vector<std::string> files;
        std::vector<std::string> remain;
    };
    const Case cases[] = {
        {"keep 3 days", 2004, 9, 6, 12, 3,
         {"20040903(CH1).QDR", "20040904(CH1).QDR", "20040905(CH2).QDR", "20040906(CH1).QDR"},
         {"20040904(CH1).QDR", "20040905(CH2).QDR", "20040906(CH1).QDR"}},
        {"just after midnight", 2004, 9, 6, 0, 3,
         {"20040903(CH1).QDR", "20040904(CH1).QDR"}, {"20040904(CH1).QDR"}},
        // Summer time starts on 27 March 2005: 26 to 29 March is 71 hours but 3 days.
        {"week with summer time starting", 2005, 3, 29, 1, 3,
         {"20050326(CH1).QDR", "20050327(CH1).QDR", "20050328(CH1).QDR"},
         {"20050327(CH1).QDR", "20050328(CH1).QDR"}},
        // Summer time ends on 31 October 2004: 29 to 31 October is 49 hours but 2 days.
        {"week with summer time ending", 2004, 10, 31, 23, 3,
         {"20041028(CH1).QDR", "20041029(CH1).QDR", "20041030(CH1).QDR"},
         {"20041029(CH1).QDR", "20041030(CH1).QDR"}},
        {"keep 1 day keeps only today", 2004, 9, 6, 12, 1,
         {"20040905(CH1).QDR", "20040906(CH1).QDR"}, {"20040906(CH1).QDR"}},
        {"a clock set back never deletes files dated ahead", 2004, 9, 6, 12, 3,
         {"20040910(CH1).QDR", "20050906(CH1).QDR"},
         {"20040910(CH1).QDR", "20050906(CH1).QDR"}},
        {"titles that are not dates stay", 2004, 9, 6, 12, 3,
         {"CH1.QDR", "2004013x(CH1).QDR", "20041301(CH1).QDR", "20030229(CH1).QDR",
          "20040101(CH1).txt"},
         {"CH1.QDR", "2004013x(CH1).QDR", "20041301(CH1).QDR", "20030229(CH1).QDR",
          "20040101(CH1).txt"}},
        {"lower-case extension", 2004, 9, 6, 12, 3, {"20040801(CH1).qdr"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& f : c.files) MakeDayFile(dir.path(), f);
        SetNow(c.y, c.mo, c.d, c.h);
        PurgeOldDayFiles(dir.path(), "CH1", c.keep, 0);
        EXPECT_EQ(2 * c.files.size(), Names(dir.path()).size()) << "purge disabled";
        PurgeOldDayFiles(dir.path(), "CH1", c.keep, 1);
        std::set<std::string> expected;
        for (const auto& f : c.remain) {
            expected.insert(f);
            expected.insert(dayfile::IndexFilePath(f));
        }
        EXPECT_EQ(expected, Names(dir.path()));
    }
}

TEST_F(BerlinClock, NonFilesNamedLikeDayFilesStay) {
    TempDir dir;
    SetNow(2004, 9, 6);
    ASSERT_EQ(0, mkdir(dir.file("20040801(CH1).QDR").c_str(), 0755));
    TempDir other;
    MakeDayFile(other.path(), "keep.bin");
    ASSERT_EQ(0, symlink(other.file("keep.bin").c_str(), dir.file("20040802(CH1).QDR").c_str()));
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    PurgeOldestDayFile(dir.path(), "CH1", 1);
    EXPECT_EQ(2u, Names(dir.path()).size());
    EXPECT_EQ(2u, Names(other.path()).size());
}

TEST_F(BerlinClock, OldestDayFilePurges) {
    SetNow(2004, 9, 6);
    const int64_t now = plat::TimeNow();
    {
        SCOPED_TRACE("one folder: the oldest day goes, one file per call");
        TempDir dir;
        MakeDayFile(dir.path(), "20040910(CH1).QDR");
        MakeDayFile(dir.path(), "20040905(CH1).QDR");
        MakeDayFile(dir.path(), "20040904(CH2).QDR", now - 100);
        MakeDayFile(dir.path(), "20040904(CH1).QDR", now - 50);
        PurgeOldestDayFile(dir.path(), "CH1", 0);
        EXPECT_EQ(8u, Names(dir.path()).size());
        PurgeOldestDayFile(dir.path(), "CH1", 1);
        EXPECT_EQ(0u, Names(dir.path()).count("20040904(CH2).QDR"));
        EXPECT_EQ(0u, Names(dir.path()).count(".20040904(CH2).IDX"));
        PurgeOldestDayFile(dir.path(), "CH1", 1);
        PurgeOldestDayFile(dir.path(), "CH1", 1);
        EXPECT_EQ((std::set<std::string>{"20040910(CH1).QDR", ".20040910(CH1).IDX"}),
                  Names(dir.path()));
        PurgeOldestDayFile(dir.path(), "CH1", 1);  // the file dated ahead is the last one there
        EXPECT_TRUE(Names(dir.path()).empty());
    }
    {
        SCOPED_TRACE("all folders: every file of the oldest day");
        TempDir a, b;
        MakeDayFile(a.path(), "20040904(CH1).QDR");
        MakeDayFile(a.path(), "20040905(CH1).QDR");
        MakeDayFile(b.path(), "20040904(CH2).QDR");
        MakeDayFile(b.path(), "20040906(CH2).QDR");
        MakeDayFile(b.path(), "20040830(CH2).txt");
        PurgeOldestDayAllFolders({a.path(), b.path()}, "CH1", 1);
        EXPECT_EQ((std::set<std::string>{"20040905(CH1).QDR", ".20040905(CH1).IDX"}), Names(a.path()));
        EXPECT_EQ((std::set<std::string>{"20040906(CH2).QDR", ".20040906(CH2).IDX", "20040830(CH2).txt",
                                         ".20040830(CH2).IDX"}),
                  Names(b.path()));
    }
    {
        SCOPED_TRACE("all folders, today only: one file, the least recently written");
        TempDir a, b;
        MakeDayFile(a.path(), "20040906(CH1).QDR", now - 10);
        MakeDayFile(b.path(), "20040906(CH2).QDR", now - 300);
        MakeDayFile(b.path(), "20040906(CH3).QDR", now - 20);
        PurgeOldestDayAllFolders({a.path(), b.path()}, "CH1", 0);
        EXPECT_EQ(4u, Names(b.path()).size());
        PurgeOldestDayAllFolders({a.path(), b.path()}, "CH1", 1);
        EXPECT_EQ(2u, Names(a.path()).size());
        EXPECT_EQ((std::set<std::string>{"20040906(CH3).QDR", ".20040906(CH3).IDX"}), Names(b.path()));
    }
}

// With the clock set back, the day files of the real days lie "ahead" and today's are the
// ones being written: a purge for room takes the oldest of those ahead, by date, then by time
// written, before it takes any of today's, in one folder as over several.
TEST_F(BerlinClock, RoomPurgesTakeFilesDatedAheadBeforeTodays) {
    SetNow(2004, 9, 6);
    const int64_t now = plat::TimeNow();
    TempDir a, b;
    MakeDayFile(a.path(), "20040906(CH1).QDR", now - 300);
    MakeDayFile(a.path(), "20040912(CH1).QDR", now + 6 * 86400);
    MakeDayFile(a.path(), "20040910(CH2).QDR", now + 4 * 86400 + 60);
    MakeDayFile(a.path(), "20040910(CH1).QDR", now + 4 * 86400);
    MakeDayFile(a.path(), "20040901(CH1).QDR", now - 5 * 86400);
    MakeDayFile(b.path(), "20040906(CH3).QDR", now - 600);
    MakeDayFile(b.path(), "20040911(CH3).QDR", now + 5 * 86400);
    const char* one[] = {"20040901(CH1).QDR", "20040910(CH1).QDR", "20040910(CH2).QDR", "20040912(CH1).QDR",
                         "20040906(CH1).QDR"};
    for (const char* gone : one) {
        SCOPED_TRACE(gone);
        ASSERT_EQ(Names(a.path()).count(gone), 1u);
        PurgeOldestDayFile(a.path(), "CH1", 1);
        EXPECT_EQ(Names(a.path()).count(gone), 0u);
    }

    TempDir c, d;
    MakeDayFile(c.path(), "20040906(CH1).QDR", now - 900);
    MakeDayFile(c.path(), "20040913(CH1).QDR", now + 7 * 86400);
    MakeDayFile(d.path(), "20040906(CH2).QDR", now - 100);
    MakeDayFile(d.path(), "20040909(CH2).QDR", now + 3 * 86400);
    MakeDayFile(d.path(), "20040909(CH3).QDR", now + 3 * 86400 + 5);
    const char* all[] = {"20040909(CH2).QDR", "20040909(CH3).QDR", "20040913(CH1).QDR", "20040906(CH1).QDR",
                         "20040906(CH2).QDR"};
    for (size_t i = 0; i < std::size(all); ++i) {
        SCOPED_TRACE(all[i]);
        PurgeOldestDayAllFolders({c.path(), d.path()}, "CH1", 1);
        EXPECT_EQ(Names(c.path()).count(all[i]) + Names(d.path()).count(all[i]), 0u);
        EXPECT_EQ(Names(c.path()).size() + Names(d.path()).size(), 2 * (std::size(all) - i - 1))
            << "one file per purge";
    }
}

// Free space of a test folder: a fixed capacity less the bytes of the files in it.
void UseCapacity(std::map<std::string, uint64_t> capacity) {
    dayfile::SetFolderFreeBytesForTest([capacity](const std::string& folder, uint64_t* bytes) {
        auto it = capacity.find(folder);
        if (it == capacity.end()) return false;
        uint64_t used = 0;
        // The recordings fill the volume; the clock guard's few bytes do not count.
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.is_regular_file() && e.path().filename() != dayfile::kNewestTimeFile) used += e.file_size();
        *bytes = used > it->second ? 0 : it->second - used;
        return true;
    });
}

TEST_F(BerlinClock, SingleFolderMakesRoomByDeletingTheOldestFile) {
    SetNow(2004, 9, 6);
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.file("20040905(CH1).QDR"), std::string(5000, 'x')));
    const uint64_t mb = 1048576;
    UseCapacity({{dir.path(), 2 * mb + 6000}});  // 2 MB + 1,000 bytes free now
    std::string path;
    // Reserve 2 MB: 1,000 bytes free above it, a batch of 999 fits without purging.
    EXPECT_EQ(1, GetRecordFilePath(dir.path(), "CH1", path, 999, 3, 1, 2));
    EXPECT_EQ(dir.file("20040906(CH1).QDR"), path);
    EXPECT_TRUE(std::filesystem::exists(dir.file("20040905(CH1).QDR")));
    // 1,000 does not fit ("greater than" the need): the only day file goes, then it fits.
    EXPECT_EQ(1, GetRecordFilePath(dir.path(), "CH/1", path, 1000, 3, 1, 2));
    EXPECT_EQ(dir.file("20040906(CH_1).QDR"), path);
    EXPECT_FALSE(std::filesystem::exists(dir.file("20040905(CH1).QDR")));
    // Too big even for the empty folder; with purging off nothing is deleted either.
    ASSERT_TRUE(WriteWholeFile(dir.file("20040904(CH1).QDR"), "x"));
    EXPECT_EQ(0, GetRecordFilePath(dir.path(), "CH1", path, 10 * mb, 3, 0, 2));
    EXPECT_TRUE(std::filesystem::exists(dir.file("20040904(CH1).QDR")));
    EXPECT_EQ(0, GetRecordFilePath("", "CH1", path, 1, 3, 1, 0));
    // A volume that cannot be asked has no room.
    EXPECT_EQ(0, GetRecordFilePath(dir.file("elsewhere"), "CH1", path, 1, 3, 1, 0));
}

TEST_F(BerlinClock, SeveralFoldersTakeTheFirstWithRoomFromTheCurrentOne) {
    SetNow(2004, 9, 6);
    TempDir a, b, c;
    UseCapacity({{a.path(), 100}, {b.path(), 10000}, {c.path(), 10000}});
    const std::vector<std::string> folders = {a.path(), b.path(), c.path()};
    std::string path;
    int current = 0;
    EXPECT_EQ(1, GetRecordFilePathMulti(folders, "CH1", current, path, 500, 3, 1, 0));
    EXPECT_EQ(1, current);
    EXPECT_EQ(b.file("20040906(CH1).QDR"), path);
    current = 2;
    EXPECT_EQ(1, GetRecordFilePathMulti(folders, "CH1", current, path, 500, 3, 1, 0));
    EXPECT_EQ(2, current);
    current = 7;  // out of range starts from the first
    EXPECT_EQ(1, GetRecordFilePathMulti(folders, "CH1", current, path, 500, 3, 1, 0));
    EXPECT_EQ(1, current);

    // No room anywhere: the oldest day over all folders goes, then the first with room wins.
    ASSERT_TRUE(WriteWholeFile(a.file("20040905(CH1).QDR"), std::string(9000, 'x')));
    ASSERT_TRUE(WriteWholeFile(b.file("20040904(CH2).QDR"), std::string(9800, 'x')));
    ASSERT_TRUE(WriteWholeFile(c.file("20040904(CH3).QDR"), std::string(9800, 'x')));
    UseCapacity({{a.path(), 10000}, {b.path(), 10000}, {c.path(), 10000}});
    current = 0;
    EXPECT_EQ(1, GetRecordFilePathMulti(folders, "CH1", current, path, 2000, 3, 1, 0));
    EXPECT_EQ(1, current);
    EXPECT_TRUE(std::filesystem::exists(a.file("20040905(CH1).QDR")));
    EXPECT_FALSE(std::filesystem::exists(c.file("20040904(CH3).QDR")));
    current = 0;
    EXPECT_EQ(0, GetRecordFilePathMulti(folders, "CH1", current, path, 20000, 3, 1, 0));
    EXPECT_EQ(0, GetRecordFilePathMulti({}, "CH1", current, path, 1, 3, 1, 0));
}

// Looks at both clocks: a move of the wall clock that the monotonic clock does not share is
// a jump, after which age purges wait for an hour of steady time.
TEST(ClockJumpGuard, AgePurgesWaitAnHourAfterAJump) {
    dayfile::ClockJumpGuard guard;
    const int64_t day = 86400000;
    const struct {
        const char* what;
        int64_t wallStep;  // ms the wall clock moved since the last look
        int64_t tickStep;  // ms the monotonic clock moved
        bool allowed;
        bool jump;
    } steps[] = {
        {"first look", 0, 0, true, false},
        {"both move together", 5000, 5000, true, false},
        {"a small correction", 30000, 0, true, false},
        {"thirty days ahead", 30 * day, 1000, false, true},
        {"59 minutes held", 59 * 60000, 59 * 60000, false, false},
        {"the hour is full", 60000, 60000, true, false},
        {"back by a day", -day, 1000, false, true},
        {"ahead again before the hour", 2 * day, 30 * 60000, false, true},
        {"an hour held", 3600000, 3600000, true, false},
    };
    int64_t wall = 1094472000000;
    plat::Tick tick = 4000000000u;  // the monotonic count wraps on the way
    for (const auto& s : steps) {
        wall += s.wallStep;
        tick += static_cast<plat::Tick>(s.tickStep);
        int64_t jump = -1;
        EXPECT_EQ(guard.Observe(wall, tick, &jump), s.allowed) << s.what;
        EXPECT_EQ(jump != 0, s.jump) << s.what;
    }
}

// A wall clock set thirty days ahead purges nothing by age and says why; once the new time
// has held for an hour the purge runs, naming each file it deletes, as the room purges do.
TEST_F(BerlinClock, AClockJumpDoesNotPurgeByItself) {
    TempDir dir;
    SetNow(2004, 9, 6);
    std::atomic<plat::Tick> tick{1000};
    plat::SetTickSourceForTest([&] { return tick.load(); });
    MakeDayFile(dir.path(), "20040906(CH1).QDR");
    MakeDayFile(dir.path(), "20040905(CH1).QDR");
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);  // the first look: nothing is old
    const int64_t ahead = plat::MakeLocalTime(2004, 10, 6, 12, 0, 0);
    std::atomic<int64_t> wall{ahead};
    plat::SetClockForTest([&] { return plat::WallTime{wall.load(), 0}; });
    tick += 1000;
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    tick += 59 * 60000;
    wall += 59 * 60;
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    EXPECT_EQ(Names(dir.path()).size(), 4u) << "nothing purged within the hour";
    tick += 60000;
    wall += 60;
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    EXPECT_TRUE(Names(dir.path()).empty());
    MakeDayFile(dir.path(), "20041006(CH1).QDR");
    PurgeOldestDayFile(dir.path(), "CH1", 1);
    plat::SetTickSourceForTest(nullptr);

    const char* data = std::getenv("KOVA_DATA_DIR");
    ASSERT_NE(data, nullptr) << "run through tests/isolate.sh";
    const std::string log = kova_test::ReadWholeFile(std::string(data) + "/Control.log");
    EXPECT_NE(log.find("The clock jumped by 2591999 s"), std::string::npos) << log;
    for (const char* line : {"Purged the day file " , "20040905(CH1).QDR (older than the keep days)",
                             "20040906(CH1).QDR (older than the keep days)", "20041006(CH1).QDR (to make room)"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// How many times `text` stands in the log.
size_t LogCount(const std::string& text) {
    const char* data = std::getenv("KOVA_DATA_DIR");
    EXPECT_NE(data, nullptr) << "run through tests/isolate.sh";
    if (!data) return 0;
    const std::string log = kova_test::ReadWholeFile(std::string(data) + "/Control.log");
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// What the guard knows outlives the process: started again with the clock still ten days
// ahead, the server keeps what only the wrong date makes old until that date has held for an
// hour, and says so once; files old by the time kept before go at once.
TEST_F(BerlinClock, ARestartAtAWrongDateDoesNotPurgeByIt) {
    TempDir dir;
    std::atomic<plat::Tick> tick{1000};
    plat::SetTickSourceForTest([&] { return tick.load(); });
    SetNow(2004, 9, 6);
    for (const char* name : {"20040901(CH1).QDR", "20040905(CH1).QDR", "20040906(CH1).QDR"}) MakeDayFile(dir.path(), name);
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    EXPECT_EQ(Names(dir.path()).size(), 4u) << "the first of September is old by any clock";

    std::atomic<int64_t> wall{plat::MakeLocalTime(2004, 9, 16, 12, 0, 0)};
    plat::SetClockForTest([&] { return plat::WallTime{wall.load(), 0}; });
    tick += 1000;
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    EXPECT_EQ(Names(dir.path()).size(), 4u) << "the jump seen while running";

    // A new process: its monotonic clock starts again, the wrong date stays.
    dayfile::ResetClockJumpGuardForTest();
    tick = 5;
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    tick += 59 * 60000;
    wall += 59 * 60;
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    EXPECT_EQ(Names(dir.path()).size(), 4u) << "nothing purged by the wrong date within the hour";
    EXPECT_EQ(LogCount("The clock stands 864000 s past the newest time seen in " + dir.path()), 1u);
    tick += 60000;
    wall += 60;
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    EXPECT_TRUE(Names(dir.path()).empty()) << "the new date has held for an hour";

    // A restart a few minutes later on the right clock purges at once.
    MakeDayFile(dir.path(), "20040912(CH1).QDR");
    MakeDayFile(dir.path(), "20040916(CH1).QDR");
    dayfile::ResetClockJumpGuardForTest();
    tick = 5;
    wall += 5 * 60;
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"20040916(CH1).QDR", ".20040916(CH1).IDX"}));
    plat::SetTickSourceForTest(nullptr);
}

// A folder without the kept time (the first start after an update, a folder brought from
// another disk, hidden files cleaned away) still knows its newest time: that of its day files,
// by their modification times or, where those are older, their names. A start ten days ahead
// then purges only what is old by that time until the new date has held for an hour.
TEST_F(BerlinClock, AFolderWithoutItsKeptTimeTakesItFromItsDayFiles) {
    const struct {
        const char* what;
        bool writtenOnTheirDays;  // else written long before their dates (copied with old times)
    } cases[] = {{"modification times", true}, {"names", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::atomic<plat::Tick> tick{5};
        plat::SetTickSourceForTest([&] { return tick.load(); });
        for (int day = 10; day <= 16; ++day) {
            const int64_t written = c.writtenOnTheirDays ? plat::MakeLocalTime(2004, 9, day, 11, 59, 0)
                                                         : plat::MakeLocalTime(2003, 1, 1, 12, 0, 0);
            for (const char* camera : {"CH1", "CH2"})
                MakeDayFile(dir.path(), "200409" + std::to_string(day) + "(" + camera + ").QDR", written);
        }
        SetNow(2004, 9, 26, 12, 0);
        std::atomic<int64_t> wall{plat::TimeNow()};
        plat::SetClockForTest([&] { return plat::WallTime{wall.load(), 0}; });
        PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
        std::set<std::string> kept;
        for (int day = 14; day <= 16; ++day)
            for (const char* camera : {"CH1", "CH2"}) {
                const std::string name = "200409" + std::to_string(day) + "(" + camera + ").QDR";
                kept.insert(name);
                kept.insert(dayfile::IndexFilePath(name));
            }
        EXPECT_EQ(Names(dir.path()), kept) << "only what is old by the files' own newest time goes";
        EXPECT_EQ(LogCount("past the newest time seen in " + dir.path()), 1u);
        tick += 59 * 60000;
        wall += 59 * 60;
        PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
        EXPECT_EQ(Names(dir.path()), kept);
        tick += 60000;
        wall += 60;
        PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
        EXPECT_TRUE(Names(dir.path()).empty()) << "the new date has held for an hour";
        plat::SetTickSourceForTest(nullptr);
    }
}

// Cameras that all find no room at once purge one at a time: the first makes the room, the
// others see it and delete nothing more; every file is deleted and logged once.
TEST_F(BerlinClock, CamerasPurgeOneAtATimeAndLogOnlyDeletions) {
    SetNow(2004, 9, 6);
    TempDir dir;
    constexpr int kCameras = 8;
    for (int c = 1; c <= 4; ++c) MakeDayFile(dir.path(), "20040901(CH" + std::to_string(c) + ").QDR");
    for (const char* name : {"20040904(CH1).QDR", "20040905(CH2).QDR", "20040906(CH3).QDR"})
        ASSERT_TRUE(WriteWholeFile(dir.file(name), std::string(5000, 'x')));
    // 500 bytes free; each camera needs 1,000. The first look of every camera waits until all
    // have looked, so all of them find no room.
    std::mutex lock;
    std::condition_variable arrived;
    int looks = 0;
    dayfile::SetFolderFreeBytesForTest([&](const std::string& folder, uint64_t* bytes) {
        {
            std::unique_lock<std::mutex> hold(lock);
            if (++looks <= kCameras) {
                arrived.notify_all();
                arrived.wait(hold, [&] { return looks >= kCameras; });
            }
        }
        // Other cameras delete files meanwhile: a file gone since the listing counts nothing.
        uint64_t used = 0;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            if (e.path().filename().string().find(".QDR") == std::string::npos) continue;
            const uintmax_t size = std::filesystem::file_size(e.path(), error);
            if (!error) used += size;
        }
        *bytes = used > 15500 ? 0 : 15500 - used;
        return true;
    });
    std::vector<std::thread> cameras;
    std::atomic<int> written{0};
    for (int c = 0; c < kCameras; ++c) {
        cameras.emplace_back([&, c] {
            std::string path;
            if (GetRecordFilePath(dir.path(), "CH" + std::to_string(c + 1), path, 1000, 3, 1, 0)) written++;
        });
    }
    for (std::thread& t : cameras) t.join();
    EXPECT_EQ(written.load(), kCameras);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"20040905(CH2).QDR", "20040906(CH3).QDR"}));
    EXPECT_EQ(LogCount("Purged the day file " + dir.path()), 5u);
}

// A day file that another program keeps locked stops no purge: it stays, is named once, and
// goes at a later purge once the lock is gone.
TEST_F(BerlinClock, ADayFileLockedByAnotherProgramIsLeftForALaterPurge) {
    SetNow(2004, 9, 6);
    TempDir dir;
    MakeDayFile(dir.path(), "20040901(CH1).QDR");
    MakeDayFile(dir.path(), "20040902(CH2).QDR");
    const std::string locked = dir.file("20040901(CH1).QDR");
    kova_test::LockHolder lock(locked, LOCK_SH);
    ASSERT_TRUE(lock.ok());
    for (int i = 0; i < 3; ++i) PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    PurgeOldestDayFile(dir.path(), "CH1", 1);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"20040901(CH1).QDR", ".20040901(CH1).IDX"}));
    EXPECT_EQ(LogCount("The day file " + locked + " is locked by another program"), 1u);
    EXPECT_EQ(LogCount("Purged the day file " + locked), 0u);
    lock.Release();
    PurgeOldDayFiles(dir.path(), "CH1", 3, 1);
    EXPECT_TRUE(Names(dir.path()).empty());
    EXPECT_EQ(LogCount("Purged the day file " + locked), 1u);
}

}  // namespace
