// The notice record read from its byte layout, the display text taken from it, and the log
// line and log file the receiver writes.
#include <sys/stat.h>

#include <algorithm>

#include "noticedesk/alarm_log.h"
#include "noticedesk/notice_record.h"
#include "notice_record_bytes.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

using kova_test::NoticeRecordBytes;
using kova_test::NoticeRecordWithField;
using kova_test::NoticeTime;

// Shared send time: month 3, day 7, hour 9, minute 5, second 3, 250 ms. The log test reads it back
// as "03-07-2026 09:05:03", month before day, with no milliseconds.
constexpr NoticeTime kTime{2026, 3, 6, 7, 9, 5, 3, 250};

// Reports a failed parse through EXPECT_TRUE but still returns the notice, so the test goes on.
// `size` is passed apart from `bytes` so that a test can offer fewer bytes than the vector holds;
// it must not exceed `bytes.size()`.
AlarmNotice Parse(const std::vector<uint8_t>& bytes, size_t size) {
    AlarmNotice n;
    EXPECT_TRUE(ParseNoticeRecord(bytes.data(), size, n));
    return n;
}

TEST(NoticeRecord, EveryFieldComesFromItsOffset) {
    // Distinct values, so a field read from the wrong offset shows.
    const NoticeTime t{0x07EA, 0x000C, 0x0002, 0x001F, 0x0017, 0x003B, 0x002A, 0x03E7};
    // The time fields are little-endian, so a reader that swapped bytes would see 0xEA07 instead
    // of 2026 for the year.
    AlarmNotice n = Parse(NoticeRecordBytes(t, "Alarm : Gate"), kNoticeRecordSize);
    EXPECT_EQ(n.time.wYear, 2026);
    EXPECT_EQ(n.time.wMonth, 12);
    EXPECT_EQ(n.time.wDayOfWeek, 2);
    EXPECT_EQ(n.time.wDay, 31);
    EXPECT_EQ(n.time.wHour, 23);
    EXPECT_EQ(n.time.wMinute, 59);
    EXPECT_EQ(n.time.wSecond, 42);
    EXPECT_EQ(n.time.wMilliseconds, 999);
    EXPECT_EQ(n.text, "Alarm : Gate");
}

// The rules these cases pin down: text stops at the first NUL or at the field end. C0 controls and
// DEL become '?'. Valid UTF-8 is kept unless it encodes a C1 control. Any other byte is read as
// the Western code page and converted to UTF-8, and a code page slot with no character becomes
// '?'.
TEST(NoticeRecord, TextIsReadToItsNulAndMadeSafeToShow) {
    struct Case {
        const char* what;
        std::string field;
        std::string shown;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, std::string field, std::string shown) {
        cases.push_back({what, std::move(field), std::move(shown)});
    };
    add("empty", "", "");
    // The length 17 keeps the embedded NUL and the bytes after it; a plain literal would stop at
    // the NUL.
    add("bytes after the NUL carry nothing", std::string("Alarm : Hall\0junk", 17), "Alarm : Hall");
    add("no NUL: all 128 bytes", std::string(128, 'A'), std::string(128, 'A'));
    // CR and LF each become '?', so a notice's text stays inside its one log line.
    add("CR LF cannot start a forged line", "Alarm : Gate\r\n01-01-2000 00:00:00 - forged",
        "Alarm : Gate??01-01-2000 00:00:00 - forged");
    add("tab, escape and DEL", "a\tb\x1b[2Jc\x7f", "a?b?[2Jc?");
    add("UTF-8 is kept", "Alarm : Kamera S\xC3\xBC" "d", "Alarm : Kamera S\xC3\xBC" "d");
    add("a C1 control in UTF-8 (next line)", "a\xC2\x85" "b", "a?b");
    add("Western code page", "Alarm : Caf\xE9 \x80", "Alarm : Caf\xC3\xA9 \xE2\x82\xAC");
    add("Western C1 gap stays a control", "a\x81" "b\xE9", "a?b\xC3\xA9");
    // C0 AF is an overlong encoding and is rejected as UTF-8. Each byte is then converted on its
    // own: C0 to "À" (C3 80) and AF to "¯" (C2 AF).
    add("overlong UTF-8 is not UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF");
    // Built a byte at a time: string concatenation here trips a false bounds warning of GCC 12.
    std::string cutField(127, 'x'), cutShown(127, 'x');
    cutField.push_back('\xC3');
    cutShown.push_back('\xC3');
    cutShown.push_back('\x83');
    // A UTF-8 lead byte C3 sits in the last field byte with no continuation byte after it. It is
    // read as the code page "Ã" (C3 83), so the shown text is 129 bytes, longer than the field.
    add("UTF-8 cut by the field end", cutField, cutShown);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // NoticeRecordWithField puts every case's bytes into the field exactly, including the
        // 128-byte one that NoticeRecordBytes would cut to 127.
        EXPECT_EQ(Parse(NoticeRecordWithField(kTime, c.field), kNoticeRecordSize).text, c.shown);
    }
}

