// The playback manager over day files laid out byte by byte and made by the recorder's own
// writer: labels, layouts, the common range, finding frames by time, and files that are
// damaged, cut, foreign or of another picture size (run under the sanitizers).
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/dayfiles/frame_info.h"
#include "lib/dayfiles/qd20_reader.h"
#include "lib/dayfiles/record_file.h"
#include "tests/dayfiles/batch_builder.h"
#include "tests/dayfiles/recording_maker.h"
#include "viewer/playback/pane_label.h"
#include "lib/layouts/pane_layouts.h"
#include "viewer/playback/playback_manager.h"
#include "temp_dir.h"
#include "viewer_day_files.h"

namespace {

using namespace kova_test;
using kova_test::BatchBuilder;

// A manager with its sixteen frame buffers, as the main window gives them.
class Manager : public ::testing::Test {
protected:
    // Every entry gets its own zeroed buffer of one pane picture before any open, since an open
    // decodes the first frame into the entry's buffer.
    void SetUp() override {
        for (int k = 0; k < CPlaybackManager::kEntries; ++k) {
            buffers_[k].assign(kPanePictureBytes, 0);
            m.Entry(k).frameBuffer = buffers_[k].data();
        }
        // The handler records each refused path and its reason, so tests can check that a refusal
        // reports exactly once and what it says.
        m.SetOpenErrorHandler([this](const std::string& path, const std::string& why) {
            errors_.push_back(path);
            reasons_.push_back(why);
        });
    }

    std::string Write(const std::string& name, const DayFileBytes& f) {
        const std::string path = dir_.file(name);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; the path comes back even if the write failed.
        EXPECT_TRUE(WriteDayFile(path, f));
        return path;
    }
    std::string Qd20(const std::string& name, const std::vector<int64_t>& times) { return Write(name, Qd20Bytes(times)); }

