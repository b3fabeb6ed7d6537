/*
 * Writes a channel's frames to AVI files on a thread of the recorder's own. The UI thread's Start,
 * WriteFrame and Stop post open, frame and close jobs, each tagged with a file number. Run takes
 * the jobs one at a time and Do applies them to the writer. Do leaves failures in failedFile_ and
 * failure_; the next WriteFrame reads them, ends the file and latches the folder.
 */
#include "webcontrol/record/avi_recorder.h"

#include <filesystem>
#include <system_error>

#include "platform/base/folders.h"
#include "webcontrol/record/avi_file_name.h"

namespace okarin {

CAviRecorder::CAviRecorder(int channel, WriterMaker writers, Stamp stamp, Report report)
    : channel_(channel),
      writers_(writers ? std::move(writers) : WriterMaker(MakeVideoFileWriter)),
      stamp_(std::move(stamp)),
      report_(std::move(report)) {}

CAviRecorder::~CAviRecorder() {
    // Stop queues the close before quit_ is set, and Run empties the queue before it ends, so the
    // close is still done.
    Stop();
    if (!worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    // The thread finishes the jobs it was given (the file's end among them) before it ends.
    worker_.join();
}

bool CAviRecorder::Start(const AviFrameSource& source) {
    if (recording_) return true;
    latched_ = false;
    path_ = AviFilePath(source.folder, AviFileName(source.time, source.mode, source.cameraName));
    if (path_.empty()) {
        latched_ = true;
        latchedFolder_ = source.folder;
        if (report_) report_("no AVI file can be named inside the folder \"" + source.folder + "\"", false);
        return false;
    }
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    // A new file number makes jobs and failures tagged with the previous number miss this file.
    ++file_;
    frameCounter_ = 0;
    dropReported_ = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        dropped_ = 0;
    }
    Job open{Job::kOpen, file_, path_, source.folder.empty(), {}};
    Post(std::move(open));
    recording_ = 1;
    return true;
}

void CAviRecorder::WriteFrame(const AviFrameSource& source) {
    if (!source.recordOn) {
        Stop();
        return;
    }
    std::string failure;
    bool whileWriting = false;
    // failedFile_ starts at 0 and file_ is at least 1 after a Start, so only a failure of this
    // file matches.
    if (recording_ && WriterFailed(&failure, &whileWriting)) {
        Post(Job{Job::kClose, file_, {}, false, {}});
        recording_ = 0;
        latched_ = true;
        latchedFolder_ = source.folder;
        // Only a failure while writing is shown to the user; a file that was never created is only
        // logged.
        if (report_)
            report_((whileWriting ? "AVI recording stopped, " : "AVI file not created, ") + path_ + ": " + failure,
                    whileWriting);
        return;
    }
    if (!recording_) {
        // With folder "A" latched, frames for "A" are ignored; the first frame for "B" tries a new
        // file.
        if (latched_ && source.folder == latchedFolder_) return;
        if (!Start(source)) return;
    }
    if (!source.frame) return;
    bool full = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Counts only frames posted and not yet taken by Run: with 30 waiting, the next one is
        // dropped.
        full = queuedFrames_ >= kMaxQueuedFrames;
        if (full) ++dropped_;
    }
    if (full) {
        // Start clears dropReported_, so this reports once per file.
        if (!dropReported_ && report_) report_("the disk falls behind the pictures of " + path_ + "; frames are left out", false);
        dropReported_ = true;
        return;
    }
    // The stamp draws on this copy, and the writer thread never reads the channel's buffer.
    std::vector<uint8_t> pixels(source.frame, source.frame + kAviFrameBytes);
    if (stamp_) stamp_(pixels.data(), source);
    Post(Job{Job::kFrame, file_, {}, false, std::move(pixels)});
    ++frameCounter_;
}

void CAviRecorder::Stop() {
    // Cleared even when nothing records, so the next WriteFrame with recording on tries again in
    // any folder.
    latched_ = false;
    if (!recording_) return;
    Post(Job{Job::kClose, file_, {}, false, {}});
    recording_ = 0;
}

int CAviRecorder::droppedFrames() const {
    std::lock_guard<std::mutex> hold(lock_);
    return dropped_;
}

void CAviRecorder::WaitIdle() {
    std::unique_lock<std::mutex> hold(lock_);
    // busy_ covers the job Run is still doing after it has emptied the queue.
    idle_.wait(hold, [this] { return jobs_.empty() && !busy_; });
}

void CAviRecorder::Post(Job job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (job.kind == Job::kFrame) ++queuedFrames_;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

bool CAviRecorder::WriterFailed(std::string* text, bool* whileWriting) {
    std::lock_guard<std::mutex> hold(lock_);
    if (failedFile_ != file_) return false;
    *text = failure_;
    *whileWriting = failedWriting_;
    return true;
}

void CAviRecorder::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return quit_ || !jobs_.empty(); });
        if (jobs_.empty()) break;  // quit, with nothing left to write
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        if (job.kind == Job::kFrame) --queuedFrames_;
        busy_ = true;
        // The disk work runs without the lock, so the UI thread's posts never wait on a write.
        hold.unlock();
        Do(job);
        hold.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

void CAviRecorder::Do(Job& job) {
    auto fail = [&](const std::string& text, bool writing) {
        std::lock_guard<std::mutex> hold(lock_);
        failedFile_ = job.file;
        failedWriting_ = writing;
        failure_ = text;
    };
    switch (job.kind) {
    case Job::kOpen: {
        if (writer_) writer_->Close();
        writer_.reset();
        if (job.makeFolder) {
            // The default folder may not exist yet on a fresh account.
            std::error_code ignored;
            // Errors are ignored here; a folder that is still missing makes Open fail, and that
            // failure is reported.
            std::filesystem::create_directories(plat::ParentFolder(job.path), ignored);
        }
        std::unique_ptr<AviFrameWriter> writer = writers_();
        // A maker that returns nothing fails like an open, and failedWriting_ stays false.
        if (!writer || !writer->Open(job.path)) {
            fail(writer ? writer->LastError() : std::string("no video writer"), false);
            return;
        }
        writer_ = std::move(writer);
        writerFile_ = job.file;
        return;
    }
    case Job::kFrame:
        // Frames of a file that failed have nowhere to go.
        if (!writer_ || writerFile_ != job.file) return;
        if (!writer_->Write(job.pixels.data(), job.pixels.size())) {
            fail(writer_->LastError(), true);
            // The frames written before stay playable.
            writer_->Close();
            writer_.reset();
        }
        return;
    case Job::kClose:
        // A close tagged with another file number leaves the writer open.
        if (writer_ && writerFile_ == job.file) {
            writer_->Close();
            writer_.reset();
        }
        return;
    }
}

}  // namespace okarin