TEST(NoticeRecord, ShortAndLongInput) {
    const std::vector<uint8_t> whole = NoticeRecordBytes(kTime, "Alarm : Yard");
    AlarmNotice n;
    // Zero bytes, a time part one byte short, and null data with a full size all fail. `n` is not
    // checked after these.
    EXPECT_FALSE(ParseNoticeRecord(whole.data(), 0, n));
    EXPECT_FALSE(ParseNoticeRecord(whole.data(), kNoticeTimeSize - 1, n)) << "the time is not whole";
    EXPECT_FALSE(ParseNoticeRecord(nullptr, kNoticeRecordSize, n));

    // A record exactly as long as the time part parses, with empty text.
    EXPECT_EQ(Parse(whole, kNoticeTimeSize).text, "");
    EXPECT_EQ(Parse(whole, kNoticeTimeSize).time.wYear, 2026);
    // Five text bytes after the time give "Alarm", the first five characters of the text.
    EXPECT_EQ(Parse(whole, kNoticeTimeSize + 5).text, "Alarm");

    // More bytes than a record: the text still ends with the field.
    std::vector<uint8_t> longer = NoticeRecordWithField(kTime, std::string(128, 'B'));
    // Fifty 'C' bytes follow a field with no NUL; the text still stops at 128 bytes, so nothing
    // past the record is read.
    longer.insert(longer.end(), 50, 'C');
    EXPECT_EQ(Parse(longer, longer.size()).text, std::string(128, 'B'));
}

TEST(AlarmLogLine, SendersTimeInTheLogFormat) {
    AlarmNotice n = Parse(NoticeRecordBytes(kTime, "Alarm : CH1"), kNoticeRecordSize);
    EXPECT_EQ(FormatNoticeDate(n.time), "03-07-2026");
    EXPECT_EQ(FormatNoticeTime(n.time), "09:05:03");
    EXPECT_EQ(FormatAlarmLogLine(n), "03-07-2026 09:05:03 - Alarm : CH1\r\n");
}

// "earlier line" is already in the file, and each append must go after it rather than replace it.
// Two appends give two lines, in call order.
TEST(AlarmLog, AppendsWholeLinesAfterWhatIsThere) {
    kova_test::TempDir dir;
    const std::string path = dir.file(kAlarmLogName);
    ASSERT_TRUE(kova_test::WriteWholeFile(path, "earlier line\r\n"));
    AlarmNotice first = Parse(NoticeRecordBytes(kTime, "Alarm : one"), kNoticeRecordSize);
    AlarmNotice second = Parse(NoticeRecordBytes({2026, 3, 6, 7, 9, 6, 0, 0}, "Alarm : two"), kNoticeRecordSize);
    EXPECT_TRUE(AppendAlarmLog(path, first));
    EXPECT_TRUE(AppendAlarmLog(path, second));
    EXPECT_EQ(kova_test::ReadWholeFile(path),
              "earlier line\r\n03-07-2026 09:05:03 - Alarm : one\r\n03-07-2026 09:06:00 - Alarm : two\r\n");

    // A path in a folder that does not exist, and an empty path, both make AppendAlarmLog return
    // false.
    EXPECT_FALSE(AppendAlarmLog(dir.file("missing/" + std::string(kAlarmLogName)), first));
    EXPECT_FALSE(AppendAlarmLog("", first));
}