    TempDir dir_;
    CPlaybackManager m;
    // One buffer per entry; the entries keep only the raw pointers set in SetUp.
    std::vector<uint8_t> buffers_[CPlaybackManager::kEntries];
    std::vector<std::string> errors_;
    std::vector<std::string> reasons_;
};

TEST(PaneLabel, FromTheFileName) {
    // Each case is a path, the label expected and the channel expected.
    struct Case {
        const char* path;
        const char* label;
        int channel;
    } cases[] = {
        {"/rec/20040906(CH3).QDR", "CH3", 3},
        {"/rec/20040906(CH12).QDR", "CH12", 12},
        {"/rec/20040906(CH20).QDR", "CH20", 20},
        {"/rec/20040906(CH0).QDR", "CH0", 17},
        {"/rec/20040906(CH).QDR", "CH", 17},
        {"/rec/20040906(CH7b).QDR", "CH7b", 7},
        {"/rec/20040906(Door).QDR", "Door", 17},
        {"/rec/20040906(ch5).QDR", "ch5", 17},
        {"/rec(old)/20040906(CH4).QDR", "CH4", 4},
        {"/rec/20040906(CH1.QDR", "", 17},           // "(" without ")" after it
        {"/rec)/20040906(CH2.QDR", "", 17},          // the last ")" lies before the last "("
        {"/rec/20040906.QDR", "", 17},
        {"/rec/(CH123456789012345678)", "CH123456789012345678", 123456789},  // read to nine digits
    };
    // The label is the text between the last "(" and a ")" after it, and the rest of the path is
    // ignored. The channel is the number after an upper-case "CH"; it is 17 when the number is
    // missing, zero or written in lower case. E.g. "(CH7b)" gives the label "CH7b" on channel 7,
    // and eighteen digits give only their first nine, 123456789.
    for (const Case& c : cases) {
        const PaneLabel l = LabelFromPath(c.path);
        EXPECT_EQ(l.label, c.label) << c.path;
        EXPECT_EQ(l.channel, c.channel) << c.path;
    }
}

TEST(PaneLayouts, EveryLayoutTilesTheVideoArea) {
    // Pane counts of the layout ids in order, from kFirstLayoutId up.
    const int panes[] = {1, 4, 6, 8, 9, 10, 13, 16};
    for (int id = kFirstLayoutId; id <= kLastLayoutId; ++id) {
        const auto rects = LayoutPanes(id);
        ASSERT_EQ(static_cast<int>(rects.size()), panes[id - kFirstLayoutId]) << id;
        // LayoutForPaneCount is the inverse: it maps each exact count back to its id.
        EXPECT_EQ(LayoutForPaneCount(static_cast<int>(rects.size())), id);
        // The panes cover the 640x480 area at (14, 12) exactly once.
        long area = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            const PaneRect& a = rects[i];
            EXPECT_GE(a.x, 14);
            EXPECT_GE(a.y, 12);
            // The three-column layouts' right column ends two pixels past the area (656).
            EXPECT_LE(a.x + a.width, 656) << id;
            EXPECT_LE(a.y + a.height, 492) << id;
            area += long{a.width} * a.height;
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const PaneRect& b = rects[j];
                // Two panes are apart when one ends at or before the other begins on either axis;
                // shared edges count as apart.
                const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                                   b.y + b.height <= a.y;
                EXPECT_TRUE(apart) << id << ": panes " << i << " and " << j;
            }
        }
        // 214 + 214 + 212 of the three-column layouts leaves two columns of the area uncovered.
        EXPECT_GE(area, 640L * 480 - 2 * 480) << id;
    }
    EXPECT_TRUE(LayoutPanes(233).empty());
    EXPECT_TRUE(LayoutPanes(242).empty());

    // Each file count picks the layout with the fewest panes that still holds the files. Zero and
    // one file give 234 (one pane), two to four give 235 (four panes), seven gives 237 (eight
    // panes), and eleven to thirteen give 240 (thirteen panes).
    const int expected[17] = {234, 234, 235, 235, 235, 236, 236, 237, 237, 238, 239, 240, 240, 240, 241, 241, 241};
    for (int files = 0; files <= 16; ++files) EXPECT_EQ(LayoutForFileCount(files), expected[files]) << files;

    // Spot checks of the table's rectangles.
    EXPECT_EQ(LayoutPanes(236)[2].y, 172);
    EXPECT_EQ(LayoutPanes(237)[4].y, 372);
    EXPECT_EQ(LayoutPanes(239)[2].x, 14);
    EXPECT_EQ(LayoutPanes(239)[2].y, 252);
    EXPECT_EQ(LayoutPanes(240)[4].x, 494);
    EXPECT_EQ(LayoutPanes(240)[4].y, 132);
    EXPECT_EQ(LayoutPanes(240)[5].y, 252);
}

TEST_F(Manager, SetLayoutShowsOnlyEntriesWithFilesInTheLayout) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m.OpenFile(Qd20("2004090" + std::to_string(i) + "(CH1).QDR", {BaseTime()})), i);
    // Layout 236 has six panes, but only the three entries holding files are shown; SetLayout
    // returns the pane count.
    EXPECT_EQ(m.SetLayout(236), 6);
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) EXPECT_EQ(m.Entry(i).shown, i < 3) << i;
    // Entry 1 sits at the top right, 214 wide, while entry 0 spans 428, two columns.
    EXPECT_EQ(m.Entry(1).paneX, 442);
    EXPECT_EQ(m.Entry(1).paneY, 12);
    EXPECT_EQ(m.Entry(1).paneWidth, 214);
    EXPECT_EQ(m.Entry(0).paneWidth, 428);

    EXPECT_EQ(m.SetLayout(241), 16);
    EXPECT_EQ(m.SetLayout(234), 1);
    EXPECT_TRUE(m.Entry(0).shown);
    EXPECT_FALSE(m.Entry(1).shown);
    // An unknown id changes nothing and comes back.
    EXPECT_EQ(m.SetLayout(242), 242);
    EXPECT_TRUE(m.Entry(0).shown);
    EXPECT_FALSE(m.Entry(1).shown);
    EXPECT_EQ(m.Entry(0).paneWidth, 640);
}

