// The channels' AVI recorder: the file names (hostile camera names stay inside the folder),
// the recording's states over a stub writer, the latch after a failed file, the writer
// thread's bound, and real files read back by ffprobe.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "temp_dir.h"
#include "tests/video/video_probe.h"
#include "webcontrol/record/avi_file_name.h"
#include "webcontrol/record/avi_recorder.h"

using kova_test::TempDir;
using okarin::AviFrameSource;
using okarin::CAviRecorder;

namespace {

constexpr plat::SYSTEMTIME kTime{2026, 12, 2, 15, 8, 5, 9, 0};

TEST(AviFileName, NamesFromTimeModeAndCameraStayInsideTheFolder) {
    const std::string videos = okarin::DefaultRecordFolder();
    const std::string longName(200, 'x');
    struct Case {
        const char* folder;
        int mode;
        std::string camera;
        std::string path;
    } cases[] = {
        {"/rec", 1, "Gate", "/rec/2026-12-15_08-05-09(Gate).avi"},
        {"/rec/", 1, "Gate", "/rec/2026-12-15_08-05-09(Gate).avi"},
        {"/rec", 2, "Yard 2", "/rec/2026-12-15_08-05-09(Yard 2).avi"},
        {"/rec", 3, "Gate", "/rec/2026-12-15_08-05-09(Playback).avi"},
        {"", 1, "Gate", videos + "/2026-12-15_08-05-09(Gate).avi"},
        // Names from a hostile server: one clean component, never a way out of the folder.
        {"/rec", 1, "../../etc/passwd", "/rec/2026-12-15_08-05-09(_.__._etc_passwd).avi"},
        {"/rec", 1, "..", "/rec/2026-12-15_08-05-09(_.).avi"},
        {"/rec", 1, "a\\b\x01\x1f" "c", "/rec/2026-12-15_08-05-09(a_b__c).avi"},
        {"/rec", 1, "", "/rec/2026-12-15_08-05-09(_).avi"},
        {"/rec", 1, longName, "/rec/2026-12-15_08-05-09(" + std::string(64, 'x') + ").avi"},
        // A cut never splits a character: 63 bytes of 'x' and a two-byte letter keep 63.
        {"/rec", 1, std::string(63, 'x') + "\xc3\xa9", "/rec/2026-12-15_08-05-09(" + std::string(63, 'x') + ").avi"},
    };
    for (const Case& c : cases) {
        const std::string name = okarin::AviFileName(kTime, c.mode, c.camera);
        EXPECT_EQ(okarin::AviFilePath(c.folder, name), c.path) << c.folder << " " << c.camera;
    }
    // A name that was not cleaned is refused rather than joined.
    EXPECT_EQ(okarin::AviFilePath("/rec", "../x.avi"), "");
    EXPECT_EQ(okarin::AviFilePath("/rec", "sub/x.avi"), "");
}

TEST(AviFileName, DefaultFolderIsTheUsersVideosFolder) {
    TempDir dir;
    const std::string home = std::getenv("HOME");
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(okarin::DefaultRecordFolder(), home + "/Videos") << "no folder settings";
    struct Case {
        const char* line;
        std::string folder;
    } cases[] = {
        {"XDG_VIDEOS_DIR=\"$HOME/Filme\"", home + "/Filme"},
        {"XDG_VIDEOS_DIR=\"/srv/cctv\"", "/srv/cctv"},
        // The home folder itself, or nothing usable, is no videos folder.
        {"XDG_VIDEOS_DIR=\"$HOME/\"", home + "/Videos"},
        {"XDG_VIDEOS_DIR=\"relative\"", home + "/Videos"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir.file("user-dirs.dirs")) << "# written by a desktop\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                                 << c.line << "\n";
        EXPECT_EQ(okarin::DefaultRecordFolder(), c.folder) << c.line;
    }
    unsetenv("XDG_CONFIG_HOME");
}

// What the stub writers did, in order.
struct WriterLog {
    std::mutex lock;
    std::vector<std::string> opened;
    std::vector<std::vector<uint8_t>> frames;
    int closes = 0;
    bool failOpen = false;
    int failWriteAt = -1;  // the frame index (over all files) whose write fails
    // While set, writes wait (a disk that fell behind).
    bool hold = false;
    std::condition_variable released;
};

class StubWriter : public okarin::AviFrameWriter {
public:
    explicit StubWriter(WriterLog& log) : log_(log) {}
    bool Open(const std::string& path) override {
        std::lock_guard<std::mutex> hold(log_.lock);
        log_.opened.push_back(path);
        return !log_.failOpen;
    }
    bool Write(const uint8_t* dib, size_t bytes) override {
        std::unique_lock<std::mutex> hold(log_.lock);
        log_.released.wait(hold, [&] { return !log_.hold; });
        if (static_cast<int>(log_.frames.size()) == log_.failWriteAt) {
            log_.failWriteAt = -1;
            return false;
        }
        log_.frames.emplace_back(dib, dib + bytes);
        return true;
    }
    bool Close() override {
        std::lock_guard<std::mutex> hold(log_.lock);
        ++log_.closes;
        return true;
    }
    std::string LastError() const override { return "disk full"; }

private:
    WriterLog& log_;
};

struct Report {
    std::string text;
    bool tellUser;
};

class AviRecorderTest : public ::testing::Test {
protected:
    std::unique_ptr<CAviRecorder> Make(bool stamp = true) {
        return std::make_unique<CAviRecorder>(
            4, [this] { return std::make_unique<StubWriter>(log_); },
            stamp ? CAviRecorder::Stamp([this](uint8_t* dib, const AviFrameSource& s) {
                ++stamps_;
                dib[0] = static_cast<uint8_t>(s.mode);
            })
                  : CAviRecorder::Stamp(),
            [this](const std::string& text, bool tellUser) { reports_.push_back({text, tellUser}); });
    }
    AviFrameSource Source(bool on, uint8_t level = 0x40) {
        picture_.assign(okarin::kAviFrameBytes, level);
        AviFrameSource s;
        s.recordOn = on;
        s.folder = dir_.path();
        s.mode = 1;
        s.cameraName = "Gate";
        s.time = kTime;
        s.frame = picture_.data();
        return s;
    }

