#pragma once
// A camera's recorder: turns live frames into records of the camera's day file, all the time
// or on motion, at a base frame rate that rises while motion goes on. Records gather in a
// 1 MB batch that is appended to the day file as a whole.
//
// Every batch starts with a key frame and holds the records of one local date only. A batch
// is handed to the recorder's writer thread once its oldest record is kHandOverAgeMs old (by
// the next frame, or by the writer's own timer when no frame comes), which leaves the write
// two seconds to land before that record is 10 seconds old: a crash loses at most the last
// 10 seconds of a camera's recording.
//
// All operations take the recorder's lock: the alarm thread's Process and the user-interface
// thread's Load, Save, Start, Stop, Reset and settings never overlap. The lock is never held
// across a disk operation: the writer thread does the purges, appends and syncs, so no
// caller waits for the disk. The flags that drawing reads are published apart from the lock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/systime.h"
#include "lib/codec/block_frame_codec.h"
#include "lib/persistence/persistent.h"
#include "server/recording/batch_writer.h"

struct RecorderSettings {
    static constexpr int kMinFrameRate = 1;
    static constexpr int kMaxFrameRate = 8;
    static constexpr int kMinKeepDays = 1;
    static constexpr int kMaxKeepDays = 365;
    static constexpr size_t kMaxFolders = 16;
    static constexpr size_t kMaxFolderBytes = 255;

    int enabled = 0;
    int continuous = 0;   // 1: "Full Time Rec"; 0: on motion
    int storageMode = 0;  // a choice of the recording page; not used here
    int frameRate = 2;    // base frames per second, 1..8
    int keepDays = 3;     // 1..365
    int reserveMb = 10;   // free space to leave on a folder's volume, >= 0
    std::vector<std::string> folders;

    // True when every value lies in its range.
    bool Valid() const;
};

class CRecorder : public CPersistent {
public:
    static constexpr int kBatchBytes = 1048576;
    static constexpr int kQuality = 75;
    static constexpr int kKeyInterval = 15;
    static constexpr int kMaxBoost = 5;
    static constexpr int kPostMotionFrames = 4;
    static constexpr int kMaxBatchAgeMs = 10000;
    static constexpr int kHandOverAgeMs = 8000;
    // A gap between two frames longer than this is a pause (camera stalled, schedule off):
    // the frames held before it no longer lead into what comes after.
    static constexpr int kPauseMs = 2000;

    CRecorder();
    ~CRecorder() override;
    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;

    // Appends the folders read to the folder list; a blob out of range changes nothing.
    int Load(const uint8_t* data, size_t size) override;
    int Save(uint8_t* data, size_t capacity) override;
    // One frame step at `tick` (ms); returns 1.
    int Process(int tick) override;
    // True when Process at `tick` would read the frame (recording is on, has a folder and
    // the frame interval has passed).
    bool TakesFrameAt(int tick) const;
    // The tick from which Process reads a frame again, into `tick`; false when it reads
    // none at all (recording off or no folder).
    bool NextFrameTick(int* tick) const;
    int Start() override;
    // Hands the pending batch to the writer, then forgets the folders (Load fills them
    // again). Does not wait for the disk.
    int Stop() override;
    int Reset() override;

    // The camera's current frame: 320x240 bottom-up DIB, 230,400 bytes.
    void SetFrameSource(const uint8_t* frame);
    // The camera's current name, asked for whenever a batch is appended.
    void SetCameraName(std::function<std::string()> name);

    void SetPostMotionFrames(int frames);
    void BoostFrameRate();
    // The camera's recording schedule turned off: the recorder is not called until it turns
    // on again, so what it gathered goes to disk now.
    void OnScheduleOff();
    // Hands the pending batch to the writer, which appends it to the day file.
    void Flush();
    // Waits until every batch handed over so far is in its day file (or was dropped). For
    // tests and shutdown; never called on a capture, alarm or UI path.
    void WaitForWrites();

    // Published for drawing, which must never wait for the recorder's lock.
    bool IsEnabled() const { return enabledFlag_.load(std::memory_order_relaxed); }
    bool IsContinuous() const { return continuousFlag_.load(std::memory_order_relaxed); }

    RecorderSettings GetSettings() const;
    // False, changing nothing, for values out of range.
    bool SetSettings(const RecorderSettings& settings);
    int GetBoost() const;

private:
    struct HeldFrame {
        std::unique_ptr<uint8_t[]> pixels;
        plat::SYSTEMTIME time{};
        int tick = 0;
    };

    void FlushLocked();
    void FlushIfDue();
    void PublishFlagsLocked();
    void WriteFrame(const uint8_t* frame, const plat::SYSTEMTIME& time, int tick);
    bool EncodeFrame(FrameCodecHeader& header, int& bytes);
    void WriteHeldFrames();
    void HoldFrame(int tick);
    bool NoFolderLocked();
    bool FrameDueLocked(int tick) const;

    mutable std::mutex lock_;
    RecorderSettings settings_;
    const uint8_t* frame_ = nullptr;
    std::function<std::string()> cameraName_;
    int boost_ = 0;
    int boostCounter_ = 0;
    CBlockFrameCodec codec_;

    HeldFrame held_[2];
    int heldCount_ = 0;  // held frames, oldest first starting at heldFirst_
    int heldFirst_ = 0;
    int nextHeld_ = 0;   // buffer to fill next

    std::unique_ptr<uint8_t[]> batch_;  // never null
    int batchBytes_ = 0;
    int batchRecords_ = 0;
    int batchFirstTick_ = 0;         // Process tick of the oldest record
    std::chrono::steady_clock::time_point batchFirstSeen_{};  // when it was coded
    int64_t batchDay_ = 0;           // local date of the batch's records (day number)
    int64_t batchTime_ = 0;          // time of the oldest record, names the day file
    std::unique_ptr<uint8_t[]> coded_;
    std::unique_ptr<uint8_t[]> picture_;

    int lastTick_;
    int lastCallTick_ = 0;   // tick of the previous Process call
    bool hasLastCall_ = false;
    int postMotionFrames_ = 0;
    bool noFolderLogged_ = false;
    std::atomic<bool> enabledFlag_{false};
    std::atomic<bool> continuousFlag_{false};

    // Last member: its thread stops (writing what is queued) before the rest goes.
    std::unique_ptr<CBatchWriter> writer_;
};