TEST_F(Manager, CommonRangeOverTheOpenFiles) {
    const int64_t t0 = BaseTime();
    // Each case names a set of files and the range start and end they must give.
    struct Case {
        const char* what;
        std::vector<std::vector<int64_t>> files;
        int64_t start, end;
    } cases[] = {
        {"one file", {EvenTimes(t0, 10, 5)}, t0, t0 + 45},
        {"one frame", {{t0 + 7}}, t0 + 7, t0 + 7 + 86400},
        {"under five seconds end to end", {{t0, t0 + 2}, {t0 + 3, t0 + 4}}, t0, t0 + 86400},
        {"five seconds", {{t0, t0 + 5}}, t0, t0 + 5},
        {"widened by later files", {{t0 + 100, t0 + 200}, {t0, t0 + 50}, {t0 + 150, t0 + 900}}, t0, t0 + 900},
    };
    // The range runs from the earliest first frame to the latest last frame. A span under five
    // seconds is stretched to a day from the start: {t0, t0+2} with {t0+3, t0+4} spans 4 and ends
    // at t0+86400, while exactly five seconds stays at t0+5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // CloseAll clears the range between cases, and the file names differ per case, so no file
        // is reused.
        m.CloseAll();
        for (size_t i = 0; i < c.files.size(); ++i)
            ASSERT_EQ(m.OpenFile(Qd20(std::string(c.what) + std::to_string(i) + "(CH1).QDR", c.files[i])), int(i));
        EXPECT_EQ(m.RangeStart(), c.start);
        EXPECT_EQ(m.RangeEnd(), c.end);
        EXPECT_EQ(m.RangeSpan(), static_cast<uint32_t>(c.end - c.start));
    }
}

TEST_F(Manager, FindFrameByTime) {
    const int64_t t0 = BaseTime();
    // Frames two seconds apart; sizes on either side of the bisection's step counts.
    for (int n : {1, 2, 4, 5, 9, 100, 1000}) {
        SCOPED_TRACE(n);
        m.CloseAll();
        ASSERT_EQ(m.OpenFile(Qd20("n" + std::to_string(n) + "(CH1).QDR", EvenTimes(t0, n, 2))), 0);
        // The answer is the last frame at or before the time: -1 before the first frame, and the
        // last frame for any later time.
        EXPECT_EQ(m.FindFrameByTime(0, t0 - 1), -1) << "before the first frame";
        EXPECT_EQ(m.FindFrameByTime(0, t0), 0) << "on the first frame";
        EXPECT_EQ(m.FindFrameByTime(0, t0 + 2 * (n - 1)), n - 1) << "on the last frame";
        EXPECT_EQ(m.FindFrameByTime(0, t0 + 2 * (n - 1) + 500), n - 1) << "after the last frame";
        for (int k : {0, n / 3, n / 2, n - 1}) {
            EXPECT_EQ(m.FindFrameByTime(0, t0 + 2 * k), k) << "on frame " << k;
            EXPECT_EQ(m.FindFrameByTime(0, t0 + 2 * k + 1), k) << "between frame " << k << " and the next";
        }
    }
    // Entry 1 has no file, and -1 and 16 lie outside the sixteen entries; all three give -1.
    EXPECT_EQ(m.FindFrameByTime(1, t0), -1) << "an entry without a file";
    EXPECT_EQ(m.FindFrameByTime(-1, t0), -1);
    EXPECT_EQ(m.FindFrameByTime(16, t0), -1);
}