    TempDir dir_;
    WriterLog log_;
    int stamps_ = 0;
    std::vector<Report> reports_;
    std::vector<uint8_t> picture_;
};

TEST_F(AviRecorderTest, RecordsWhileSwitchedOnAndStartsANewFileAfterEachStop) {
    std::unique_ptr<CAviRecorder> rec = Make();
    rec->WriteFrame(Source(false));
    EXPECT_EQ(rec->recording(), 0);

    for (int i = 0; i < 3; ++i) rec->WriteFrame(Source(true, static_cast<uint8_t>(0x10 + i)));
    EXPECT_EQ(rec->recording(), 1);
    EXPECT_EQ(rec->frameCounter(), 3);
    rec->WaitIdle();
    {
        std::lock_guard<std::mutex> hold(log_.lock);
        ASSERT_EQ(log_.opened, std::vector<std::string>{dir_.file("2026-12-15_08-05-09(Gate).avi")});
        ASSERT_EQ(log_.frames.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(log_.frames[i].size(), okarin::kAviFrameBytes);
            EXPECT_EQ(log_.frames[i][0], 1) << "stamped";
            EXPECT_EQ(log_.frames[i][1], 0x10 + i) << "the picture of that moment";
        }
        EXPECT_EQ(log_.closes, 0);
    }
    EXPECT_EQ(stamps_, 3);
    // Start while recording changes nothing.
    EXPECT_TRUE(rec->Start(Source(true)));

    // A switch that goes off ends the file.
    rec->WriteFrame(Source(false));
    EXPECT_EQ(rec->recording(), 0);
    rec->WaitIdle();
    EXPECT_EQ(log_.closes, 1);

    // On again, now on a playback channel: a new file.
    AviFrameSource playback = Source(true);
    playback.mode = 3;
    playback.time.wSecond = 10;
    rec->WriteFrame(playback);
    rec->Stop();
    rec->WaitIdle();
    ASSERT_EQ(log_.opened.size(), 2u);
    EXPECT_EQ(log_.opened[1], dir_.file("2026-12-15_08-05-10(Playback).avi"));
    EXPECT_EQ(log_.frames.back()[0], 3);
    EXPECT_EQ(log_.closes, 2);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(AviRecorderTest, AFailedFileIsLatchedUntilTheSettingsChange) {
    std::unique_ptr<CAviRecorder> rec = Make();
    log_.failOpen = true;
    rec->WriteFrame(Source(true));
    rec->WaitIdle();
    // Pictures keep coming ten times a second: one attempt, one report.
    for (int i = 0; i < 20; ++i) {
        rec->WriteFrame(Source(true));
        rec->WaitIdle();
    }
    EXPECT_EQ(log_.opened.size(), 1u);
    EXPECT_TRUE(rec->latched());
    EXPECT_EQ(rec->recording(), 0);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_FALSE(reports_[0].tellUser) << "a file that cannot be created is logged, not shown";
    EXPECT_NE(reports_[0].text.find("2026-12-15_08-05-09(Gate).avi"), std::string::npos) << reports_[0].text;

    // Confirmed settings stop the channel: the next picture tries again.
    log_.failOpen = false;
    rec->Stop();
    rec->WriteFrame(Source(true));
    rec->WaitIdle();
    EXPECT_EQ(log_.opened.size(), 2u);
    EXPECT_EQ(rec->recording(), 1);

    // A write that fails ends the file (its frames kept) and is shown once.
    log_.failWriteAt = 2;
    for (int i = 0; i < 15; ++i) {
        rec->WriteFrame(Source(true));
        rec->WaitIdle();
    }
    EXPECT_EQ(log_.frames.size(), 2u);
    EXPECT_EQ(log_.opened.size(), 2u);
    EXPECT_EQ(log_.closes, 1);
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_TRUE(reports_[1].tellUser);
    EXPECT_NE(reports_[1].text.find("disk full"), std::string::npos);

    // Another folder is a change of the settings too.
    AviFrameSource other = Source(true);
    const std::string otherFolder = dir_.file("other");
    other.folder = otherFolder;
    rec->WriteFrame(other);
    rec->WaitIdle();
    ASSERT_EQ(log_.opened.size(), 3u);
    EXPECT_EQ(log_.opened[2], otherFolder + "/2026-12-15_08-05-09(Gate).avi");
}

TEST_F(AviRecorderTest, RealFilesReadByFfprobe) {
    CAviRecorder rec(0, {}, {}, [this](const std::string& text, bool tellUser) { reports_.push_back({text, tellUser}); });
    for (int i = 0; i < 20; ++i) rec.WriteFrame(Source(true, static_cast<uint8_t>(i * 10)));
    rec.Stop();
    rec.WaitIdle();
    ASSERT_TRUE(reports_.empty()) << reports_[0].text;
    const video_test::ProbedStream s = video_test::Probe(dir_.file("2026-12-15_08-05-09(Gate).avi"));
    ASSERT_TRUE(s.read);
    EXPECT_EQ(s.codecType, "video");
    EXPECT_EQ(s.codecName, "mjpeg");
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 240);
    EXPECT_EQ(s.frameRate, "15/1");
    EXPECT_EQ(s.frames, 20);
}

TEST_F(AviRecorderTest, RealFileInAFolderThatCannotBeMadeIsLatched) {
    CAviRecorder rec(0, {}, {}, [this](const std::string& text, bool tellUser) { reports_.push_back({text, tellUser}); });
    AviFrameSource s = Source(true);
    // A plain file where the folder should be: nothing can be created inside it.
    std::ofstream(dir_.file("blocked")) << "x";
    s.folder = dir_.file("blocked");
    for (int i = 0; i < 10; ++i) {
        rec.WriteFrame(s);
        rec.WaitIdle();
    }
    EXPECT_TRUE(rec.latched());
    EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(AviRecorderTest, DefaultFolderIsMadeWhenMissing) {
    CAviRecorder rec(0, {}, {}, [this](const std::string& text, bool tellUser) { reports_.push_back({text, tellUser}); });
    TempDir home;
    const std::string oldHome = std::getenv("HOME");
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    AviFrameSource s = Source(true);
    s.folder.clear();
    rec.WriteFrame(s);
    rec.Stop();
    rec.WaitIdle();
    setenv("HOME", oldHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(reports_.empty());
    EXPECT_TRUE(video_test::Probe(home.file("Videos/2026-12-15_08-05-09(Gate).avi")).read);
}

// The UI thread hands frames over and never waits for the disk: a writer that is held back
// makes frames beyond the bound be left out, and every frame is either written or counted.
TEST_F(AviRecorderTest, ConcurrencyUiThreadNeverWaitsForTheDisk) {
    std::unique_ptr<CAviRecorder> rec = Make(false);
    {
        std::lock_guard<std::mutex> hold(log_.lock);
        log_.hold = true;
    }
    constexpr int kFrames = 100;
    for (int i = 0; i < kFrames; ++i) rec->WriteFrame(Source(true));
    EXPECT_GE(rec->droppedFrames(), kFrames - static_cast<int>(CAviRecorder::kMaxQueuedFrames) - 1);
    ASSERT_EQ(reports_.size(), 1u) << "one line for the frames left out";
    {
        std::lock_guard<std::mutex> hold(log_.lock);
        log_.hold = false;
    }
    log_.released.notify_all();
    rec->WaitIdle();
    EXPECT_EQ(static_cast<int>(log_.frames.size()) + rec->droppedFrames(), kFrames);
    EXPECT_EQ(rec->frameCounter(), static_cast<int>(log_.frames.size()));
    // Stops and starts while the thread writes; the recorder's end finishes the last file.
    for (int i = 0; i < 50; ++i) {
        rec->WriteFrame(Source(i % 7 != 0));
    }
    rec.reset();
    EXPECT_EQ(log_.closes, static_cast<int>(log_.opened.size()));
}

}  // namespace