// With the second argument true, the folder is the program's own. With false, it is
// $XDG_STATE_HOME/NoticeDesk, else $HOME/.local/state/NoticeDesk. The folder is created if needed,
// with no group or other permission bits.
TEST(AlarmLog, FolderBesideTheProgramElseTheStateFolder) {
    kova_test::TempDir program, home;
    EXPECT_EQ(AlarmLogFolder(program.path(), true), program.path());
    EXPECT_TRUE(IsWritableFolder(program.path()));
    EXPECT_FALSE(IsWritableFolder(program.file("missing")));

    {
        ScopedEnv state("XDG_STATE_HOME", home.file("state").c_str());
        const std::string folder = AlarmLogFolder(program.path(), false);
        EXPECT_EQ(folder, home.file("state/NoticeDesk"));
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u) << "the user's log is not for others";
    }
    {
        ScopedEnv state("XDG_STATE_HOME", nullptr);
        ScopedEnv homeEnv("HOME", home.path().c_str());
        EXPECT_EQ(AlarmLogFolder(program.path(), false), home.file(".local/state/NoticeDesk"));
    }
    {
        // Relative settings are not folders to trust.
        ScopedEnv state("XDG_STATE_HOME", "relative");
        ScopedEnv homeEnv("HOME", "");
        // A relative XDG_STATE_HOME and an empty HOME leave no folder, so the result is an empty
        // string.
        EXPECT_EQ(AlarmLogFolder(program.path(), false), "");
    }
}

// The window hands notices to the writer while its thread writes: every line comes whole,
// once, in the order given, and the end writes what was still queued.
TEST(AlarmLogConcurrency, LinesComeWholeInOrderAndNoneIsLostAtTheEnd) {
    kova_test::TempDir dir;
    const std::string path = dir.file(kAlarmLogName);
    constexpr int kNotices = 2000;
    std::string expected;
    {
        // The writer lives only in this block; its destructor must write what is still queued
        // before the last file check.
        AlarmLogWriter writer(path);
        for (int i = 0; i < kNotices; ++i) {
            AlarmNotice n;
            // The time is taken from i so that every line differs. For example, i = 1000 gives
            // 00:16:40.
            n.time = {2026, 1, 4, 1, static_cast<uint16_t>(i / 3600 % 24), static_cast<uint16_t>(i / 60 % 60),
                      static_cast<uint16_t>(i % 60), 0};
            n.text = "Alarm : " + std::to_string(i);
            expected += FormatAlarmLogLine(n);
            writer.Append(n);
            // Halfway, Flush must leave every line appended so far in the file, in order.
            if (i == kNotices / 2) {
                writer.Flush();
                EXPECT_EQ(kova_test::ReadWholeFile(path), expected);
            }
        }
    }
    EXPECT_EQ(kova_test::ReadWholeFile(path), expected);
}

// The writer's folder does not exist. Each failed append writes one stderr line, and the writer
// keeps working: two appends give exactly two newlines.
TEST(AlarmLog, AWriterThatCannotWriteGoesOn) {
    kova_test::TempDir dir;
    AlarmLogWriter writer(dir.file("missing/" + std::string(kAlarmLogName)));
    AlarmNotice n = Parse(NoticeRecordBytes(kTime, "Alarm : one"), kNoticeRecordSize);
    testing::internal::CaptureStderr();
    writer.Append(n);
    writer.Append(n);
    writer.Flush();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

}  // namespace