TEST_F(Manager, FindFrameByTimeWithoutFramesAndPastAnUnreadableRecord) {
    const int64_t t0 = BaseTime();
    // A file without frames still opens, with a frame count of zero.
    ASSERT_EQ(m.OpenFile(Write("20040906(CH1).QDR", Qd20Bytes({}))), 0);
    EXPECT_EQ(m.Entry(0).frameCount, 0u);
    EXPECT_EQ(m.FindFrameByTime(0, t0), -1);

    // Record 4 of 9 (the bisection's first middle) claims more data than any picture holds.
    DayFileBytes f = Qd20Bytes(EvenTimes(t0, 9, 2));
    // Record 4 starts 9 + 4·492 = 1977 bytes in; 492 is the record stride the damaged-file test
    // uses too.
    const size_t fourth = 9 + 4 * (192 + 300);
    // One byte more than a 320x240 picture at three bytes a pixel (230400).
    const std::string huge = LeBytes(230401, 4);
    f.data.replace(fourth + offsetof(Qd20FrameHeader, jpegBytes), 4, huge);
    ASSERT_EQ(m.OpenFile(Write("20040907(CH2).QDR", f)), 1);
    EXPECT_EQ(m.FindFrameByTime(1, t0 - 1), -1);
    // t0+3 lies between frames 1 and 2, so the answer is frame 1.
    EXPECT_EQ(m.FindFrameByTime(1, t0 + 3), 1);
    // The scan skips the unreadable frame and stops at the first later one: frame 4 stays the
    // answer for its own time, and the pane keeps its last picture there.
    EXPECT_EQ(m.FindFrameByTime(1, t0 + 8), 4);
    EXPECT_EQ(m.FindFrameByTime(1, t0 + 9), 4);
    // Frame 5 is at t0+10, so t0+11 finds it; any time past t0+16 gives the last frame, 8.
    EXPECT_EQ(m.FindFrameByTime(1, t0 + 11), 5);
    EXPECT_EQ(m.FindFrameByTime(1, t0 + 100), 8);
}

// The open counts the frames as it found them; frames the recorder appends afterwards are
// found by time all the same.
TEST_F(Manager, FramesAppendedAfterTheOpenAreFoundByTime) {
    const int64_t t0 = BaseTime();
    // Three frames two seconds apart; t0+20 is past them all, so the last one, frame 2, is found.
    const std::string path = Qd20("20040906(CH3).QDR", EvenTimes(t0, 3, 2));
    ASSERT_EQ(m.OpenFile(path), 0);
    EXPECT_EQ(m.Entry(0).frameCount, 3u);
    EXPECT_EQ(m.FindFrameByTime(0, t0 + 20), 2);

    BatchBuilder more;
    // Three more records, stamped t0+6, t0+8 and t0+10, are appended to the same file while it
    // stays open in the manager.
    for (int k = 3; k < 6; ++k) more.AddFilled(0, 2000, 0x5a, plat::LocalSystemTime(t0 + 2 * k));
    ASSERT_EQ(1, CRecordFile::AppendQd20Records(path, more.data(), more.records(), more.bytes()));
    // t0+7 lies between the appended t0+6 and t0+8, so the answer is frame 3.
    EXPECT_EQ(m.FindFrameByTime(0, t0 + 7), 3);
    EXPECT_EQ(m.FindFrameByTime(0, t0 + 20), 5);
    EXPECT_EQ(m.Entry(0).frameCount, 3u) << "the count shown stays the open's";
}

