/*
 * Moves a recorder's batches from the caller to one writer thread and from there into day files.
 * Hand and Keep queue a batch under lock_ and wake Run. Run takes the oldest batch, writes it with
 * the lock released, and puts its buffer into spare_, where TakeBuffer finds it for the next
 * batch. Run also calls due_ once a deadline set by SetDeadline passes. WaitIdle waits on idle_
 * until the queue is empty and no write is in progress, and after Stop, Queue writes on the
 * calling thread instead.
 */
#include "server/recording/batch_writer.h"

#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/record_file.h"
#include "lib/dayfiles/record_folder.h"
#include "lib/persistence/log_writer.h"

namespace {
std::mutex g_hookLock;
// Shared by every writer. Write copies it under g_hookLock and runs the copy unlocked, so a slow
// hook never blocks SetBeforeWriteForTest.
std::function<void()> g_beforeWrite;  // guarded by g_hookLock
}  // namespace

void CBatchWriter::SetBeforeWriteForTest(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(g_hookLock);
    g_beforeWrite = std::move(hook);
}

CBatchWriter::CBatchWriter(size_t bufferBytes, std::function<void()> due)
    : due_(std::move(due)), bufferBytes_(bufferBytes) {
    // Started in the body, after every member Run reads has been built.
    thread_ = std::thread(&CBatchWriter::Run, this);
}

CBatchWriter::~CBatchWriter() { Stop(); }

void CBatchWriter::Queue(std::unique_lock<std::mutex>& hold, Batch& batch) {
    if (stopping_) {
        // The thread is gone: the last batches of a stopped recorder are written here.
        hold.unlock();
        Write(batch);
        return;
    }
    queue_.push_back(std::move(batch));
    // Run waits on wake_ when it has nothing to do; the notify makes it look at the queue again.
    wake_.notify_all();
}

void CBatchWriter::Keep(Batch batch) {
    std::unique_lock<std::mutex> hold(lock_);
    Queue(hold, batch);
}

bool CBatchWriter::Hand(Batch batch) {
    std::unique_lock<std::mutex> hold(lock_);
    // After Stop the full check is skipped, since Queue then writes on the caller and nothing
    // piles up. A dropped batch's buffer goes to spare_ for TakeBuffer.
    if (!stopping_ && queue_.size() >= kMaxQueued) {
        // Only the first drop of a run is logged; the flag clears when a batch is accepted again.
        // The line is written after the lock is released.
        const bool log = !fullLogged_;
        fullLogged_ = true;
        spare_.push_back(std::move(batch.bytes));
        hold.unlock();
        if (log) {
            const std::string line = "Recording of camera " + batch.camera +
                                     ": the disk cannot keep up; a batch was dropped";
            AppendLogLine("Control.log", line.c_str());
        }
        return false;
    }
    fullLogged_ = false;
    Queue(hold, batch);
    return true;
}

std::unique_ptr<uint8_t[]> CBatchWriter::TakeBuffer() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!spare_.empty()) {
            std::unique_ptr<uint8_t[]> buffer = std::move(spare_.back());
            spare_.pop_back();
            return buffer;
        }
    }
    // Allocated outside the lock.
    return std::unique_ptr<uint8_t[]>(new uint8_t[bufferBytes_]);
}

void CBatchWriter::SetDeadline(std::chrono::steady_clock::time_point when) {
    std::lock_guard<std::mutex> hold(lock_);
    hasDeadline_ = true;
    deadline_ = when;
    // Wakes Run, so it waits for the new deadline instead of the old one or for nothing.
    wake_.notify_all();
}

void CBatchWriter::ClearDeadline() {
    std::lock_guard<std::mutex> hold(lock_);
    // No notify is needed: if Run wakes at the old deadline, it finds no deadline and waits again.
    hasDeadline_ = false;
}

void CBatchWriter::ResetFolder() {
    std::lock_guard<std::mutex> hold(lock_);
    resetFolder_ = true;
}

