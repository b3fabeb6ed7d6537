// A camera's evaluation of its frames: alarm state, the alarm interval, the jobs an alarm
// posts and their order, the alarm log line, the snapshot file, recording state.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "platform/base/folders.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_format.h"
#include "temp_dir.h"

namespace {

using camera_test::MotionFrame;
using camera_test::RecordingCamera;

// The jobs that one acting alarm posts, in the order the camera posts them. Tests compare Posted()
// against this list or against repeats of it.
const std::vector<std::string> kAllJobs{"pager", "voice", "notice", "mail"};

// Reads Alarm.log from the data folder and splits it at each CRLF. Text after the last CRLF is
// dropped, so only complete lines are counted, and a missing or empty log gives no lines.
std::vector<std::string> AlarmLogLines() {
    const std::string text = kova_test::ReadWholeFile(plat::JoinPath(plat::DataFolder(), "Alarm.log"));
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Each test starts with camera 0 and every job armed. The camera posts into a queue that is never
// run, and a motion frame is stored, so a single EvaluateAt makes an alarm.
class CameraAlarmTest : public camera_test::CameraTestBase {
protected:
    void SetUp() override {
        CameraTestBase::SetUp();
        cam_ = std::make_unique<RecordingCamera>(0);
        cam_->SetJobQueue(&queue_);  // never started: the camera's posts are recorded
        camera_test::ArmAllJobs(*cam_);
        cam_->StoreFrame(MotionFrame().data());
    }
    void TearDown() override {
        // Only a mail job's Run removes its snapshot. Mail still held by the camera would
        // otherwise leave its jpeg in the temporary folder after the test.
        for (auto& mail : cam_->TakeMail()) std::remove(mail->AttachmentPath().c_str());
        cam_.reset();
        CameraTestBase::TearDown();
    }
    // One evaluation at start + `ms`.
    void EvaluateAt(uint32_t ms) {
        // The fixture clock and the time given to EvaluateAlarm are set to the same value, so any
        // time the camera reads for itself agrees with the evaluation time.
        SetTick(kStartTick + ms);
        cam_->EvaluateAlarm(static_cast<int>(kStartTick + ms));
    }

    CAlertJobQueue queue_;
    std::unique_ptr<RecordingCamera> cam_;
};

// A new camera's alarm interval is 1, and these steps show it lasts 60 s. An alarm at 31 s falls
// inside it, measured from the alarm at 1 s, while the one at 61 s is 60 s after the first and
// acts again.
TEST_F(CameraAlarmTest, AlarmsWithinOneIntervalPostTheJobsOnceInOrder) {
    EvaluateAt(1000);
    EXPECT_EQ(cam_->Posted(), kAllJobs);
    EXPECT_EQ(AlarmLogLines().size(), 1u);

    EvaluateAt(31000);  // 30 s later: alarm state only
    EXPECT_TRUE(cam_->IsAlarmActive(static_cast<int>(kStartTick + 31000)));
    // Still only the first four jobs: 30 s is inside the interval, so this evaluation only renews
    // the alarm state.
    EXPECT_EQ(cam_->Posted(), kAllJobs);
    EXPECT_EQ(AlarmLogLines().size(), 1u);

    EvaluateAt(61000);  // one minute after the first
    // After two acting alarms, the expected list is all four jobs followed by all four again.
    std::vector<std::string> twice = kAllJobs;
    twice.insert(twice.end(), kAllJobs.begin(), kAllJobs.end());
    EXPECT_EQ(cam_->Posted(), twice);
    // One log line per acting alarm. The alarm held back at 31 s wrote none.
    EXPECT_EQ(AlarmLogLines().size(), 2u);
}

TEST_F(CameraAlarmTest, OnlyEnabledJobsArePostedAndNothingWithoutAQueue) {
    cam_->GetVoiceCallJob().SetEnabled(false);
    cam_->GetMailJob().SetEnabled(false);
    EvaluateAt(1000);
    // Disabled jobs are skipped, and the remaining two keep their relative order.
    EXPECT_EQ(cam_->Posted(), (std::vector<std::string>{"pager", "notice"}));

    // Camera index 16 is the one named LOGO. It is given no job queue, so it posts nothing, but
    // its alarm state is still set.
    RecordingCamera logo(16);
    camera_test::ArmAllJobs(logo);
    logo.StoreFrame(MotionFrame().data());
    logo.EvaluateAlarm(static_cast<int>(kStartTick + 2000));
    EXPECT_TRUE(logo.Posted().empty());
    EXPECT_TRUE(logo.IsAlarmActive(static_cast<int>(kStartTick + 2000)));
}

TEST_F(CameraAlarmTest, AlarmLogLineCarriesTheNameWithControlCharactersReplaced) {
    // SetName accepts CR and LF in a name. The log line replaces each of them with '?', so a name
    // cannot start a new line in Alarm.log.
    ASSERT_TRUE(cam_->SetName("Gate\r\n12-31-2099 Forged"));
    EvaluateAt(1000);
    const std::vector<std::string> lines = AlarmLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "05-06-2024 12:00:01 - Alarm...Name:Gate??12-31-2099 Forged");
}

TEST_F(CameraAlarmTest, AlarmStateLastsTenSeconds) {
    const int t = static_cast<int>(kStartTick + 1000);
    EXPECT_FALSE(cam_->IsAlarmActive(t));
    EvaluateAt(1000);
    const struct {
        int delta;
        bool active;
    } cases[] = {{0, true}, {9999, true}, {10000, false}, {-9999, true}, {-10000, false}};
    for (const auto& c : cases) EXPECT_EQ(cam_->IsAlarmActive(t + c.delta), c.active) << c.delta;

    // SetAlarmActive(false) clears the state at once. SetAlarmActive(true) starts a fresh 10 s
    // window from the current tick, here 50 s after the start.
    cam_->SetAlarmActive(false);
    EXPECT_FALSE(cam_->IsAlarmActive(t));
    SetTick(kStartTick + 50000);
    cam_->SetAlarmActive(true);
    EXPECT_TRUE(cam_->IsAlarmActive(static_cast<int>(kStartTick + 50000 + 9999)));
    EXPECT_FALSE(cam_->IsAlarmActive(static_cast<int>(kStartTick + 50000 + 10000)));
}

TEST_F(CameraAlarmTest, NoAlarmOutsideTheAlarmSchedule) {
    cam_->GetAlarmSchedule().SetHour(1, 12, 0);  // Monday 12:00-13:00
    // The evaluation falls in the hour that was just set to 0, so there is no alarm state and no
    // posted job.
    EvaluateAt(1000);
    EXPECT_FALSE(cam_->IsAlarmActive(static_cast<int>(kStartTick + 1000)));
    EXPECT_TRUE(cam_->Posted().empty());
}

TEST_F(CameraAlarmTest, OnlyAScheduleValueOfExactlyOneTurnsAlarmsOn) {
    const struct {
        int value;
        bool alarms;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}, {255, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case gets a fresh camera, so an alarm from the case before cannot hold this one
        // back through the interval.
        cam_ = std::make_unique<RecordingCamera>(0);
        cam_->SetJobQueue(&queue_);
        camera_test::ArmAllJobs(*cam_);
        cam_->StoreFrame(MotionFrame().data());
        // h / 24 gives the day and h % 24 the hour, so the loop sets every hour in the table to
        // the case's value.
        for (int h = 0; h < CScheduleTable::kHours; ++h) cam_->GetAlarmSchedule().SetHour(h / 24, h % 24, c.value);
        EvaluateAt(1000);
        EXPECT_EQ(cam_->IsAlarmActive(static_cast<int>(kStartTick + 1000)), c.alarms);
        EXPECT_EQ(cam_->Posted().empty(), !c.alarms);
    }
}

TEST_F(CameraAlarmTest, ALoadLetsTheNextAlarmActAtOnce) {
    EvaluateAt(1000);
    std::vector<uint8_t> blob = camera_test::SaveBlob(*cam_);
    // Loading a blob clears the time of the last acting alarm. The alarm at 2 s is therefore not
    // held back by the one at 1 s, and 4 + 4 = 8 jobs are posted.
    ASSERT_EQ(cam_->Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
    EvaluateAt(2000);
    EXPECT_EQ(cam_->Posted().size(), 8u);
    // ResetLastAlarmAction has the same effect, so the alarm at 3 s posts another four, for 12.
    cam_->ResetLastAlarmAction();
    EvaluateAt(3000);
    EXPECT_EQ(cam_->Posted().size(), 12u);
}

TEST_F(CameraAlarmTest, TheMailCarriesAPrivateJpegSnapshotThatItsRunRemoves) {
    EvaluateAt(1000);
    std::vector<std::unique_ptr<CMailAlertJob>> mail = cam_->TakeMail();
    ASSERT_EQ(mail.size(), 1u);
    const std::string path = mail[0]->AttachmentPath();
    EXPECT_EQ(mail[0]->CameraName(), "CH1");
    EXPECT_EQ(mail[0]->Time(), plat::TimeNow());
    const std::string folder = plat::ParentFolder(path);
    // The snapshot folder lives under TMPDIR and is named kova-alarm- followed by the effective
    // uid, one folder per user.
    EXPECT_EQ(folder, std::string(std::getenv("TMPDIR")) + "/kova-alarm-" + std::to_string(geteuid()));
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(name.substr(0, 5), "alarm");
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");

    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder of this user's own";
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The snapshot file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string jpeg = kova_test::ReadWholeFile(path);
    ASSERT_GT(jpeg.size(), 4u);
    // FF D8 and FF D9 are the JPEG start and end markers, and FF DB marks a quantization table.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_NE(jpeg.find("\xFF\xDB"), std::string::npos) << "a file on its own carries its tables";
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");

    plat::Event stop;
    // Running the job removes the attachment, so stat on the path fails afterwards.
    mail[0]->Run(stop);
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST_F(CameraAlarmTest, WithoutASnapshotTheOtherJobsGoOutAndTheIntervalRestarts) {
    const std::string tmp = std::getenv("TMPDIR");
    // Pointing TMPDIR at a folder that does not exist makes the snapshot fail. The mail job is
    // then left out, while the other three are posted in their usual order.
    setenv("TMPDIR", (tmp + "/missing/folder").c_str(), 1);
    EvaluateAt(1000);
    setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(cam_->Posted(), (std::vector<std::string>{"pager", "voice", "notice"}));
    // Three jobs and one log line at 31 s: the alarm without a snapshot still started the interval
    // at 1 s.
    EvaluateAt(31000);
    EXPECT_EQ(cam_->Posted().size(), 3u);
    EXPECT_EQ(AlarmLogLines().size(), 1u);
}

TEST_F(CameraAlarmTest, NoSnapshotGoesIntoASnapshotFolderOthersCanEnter) {
    const std::string folder = std::string(std::getenv("TMPDIR")) + "/kova-alarm-" + std::to_string(geteuid());
    mkdir(folder.c_str(), 0700);  // an earlier alarm may have made it
    // The folder is made writable by everyone. The camera then writes no snapshot into it and
    // leaves out the mail, while the other three jobs are posted.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    EvaluateAt(1000);
    EXPECT_EQ(cam_->Posted(), (std::vector<std::string>{"pager", "voice", "notice"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(CameraAlarmTest, AMissingSoundFilePlaysNothingAndTheAlarmGoesOn) {
    cam_->SetAlarmSound(1);
    // The setter accepts a path that does not exist. At alarm time nothing is played, and all four
    // jobs are still posted.
    ASSERT_TRUE(cam_->SetSoundFile("/no/such/sound.wav"));
    EvaluateAt(1000);
    EXPECT_EQ(cam_->Posted(), kAllJobs);
}

class CameraRecordingTest : public camera_test::CameraTestBase {
protected:
    // Continuous recording into the test folder at `frameRate`.
    RecorderSettings Continuous(int frameRate) const {
        // Recording settings: enabled, continuous, at `frameRate` frames a second, with no
        // reserve, into the test's own folder.
        RecorderSettings s;
        s.enabled = 1;
        s.continuous = 1;
        s.frameRate = frameRate;
        s.reserveMb = 0;
        s.folders = {dir_.path()};
        return s;
    }
    kova_test::TempDir dir_;
};

// A frame wakes the alarm thread only once the evaluation can act: the recorder's next frame,
// the detectors' next check, or half a second at the latest; and at once after a change of
// settings or a clock that went back.
TEST_F(CameraRecordingTest, FramesWakeTheAlarmThreadOnlyWhenTheEvaluationCanAct) {
    const int t = static_cast<int>(kStartTick + 1000);
    const struct {
        const char* what;
        int frameRate;  // 0: no recording folder
        bool recordMotion;
        int notDue;  // ms after the evaluation
        int due;
    } cases[] = {
        {"recorder at 8 frames a second", 8, true, 124, 125},
        {"recorder at 1 frame a second, detectors first", 1, true, 499, 500},
        {"detectors only", 0, true, 499, 500},
        {"nothing to do: half a second at the latest", 0, false, 499, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCamera cam(0);
        cam.SetEnabled(1);
        if (c.frameRate > 0) {
            ASSERT_TRUE(cam.GetRecorder().SetSettings(Continuous(c.frameRate)));
        }
        if (c.recordMotion) camera_test::WatchWholePicture(cam.GetRecordMotion());
        // Not the capture layer's test pattern, which fires the detectors on every frame.
        const std::vector<uint8_t> grey(CCamera::kFrameBytes, 90);
        cam.StoreFrame(grey.data());
        // A camera that has never been evaluated is due at once.
        EXPECT_TRUE(cam.EvaluationDue(t)) << "never evaluated";
        SetTick(static_cast<uint32_t>(t));
        cam.EvaluateAlarm(t);
        EXPECT_FALSE(cam.EvaluationDue(t));
        EXPECT_FALSE(cam.EvaluationDue(t + c.notDue));
        EXPECT_TRUE(cam.EvaluationDue(t + c.due));
        EXPECT_TRUE(cam.EvaluationDue(t - 1)) << "the clock went back";
        cam.SetEnabled(1);
        // SetEnabled(1) on a camera that is already enabled still counts as a change of settings
        // and makes the camera due.
        EXPECT_TRUE(cam.EvaluationDue(t)) << "settings changed";
    }
}

// Evaluating only the frames due gives the recording that evaluating every frame gives.
TEST_F(CameraRecordingTest, SkippingFramesThatAreNotDueRecordsTheSameFrames) {
    // Feeds 90 frames 33 ms apart to a recorder taking 8 frames a second, and returns the times of
    // the frames the recorder took. With skip, frames that are not due are never evaluated.
    const auto recordedAt = [&](bool skip) {
        kova_test::TempDir dir;
        CCamera cam(0);
        cam.SetEnabled(1);
        RecorderSettings s = Continuous(8);
        s.folders = {dir.path()};
        EXPECT_TRUE(cam.GetRecorder().SetSettings(s));
        std::vector<int> evaluated;
        int t = static_cast<int>(kStartTick + 1000);
        for (int frame = 0; frame < 90; ++frame, t += 33) {  // 30 frames a second
            SetTick(static_cast<uint32_t>(t));
            if (skip && !cam.EvaluationDue(t)) continue;
            // Asked before EvaluateAlarm, the call that records the frame, so it reports whether
            // this frame is one the recorder takes.
            const bool takes = cam.GetRecorder().TakesFrameAt(t);
            cam.EvaluateAlarm(t);
            if (takes) evaluated.push_back(t);
        }
        cam.Stop();
        return evaluated;
    };
    const std::vector<int> every = recordedAt(false);
    EXPECT_GE(every.size(), 20u);  // every fourth frame: 132 ms apart
    // The run over due frames only must take frames at exactly the same times.
    EXPECT_EQ(recordedAt(true), every);
}

// Frames between two checks are not read, but a check reads the frame stored last, even one
// that came with an evaluation that skipped it.
TEST_F(CameraRecordingTest, EachCheckReadsTheLatestFrame) {
    CCamera cam(0);
    cam.SetEnabled(1);
    camera_test::WatchWholePicture(cam.GetAlarmMotion());
    const std::vector<uint8_t> grey(CCamera::kFrameBytes, 100);
    // A flat grey frame gives the whole-picture detector no motion, so the first check raises no
    // alarm.
    cam.StoreFrame(grey.data());
    const int t = static_cast<int>(kStartTick + 1000);
    SetTick(static_cast<uint32_t>(t));
    cam.EvaluateAlarm(t);
    EXPECT_FALSE(cam.IsAlarmActive(t));

    cam.StoreFrame(camera_test::MotionFrame().data());  // the test pattern alarms at a check
    SetTick(static_cast<uint32_t>(t + 100));
    cam.EvaluateAlarm(t + 100);
    EXPECT_FALSE(cam.IsAlarmActive(t + 100)) << "no check is due 100 ms after the last";

    SetTick(static_cast<uint32_t>(t + 600));
    // At 600 ms the next check is due, 500 ms after the first. It reads the motion frame stored at
    // 100 ms, which the skipped evaluation left in place.
    cam.EvaluateAlarm(t + 600);
    EXPECT_TRUE(cam.IsAlarmActive(t + 600));
}

TEST_F(CameraRecordingTest, ContinuousRecordingMarksTheCameraForTenSeconds) {
    CCamera cam(0);
    cam.SetEnabled(1);
    RecorderSettings s;
    s.continuous = 1;  // the recorder itself stays off: no files
    ASSERT_TRUE(cam.GetRecorder().SetSettings(s));
    const int t = static_cast<int>(kStartTick + 1000);
    EXPECT_FALSE(cam.IsRecordingActive(t));
    cam.EvaluateAlarm(t);
    const struct {
        int delta;
        bool active;
    } cases[] = {{0, true}, {9999, true}, {10000, false}, {-9999, true}, {-10000, false}};
    for (const auto& c : cases) EXPECT_EQ(cam.IsRecordingActive(t + c.delta), c.active) << c.delta;

    cam.GetRecordSchedule().SetHour(1, 12, 0);  // recording off now
    cam.EvaluateAlarm(t + 20000);
    // At 20 s the current hour is off. The mark from the first evaluation has run out, and no new
    // one is made.
    EXPECT_FALSE(cam.IsRecordingActive(t + 20000));
}

TEST_F(CameraRecordingTest, OnlyAScheduleValueOfExactlyOneTurnsRecordingOn) {
    // As with alarms, only a schedule value of exactly 1 turns recording on.
    for (int value : {1, 0, 2, -1}) {
        SCOPED_TRACE(value);
        CCamera cam(0);
        cam.SetEnabled(1);
        RecorderSettings s;
        s.continuous = 1;
        ASSERT_TRUE(cam.GetRecorder().SetSettings(s));
        for (int h = 0; h < CScheduleTable::kHours; ++h) cam.GetRecordSchedule().SetHour(h / 24, h % 24, value);
        const int t = static_cast<int>(kStartTick + 1000);
        cam.EvaluateAlarm(t);
        EXPECT_EQ(cam.IsRecordingActive(t), value == 1);
    }
}

TEST_F(CameraRecordingTest, RecordingMotionMarksTheCameraAndBoostsTheRecorder) {
    CCamera cam(0);
    cam.SetEnabled(1);
    RecorderSettings s;
    s.enabled = 1;
    s.continuous = 0;
    s.folders = {dir_.path()};
    ASSERT_TRUE(cam.GetRecorder().SetSettings(s));
    camera_test::WatchWholePicture(cam.GetRecordMotion());
    cam.StoreFrame(MotionFrame().data());
    const int t = static_cast<int>(kStartTick + 1000);
    SetTick(static_cast<uint32_t>(t));
    cam.EvaluateAlarm(t);
    EXPECT_TRUE(cam.IsRecordingActive(t));
    // With motion-triggered recording only, a motion frame marks the camera as recording and sets
    // the recorder's boost to 1.
    EXPECT_EQ(cam.GetRecorder().GetBoost(), 1);
}

TEST_F(CameraRecordingTest, TheRecorderWritesWhatItGatheredWhenTheScheduleTurnsOff) {
    CCamera cam(0);
    cam.SetEnabled(1);
    ASSERT_TRUE(cam.GetRecorder().SetSettings(Continuous(1)));
    const std::string dayFile = dayfile::DayFilePath(dir_.path(), "CH1", plat::TimeNow());
    const int t = static_cast<int>(kStartTick + 1000);
    SetTick(static_cast<uint32_t>(t));
    cam.EvaluateAlarm(t);
    EXPECT_TRUE(kova_test::ReadWholeFile(dayFile).empty()) << "the first record waits in the batch";

    // Turning the current hour off makes the next evaluation hand the waiting batch to the writer.
    // WaitForWrites waits for that write before the file is read.
    cam.GetRecordSchedule().SetHour(1, 12, 0);
    SetTick(static_cast<uint32_t>(t + 100));
    cam.EvaluateAlarm(t + 100);
    cam.GetRecorder().WaitForWrites();
    EXPECT_FALSE(kova_test::ReadWholeFile(dayFile).empty());
}

// The camera's flag decides, not what its recorder still holds: a disabled camera whose
// recorder keeps the folders of an earlier configuration writes nothing, and what it
// gathered before it was disabled still reaches the disk.
TEST_F(CameraRecordingTest, ADisabledCameraNeverRecords) {
    CCamera cam(0);
    const RecorderSettings s = Continuous(8);
    ASSERT_TRUE(cam.GetRecorder().SetSettings(s));
    const std::string dayFile = dayfile::DayFilePath(dir_.path(), "CH1", plat::TimeNow());
    int t = static_cast<int>(kStartTick + 1000);
    // 40 evaluations 125 ms apart, 5 s at 8 frames a second, all while the camera has never been
    // enabled.
    for (int i = 0; i < 40; ++i, t += 125) {
        SetTick(static_cast<uint32_t>(t));
        cam.EvaluateAlarm(t);
    }
    cam.Stop();
    cam.GetRecorder().WaitForWrites();
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << "never enabled";

    cam.SetEnabled(1);
    ASSERT_TRUE(cam.GetRecorder().SetSettings(s));  // Stop emptied the folders
    // Four evaluations while enabled, 125 ms apart at 8 frames a second. These four are the frame
    // count checked below.
    for (int i = 0; i < 4; ++i, t += 125) {
        SetTick(static_cast<uint32_t>(t));
        cam.EvaluateAlarm(t);
    }
    // After disabling, the next 40 evaluations add nothing, although the recorder still holds its
    // folders.
    cam.SetEnabled(0);
    for (int i = 0; i < 40; ++i, t += 125) {
        SetTick(static_cast<uint32_t>(t));
        cam.EvaluateAlarm(t);
    }
    cam.GetRecorder().WaitForWrites();
    const std::string file = kova_test::ReadWholeFile(dayFile);
    ASSERT_GE(file.size(), dayfile::kQd20HeadSize);
    uint32_t count = 0;
    // The frame count sits at a fixed offset in the day file's head. memcpy reads it whatever the
    // alignment of that offset.
    std::memcpy(&count, file.data() + dayfile::kQd20CountOffset, sizeof count);
    EXPECT_EQ(count, 4u) << "the frames of the enabled moments, and nothing after";
}

TEST_F(CameraAlarmTest, TheAlarmThreadEvaluatesPulsedFramesUntilStopped) {
    cam_->GetMailJob().SetEnabled(false);
    SetTick(kStartTick + 1000);
    ASSERT_EQ(cam_->Start(), 1);
    // Start returns 1 when it starts the thread and 0 when the thread is already running. Stop
    // behaves the same way below.
    EXPECT_EQ(cam_->Start(), 0);
    // A pulse reaches only a thread already waiting; pulse until one is taken.
    bool posted = false;
    // Process pulses the thread with a frame. A pulse is lost if no thread is waiting yet, so it
    // is repeated, and kHangGuardMs bounds the retries so the test fails instead of hanging.
    for (uint32_t waited = 0; !posted && waited < camera_test::kHangGuardMs; waited += 10) {
        cam_->Process(1000);
        posted = cam_->PostedEvent().Wait(10);
    }
    ASSERT_TRUE(posted);
    EXPECT_EQ(cam_->Stop(), 1);
    EXPECT_EQ(cam_->Stop(), 0);
    // Mail was disabled at the start, so only three jobs are posted.
    EXPECT_EQ(cam_->Posted(), (std::vector<std::string>{"pager", "voice", "notice"}));
}

}  // namespace