TEST_F(Manager, OpeningReadsTheFirstPictureAndPicksTheReaderByMagic) {
    // The recorder's own file.
    const std::string qd20 = dir_.file("20040906(CH5).QDR");
    // Twenty frames from the recorder's writer. Both files end in .QDR, so only their content
    // tells the readers apart.
    ASSERT_TRUE(MakeRecording(qd20, 20, 8));
    // An old-format file with real pictures.
    const std::vector<uint8_t> first = TestRgb(320, 240, 1);
    const std::string qd10 =
        Write("20040905(CH6).QDR", Qd10Bytes({{320, 240, BaseTime(), JpegOf(first, 320, 240)},
                                             {320, 240, BaseTime() + 1, JpegOf(TestRgb(320, 240, 2), 320, 240)}}));
    ASSERT_EQ(m.OpenFile(qd20), 0);
    ASSERT_EQ(m.OpenFile(qd10), 1);
    EXPECT_EQ(m.CountOpen(), 2);
    EXPECT_TRUE(m.AnyOpen());

    const PlaybackEntry& a = m.Entry(0);
    EXPECT_EQ(a.kind, kQd20ReaderKind);
    EXPECT_EQ(a.label, "CH5");
    EXPECT_EQ(a.channel, 5);
    EXPECT_EQ(a.frameCount, 20u);
    EXPECT_EQ(a.pictureWidth, 320);
    EXPECT_EQ(a.pictureHeight, 240);
    // A separate reader decodes frame 0 to compare with what the open put in entry 0's buffer.
    CQd20Reader reader;
    ASSERT_TRUE(reader.Open(qd20));
    std::vector<uint8_t> expected(kPanePictureBytes);
    FrameInfo info{};
    ASSERT_TRUE(reader.ReadFrame(0, &info, expected.data()));
    EXPECT_EQ(0, std::memcmp(a.Picture(), expected.data(), expected.size()));

    const PlaybackEntry& b = m.Entry(1);
    EXPECT_EQ(b.kind, kQd10ReaderKind);
    EXPECT_EQ(b.channel, 6);
    EXPECT_EQ(b.pictureWidth, 320);
    // Lossy, but close to the picture coded.
    long off = 0;
    for (size_t i = 0; i < first.size(); ++i) off += std::abs(int(b.Picture()[i]) - int(first[i]));
    // The mean absolute difference per byte stays under 6.
    EXPECT_LT(off / static_cast<long>(first.size()), 6);

    m.CloseAll();
    EXPECT_EQ(m.CountOpen(), 0);
    EXPECT_EQ(m.Entry(0).label, "CH5") << "labels stay for the snapshot names";
}

TEST_F(Manager, SixteenFilesAtMost) {
    for (int i = 0; i < 16; ++i) ASSERT_EQ(m.OpenFile(Qd20("f" + std::to_string(i) + "(CH1).QDR", {BaseTime()})), i);
    // A seventeenth file finds no free entry and gets -1.
    EXPECT_EQ(m.OpenFile(Qd20("g(CH1).QDR", {BaseTime()})), -1);
    EXPECT_TRUE(errors_.empty()) << "a full set is refused without a message";
}