void CBatchWriter::WaitIdle() {
    std::unique_lock<std::mutex> hold(lock_);
    // writing_ covers the batch Run has already taken off the queue but not yet written.
    idle_.wait(hold, [this] { return queue_.empty() && !writing_; });
}

void CBatchWriter::Stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A second Stop, such as the destructor's after an explicit one, returns here.
        if (stopping_) return;
        stopping_ = true;
        wake_.notify_all();
    }
    // Run checks the queue before stopping_, so the join returns only after every queued batch is
    // written.
    if (thread_.joinable()) thread_.join();
}

void CBatchWriter::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (!queue_.empty()) {
            Batch batch = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
            // The reset is applied only when a batch is taken, so a ResetFolder call holds until
            // the next write.
            if (resetFolder_) currentFolder_ = 0;
            resetFolder_ = false;
            hold.unlock();
            Write(batch);
            hold.lock();
            // The written buffer is kept for TakeBuffer.
            spare_.push_back(std::move(batch.bytes));
            writing_ = false;
            if (queue_.empty()) idle_.notify_all();
            continue;
        }
        if (stopping_) return;
        // due_ runs with lock_ released because the recorder's callback hands a batch over, which
        // takes lock_ again.
        if (hasDeadline_ && std::chrono::steady_clock::now() >= deadline_) {
            hasDeadline_ = false;
            hold.unlock();
            due_();
            hold.lock();
            continue;
        }
        // Early or spurious wakes just go round the loop.
        if (hasDeadline_)
            wake_.wait_until(hold, deadline_);
        else
            wake_.wait(hold);
    }
}

void CBatchWriter::Write(Batch& batch) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> hold(g_hookLock);
        hook = g_beforeWrite;
    }
    // The hook runs on whichever thread writes, including the caller after Stop.
    if (hook) hook();
    const std::vector<std::string>& folders = batch.folders;
    std::string path;
    std::string folder;
    // Why no folder was chosen: none with room, or the system's reason (a folder gone).
    std::string why = "no folder with room";
    int ok = 0;
    if (folders.size() == 1) {
        ok = GetRecordFilePath(folders[0], batch.camera, path, static_cast<uint64_t>(batch.size),
                               batch.keepDays, 1, batch.reserveMb, &why);
        folder = folders[0];
    } else if (folders.size() >= 2) {
        // currentFolder_ is passed to the multi-folder choice, and the folder used is read from it
        // afterwards; an index outside the list counts as failure.
        ok = GetRecordFilePathMulti(folders, batch.camera, currentFolder_, path,
                                    static_cast<uint64_t>(batch.size), batch.keepDays, 1,
                                    batch.reserveMb, &why);
        if (currentFolder_ >= 0 && static_cast<size_t>(currentFolder_) < folders.size())
            folder = folders[static_cast<size_t>(currentFolder_)];
        else
            ok = 0;
    }
    // The chosen folder's day file of the date the records bear, which differs from today's
    // when the batch is written just after midnight.
    if (ok) {
        const std::string dayFile = dayfile::DayFilePath(folder, batch.camera, batch.firstTime);
        std::string written;
        ok = dayfile::AppendToDayFile(dayFile, batch.bytes.get(), batch.records, batch.size,
                                      &written, &why) == dayfile::AppendResult::kWritten;
        // A day file that cannot be written is kept as it is and the day goes on in another
        // file: said once, with the reason.
        if (ok && written != dayFile && written != continuedIn_) {
            const std::string line = "Recording of camera " + batch.camera + ": the day file " +
                                     dayFile + " " + why + "; it is kept as it is and recording goes on in " +
                                     written;
            AppendLogLine("Control.log", line.c_str());
        }
        if (ok) continuedIn_ = written;
    }
    // Only the first failure of a run is logged; dropLogged_ clears after a successful write.
    if (!ok && !dropLogged_) {
        const std::string line = "Recording of camera " + batch.camera +
                                 ": a batch could not be written (" + why + ") and was dropped";
        AppendLogLine("Control.log", line.c_str());
    }
    dropLogged_ = !ok;
}
