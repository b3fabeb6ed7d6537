#pragma once
// One channel of the server: a capture camera (0-15), the title channel (16) or the playback
// channel (17). It owns the channel's current frame, its name and display settings, its
// recording and alarm schedules and motion detectors, its recorder and its four alert jobs.
// A started camera runs an alarm thread that evaluates every new frame: recording, then
// alarms, and on an alarm the sound, the "Alarm.log" line and copies of the enabled jobs
// for the job queue, at most once per alarm interval.
//
// Locks (take them in this order, never the other way):
//   settings lock  held by EvaluateAlarm, Load, Save, Start, Stop and every setter. Setup
//                  screens hold it (SettingsLock) around a commit and while they read or
//                  change the schedules and motion detectors, which have no lock of their
//                  own. It is recursive, so a holder may call the setters; a holder never
//                  calls Start, Stop or the destructor, which wait for the alarm thread.
//   frame lock     which buffer is the current frame: StoreFrame copies a frame into a buffer
//                  nobody reads and makes it current under the lock; CopyFrame, GetFrame and
//                  ShareFrame read the current one under it. A shared buffer never changes,
//                  so no reader sees half of one frame and half of the next: ChangeFrame
//                  writes into the current buffer only under the lock and only while
//                  ShareFrame has not given it out.
// Flags, colour, interval and the alarm ticks may be read from any thread without a lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/event.h"
#include "server/channels/camera_members.h"
#include "server/channels/camera_settings_blob.h"
#include "lib/persistence/persistent.h"

class CAlertJob;
class CAlertJobQueue;

class CCamera : public CPersistent {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr int kFrameBytes = kWidth * kHeight * 3;  // 230,400
    static constexpr int kAlarmActiveMs = 10000;
    static constexpr int kRecordingActiveMs = 10000;
    static constexpr int kTitleChannel = 16;
    static constexpr int kPlaybackChannel = 17;

    // The frame buffer while its lock is held: what GetFrame gives.
    class FrameView {
    public:
        const uint8_t* data() const { return data_; }

    private:
        friend class CCamera;
        FrameView(std::unique_lock<std::mutex> hold, const uint8_t* data) : hold_(std::move(hold)), data_(data) {}
        std::unique_lock<std::mutex> hold_;
        const uint8_t* data_;
    };

    // Channel `index` of the channel set: named "CH<index + 1>" for 0-15, "LOGO" for 16 and
    // "PLAYBACK" for 17; its first picture is a grey of its own.
    explicit CCamera(int index);
    // Stops the alarm thread and flushes the recorder first.
    ~CCamera() override;
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // CameraSettingsBlob. A refused blob returns 0 and changes nothing; a disabled one
    // changes the enabled flag only.
    int Load(const uint8_t* data, size_t size) override;
    int Save(uint8_t* data, size_t capacity) override;
    // A new frame is in the buffer: wakes the alarm thread when the frame is due for an
    // evaluation (see EvaluationDue). Returns 1.
    int Process(int tick) override;
    // Starts the alarm thread; 0 when it already runs.
    int Start() override;
    // Ends the alarm thread (waiting for it), then stops the recorder, which writes what it
    // gathered. 0 when no thread was waited for.
    int Stop() override;
    int Reset() override;

    // The job queue that alarms post to (cameras 0-15); null posts nothing.
    void SetJobQueue(CAlertJobQueue* queue);

    // Frame buffer: 320x240 bottom-up DIB, blue-green-red.
    void StoreFrame(const uint8_t* frame);
    // For a writer whose frames build on the one before (a remote site's frames arrive as
    // their changed blocks): `change` turns the current frame into the next one. It runs on
    // the current buffer itself, under the frame lock, while no reader shares that buffer;
    // that saves a copy of the whole picture per frame. Otherwise it runs on a copy, which
    // then becomes current, as StoreFrame's buffers do. Returns the new frame's number.
    uint64_t ChangeFrame(const std::function<void(uint8_t* frame)>& change);
    // Returns the number of the frame copied (see FrameNumber).
    uint64_t CopyFrame(uint8_t* out) const;
    // The current frame itself, without a copy, and its number: it never changes while it
    // is held (the next frame goes into another buffer). Any thread.
    using SharedFrame = std::shared_ptr<const uint8_t>;
    SharedFrame ShareFrame(uint64_t* number) const;
    // Counts the frames stored, so a reader that kept a copy knows when it is out of date
    // without taking the frame lock. Any thread.
    uint64_t FrameNumber() const { return frameNumber_.load(std::memory_order_acquire); }
    // The buffer under its lock until the view goes; hold it briefly (capture waits).
    FrameView GetFrame() const;

    // One frame's evaluation at `tick`; the alarm thread calls it for every frame it wakes for.
    void EvaluateAlarm(int tick);
    // Most frames change nothing when evaluated: the detectors look twice a second and the
    // recorder takes frames at its own rate. After each evaluation the camera notes when the
    // next one can act (the next detector check or recorder frame, and at least every
    // kMaxEvaluationGapMs so schedule changes and the recording state stay fresh); frames
    // before then do not wake the alarm thread. Load, Start and a change of the enabled flag
    // make the next frame due again, as does a clock that went back.
    static constexpr int kMaxEvaluationGapMs = 500;
    bool EvaluationDue(int now) const;
    // JPEG file of the current frame (see WriteAlarmSnapshot), or an empty text.
    std::string CaptureAlarmSnapshot() const;