// Untrusted files: none may overrun a buffer, and a file that cannot be opened changes
// nothing but the message.
TEST_F(Manager, DamagedFilesOpenSafely) {
    const int64_t t0 = BaseTime();
    const std::string good = Qd20("20040901(CH1).QDR", {t0 + 100, t0 + 200});
    ASSERT_EQ(m.OpenFile(good), 0);

    struct Case {
        const char* what;
        DayFileBytes bytes;
        bool opens;
        uint32_t frames;
        bool widens;
    };
    // Six frames one second apart, starting at t0+10.
    DayFileBytes cut = Qd20Bytes(EvenTimes(t0 + 10, 6, 1));
    cut.data.resize(cut.data.size() - 400);  // the last record is cut off, its index entry stays
    // Its times, from t0−5000 on, would widen the range if any of its frames were read.
    DayFileBytes noFrame = Qd20Bytes(EvenTimes(t0 - 5000, 3, 1));
    for (int r = 0; r < 3; ++r) noFrame.data[9 + r * 492 + offsetof(Qd20FrameHeader, time) + 2] = 13;  // month 13
    // Pictures for the old-format cases, one at 640x480 and one at 640x120.
    const std::vector<uint8_t> big = TestRgb(640, 480, 3);
    const std::vector<uint8_t> wide = TestRgb(640, 120, 4);
    // Each case gives whether the file opens, the frame count expected, and whether the range
    // start moves from t0+100 to t0+10.
    Case cases[] = {
        {"a count far past the index", Qd20Bytes(EvenTimes(t0 + 10, 3, 1), 0xFFFFFFFF), true, 3, true},
        {"a count past the index", Qd20Bytes(EvenTimes(t0 + 10, 3, 1), 50), true, 3, true},
        {"a cut file", cut, true, 6, true},
        {"no readable frame", noFrame, true, 3, false},
        {"old format 640x480", Qd10Bytes({{640, 480, t0 + 10, JpegOf(big, 640, 480)}}), true, 1, false},
        {"old format 640x120", Qd10Bytes({{640, 120, t0 + 10, JpegOf(wide, 640, 120)}}), true, 1, true},
        {"old format, a stream of another size", Qd10Bytes({{320, 240, t0 + 10, JpegOf(wide, 640, 120)}}), true, 1, true},
        {"a foreign file", {"MZ\x90\x00 not a recording", ""}, false, 0, false},
        {"an empty file", {"", ""}, false, 0, false},
        {"a head without a count", {std::string("QD20\0", 5), ""}, true, 0, false},
    };
    int n = 0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the good file alone in entry 0, so the damaged file always lands
        // in entry 1.
        m.CloseAll();
        errors_.clear();
        ASSERT_EQ(m.OpenFile(good), 0);
        const std::string path = Write("damaged" + std::to_string(n++) + "(CH9).QDR", c.bytes);
        // Filling entry 1's buffer with 0xA5 shows afterwards whether anything was written to it.
        std::memset(buffers_[1].data(), 0xA5, buffers_[1].size());
        const int entry = m.OpenFile(path);
        if (!c.opens) {
            EXPECT_EQ(entry, -1);
            ASSERT_EQ(errors_.size(), 1u);
            EXPECT_EQ(errors_[0], path);
            // A refused file leaves the open count and the good file's range as they were.
            EXPECT_EQ(m.CountOpen(), 1);
            EXPECT_EQ(m.RangeStart(), t0 + 100);
            EXPECT_EQ(m.RangeEnd(), t0 + 200);
            continue;
        }
        ASSERT_EQ(entry, 1);
        EXPECT_TRUE(errors_.empty());
        EXPECT_EQ(m.Entry(1).frameCount, c.frames);
        EXPECT_EQ(m.RangeStart(), c.widens ? t0 + 10 : t0 + 100);
        EXPECT_EQ(m.RangeEnd(), t0 + 200);
        // Whatever the file holds, every frame of it reads within the buffer.
        for (int k = -1; k <= static_cast<int>(c.frames); ++k) {
            // k runs from -1 to one past the last frame, so both ends lie outside the file.
            m.Entry(1).currentFrame = k;
            m.ReadCurrentFrame(1, true);
        }
        m.FindFrameByTime(1, t0 + 12);
        if (std::string(c.what).find("old format") != std::string::npos) {
            // A picture that is not 320x240 never reaches the pane's buffer.
            EXPECT_EQ(m.Entry(1).pictureWidth, 0);
            EXPECT_EQ(buffers_[1][0], 0xA5);
            EXPECT_EQ(buffers_[1][kPanePictureBytes - 1], 0xA5);
        }
    }
}

