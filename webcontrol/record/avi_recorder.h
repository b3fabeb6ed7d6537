#pragma once
// A channel's local AVI recording. While the session's recording switch and the channel's
// record flag are both on, every picture the channel receives becomes one frame (15 frames a
// second in the file, whatever the time between pictures), stamped with the camera name, the
// frame time and the mode. A thread of the recorder's own writes the file, so the UI thread
// never waits on the disk. A file that cannot be created or written ends the recording and
// latches: nothing is tried again, and nothing more is reported, until the settings change
// (Stop, or another folder).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/systime.h"
#include "webcontrol/record/avi_frame_writer.h"

namespace okarin {

// What the channel knows when a picture arrives.
struct AviFrameSource {
    bool recordOn = false;           // the session's switch and the channel's flag
    std::string folder;              // the session's recording folder; empty: the default
    int mode = 1;                    // 1 live, 2 another server's camera, 3 playback
    std::string cameraName;
    plat::SYSTEMTIME time{};
    const uint8_t* frame = nullptr;  // 320x240 bottom-up DIB
};

class CAviRecorder {
public:
    using WriterMaker = std::function<std::unique_ptr<AviFrameWriter>()>;
    // Draws the camera name, time and mode on a frame about to be written (UI thread).
    using Stamp = std::function<void(uint8_t* dib, const AviFrameSource& source)>;
    // A failure: the text for the log, and whether the user should be shown it.
    using Report = std::function<void(const std::string& text, bool tellUser)>;

    // Frames waiting for the disk; more are left out rather than held in memory.
    static constexpr size_t kMaxQueuedFrames = 30;

    // `writers` empty: the platform's video writer.
    explicit CAviRecorder(int channel, WriterMaker writers = {}, Stamp stamp = {}, Report report = {});
    virtual ~CAviRecorder();
    CAviRecorder(const CAviRecorder&) = delete;
    CAviRecorder& operator=(const CAviRecorder&) = delete;

    // Begins a file for `source` unless one is being recorded. False when no file can be
    // named inside the folder.
    bool Start(const AviFrameSource& source);
    void WriteFrame(const AviFrameSource& source);
    // Ends the file and clears the latch.
    void Stop();

    int recording() const { return recording_; }
    bool latched() const { return latched_; }
    int channel() const { return channel_; }
    const std::string& path() const { return path_; }
    // Frames handed to the writer thread for the current file.
    int frameCounter() const { return frameCounter_; }
    // Frames of the current file left out because the disk fell behind.
    int droppedFrames() const;
    // Waits until the writer thread has dealt with everything handed to it.
    void WaitIdle();

private:
    struct Job {
        enum Kind { kOpen, kFrame, kClose } kind;
        uint64_t file = 0;
        std::string path;
        bool makeFolder = false;
        std::vector<uint8_t> pixels;
    };

    void Post(Job job);
    void Run();
    void Do(Job& job);
    // True (with the failure's text) when the writer thread gave up on the current file.
    bool WriterFailed(std::string* text, bool* whileWriting);

    const int channel_;
    WriterMaker writers_;
    Stamp stamp_;
    Report report_;

    // UI thread only.
    int recording_ = 0;
    int frameCounter_ = 0;
    bool latched_ = false;
    std::string latchedFolder_;
    std::string path_;
    uint64_t file_ = 0;
    bool dropReported_ = false;

    // Shared with the writer thread.
    mutable std::mutex lock_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    size_t queuedFrames_ = 0;
    bool busy_ = false;
    bool quit_ = false;
    uint64_t failedFile_ = 0;
    bool failedWriting_ = false;
    std::string failure_;
    int dropped_ = 0;
    std::thread worker_;

    // Writer thread only.
    std::unique_ptr<AviFrameWriter> writer_;
    uint64_t writerFile_ = 0;
};

}  // namespace okarin