    bool IsAlarmActive(int tick) const;
    bool IsRecordingActive(int tick) const;
    // Shows (TRUE) or clears (FALSE) the alarm state now.
    void SetAlarmActive(bool active);
    // The next alarm acts at once, without waiting for the interval.
    void ResetLastAlarmAction();

    std::recursive_mutex& SettingsLock() const { return settingsLock_; }

    std::string GetName() const;
    // False, changing nothing, for a name longer than 255 bytes.
    bool SetName(const std::string& name);
    int IsEnabled() const { return enabled_.load(); }
    int SetEnabled(int enabled);  // returns the old flag
    int IsShown() const { return shown_.load(); }
    int SetShown(int shown);      // returns the old flag
    int GetAlarmBorder() const { return alarmBorder_.load(); }
    void SetAlarmBorder(int border);
    int GetAlarmInterval() const { return alarmInterval_.load(); }
    // False, changing nothing, outside 1..60 minutes.
    bool SetAlarmInterval(int minutes);
    uint32_t GetColor() const { return color_.load(); }
    void SetColor(uint32_t color);
    int GetAlarmSound() const { return alarmSound_.load(); }
    void SetAlarmSound(int sound);
    std::string GetSoundFile() const;
    // False, changing nothing, for a path longer than 255 bytes.
    bool SetSoundFile(const std::string& path);

    // The members, for the setup screens and the remote settings (see the settings lock).
    CRecorder& GetRecorder() { return members_.recorder; }
    CPagerAlertJob& GetPagerJob() { return members_.pagerJob; }
    CVoiceDialAlarm& GetVoiceCallJob() { return members_.voiceCallJob; }
    CAlarmNotifyJob& GetAlarmNotifyJob() { return members_.alarmNotifyJob; }
    CMailAlertJob& GetMailJob() { return members_.mailJob; }
    CScheduleTable& GetAlarmSchedule() { return members_.alarmSchedule; }
    CMotionRuleSet& GetAlarmMotion() { return members_.alarmMotion; }
    CScheduleTable& GetRecordSchedule() { return members_.recordSchedule; }
    CMotionRuleSet& GetRecordMotion() { return members_.recordMotion; }

protected:
    // Hands an alarm's job copy to the queue; a test seam.
    virtual void PostJob(std::unique_ptr<CAlertJob> job);

private:
    void AlarmThread();
    void RaiseAlarm(int tick);
    void PostAlarmJobs();
    void NoteNextEvaluation(int tick, bool recordOn, bool alarmOn);
    void EvaluateNextFrame();
    // Points the detectors and the recorder at evaluated_ (settings lock held).
    void SetEvaluatedFrame();
    CameraBlobValues CurrentValues() const;
    int ArmedAlarmTick(int now) const;

    mutable std::recursive_mutex settingsLock_;
    mutable std::mutex textLock_;   // name and sound file; a leaf lock
    mutable std::mutex frameLock_;
    std::mutex threadLock_;         // Start and Stop against each other

    std::atomic<CAlertJobQueue*> jobQueue_{nullptr};
    std::atomic<int> lastAlarmAction_;
    std::atomic<int> enabled_{0};
    std::atomic<int> shown_{0};
    std::atomic<int> alarmBorder_{1};
    std::atomic<int> alarmInterval_{1};
    std::string name_;
    std::atomic<uint32_t> color_{0x33FF99};
    std::atomic<int> alarmSound_{0};
    std::string soundFile_;
    std::atomic<int> lastAlarm_;
    std::atomic<int> lastRecordingTick_{0};
    bool recordScheduleOn_ = false;  // under the settings lock
    // The last evaluation and the tick from which the next one can act; see EvaluationDue.
    std::atomic<int> evaluatedAt_{0};
    std::atomic<int> nextEvaluation_{0};
    std::atomic<bool> evaluateNext_{true};

    std::thread alarmThread_;
    plat::Event frameEvent_{true, false};
    plat::Event stopEvent_{true, false};

    // Frame buffers nobody holds, for the next frames: buffers used before take no page
    // faults. Shared with the frames given out, which may outlive the camera.
    struct FramePool;
    std::shared_ptr<FramePool> framePool_;
    // Makes `buffer` the current frame; returns its number.
    uint64_t MakeCurrent(std::unique_ptr<uint8_t[]> buffer);
    SharedFrame frame_;                     // under the frame lock
    // ShareFrame gave frame_ out: it may no longer change in place. Under the frame lock.
    mutable bool frameShared_ = false;
    std::atomic<uint64_t> frameNumber_{0};  // written under the frame lock
    SharedFrame evaluated_;  // the frame being evaluated; under the settings lock
    CameraMembers members_;
};