// A file that cannot be played is refused with what stands in the way.
TEST_F(Manager, RefusalsSayWhy) {
    // A good file to link to, a folder, a missing path and a foreign file, each under a
    // recording's name.
    const std::string good = Qd20("20040901(CH1).QDR", {BaseTime() + 100, BaseTime() + 200});
    const std::string link = dir_.file("20040901(CH2).QDR");
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    const std::string folder = dir_.file("20040901(CH3).QDR");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string foreign = Write("20040901(CH4).QDR", {"MZ\x90\x00 not a recording", ""});
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {link, "is a symbolic link, which the viewer does not follow: open the file it links to"},
        {folder, "is not a regular file"},
        {dir_.file("20040901(CH5).QDR"), "No such file or directory"},
        {foreign, "is no recording this viewer can read (damaged, or a file of another kind)"},
    };
    // Each refusal reports once, with the path as given and the reason expected for it; for the
    // missing file the reason is the system's error text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        errors_.clear();
        reasons_.clear();
        EXPECT_EQ(m.OpenFile(c.path), -1);
        EXPECT_EQ(errors_, std::vector<std::string>{c.path});
        EXPECT_EQ(reasons_, std::vector<std::string>{c.why});
    }
    // No refused path stays open.
    EXPECT_EQ(m.CountOpen(), 0);
}

TEST_F(Manager, SwapFilesKeepsThePanes) {
    // Entry i holds 3+i frames one second apart, so entry 1 has four frames and entry 4 has seven.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(m.OpenFile(Qd20("2004090" + std::to_string(i) + "(CH" + std::to_string(i + 1) + ").QDR",
                                  EvenTimes(BaseTime(), 3 + i, 1))),
                  i);
    m.SetLayout(236);
    m.Entry(1).currentFrame = 2;
    m.Entry(1).zoomWidth = 160;
    uint8_t* buffer1 = m.Entry(1).frameBuffer;
    const uint8_t* picture1 = m.Entry(1).Picture();
    // Swapping moves each file with its label, channel, frame count, current frame and buffer,
    // while pane position and zoom stay with the entry.
    m.SwapFiles(1, 4);
    EXPECT_EQ(m.Entry(4).label, "CH2");
    EXPECT_EQ(m.Entry(4).channel, 2);
    EXPECT_EQ(m.Entry(4).currentFrame, 2);
    EXPECT_EQ(m.Entry(4).frameCount, 4u);
    EXPECT_EQ(m.Entry(4).frameBuffer, buffer1);
    EXPECT_EQ(m.Entry(4).Picture(), picture1);  // the picture goes with its file
    EXPECT_EQ(m.Entry(1).label, "CH5");
    EXPECT_EQ(m.Entry(1).frameCount, 7u);
    // The panes stay where they are.
    EXPECT_EQ(m.Entry(1).paneX, 442);
    EXPECT_EQ(m.Entry(4).paneX, 228);
    EXPECT_EQ(m.Entry(1).zoomWidth, 160);
    // Entry 1's pane starts at x 442, so (450, 20) lies in it; x 13 is left of the video area,
    // which starts at 14.
    EXPECT_EQ(m.EntryAt(450, 20), 1);
    EXPECT_EQ(m.EntryAt(13, 20), -1);
}

TEST(PaneOverlay, PositionAndTimeTexts) {
    // Each case is a current frame, a frame count and the text expected.
    struct Case {
        int current;
        uint32_t count;
        const char* text;
    } cases[] = {{99, 100, "99.00%"}, {0, 100, "0.000%"}, {50, 100, "50.00%"}, {1, 3, "33.33%"},
                 {0, 0, "0.000%"},    {5, 0, "0.000%"},   {0, 1, "0.000%"},    {2, 2, "100.0%"}};
    // The text is current/count as a percentage in four significant digits: 1 of 3 gives 33.33%, 2
    // of 2 gives 100.0%, and a count of zero gives 0.000%.
    for (const Case& c : cases) EXPECT_EQ(PositionText(c.current, c.count), c.text) << c.current << "/" << c.count;

    FrameInfo info{};
    info.time.wMonth = 9;
    info.time.wDay = 6;
    info.time.wHour = 7;
    info.time.wMinute = 5;
    info.time.wSecond = 3;
    // Month, day, hour, minute and second, each as two digits, zero-padded.
    EXPECT_EQ(FrameTimeText(info), "09/06 07:05:03");
}

}  // namespace
