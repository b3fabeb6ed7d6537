/*
 * One writer thread takes the single queued job, writes it with the lock released, then records
 * which posts it covered; Post and Flush meet it through posted_ and finished_ under lock_.
 */
#include "platform/base/latest_file_writer.h"


namespace plat {

// thread_ is the last member declared, so every other member is set up before Run starts.
LatestFileWriter::LatestFileWriter(Report report) : report_(std::move(report)), thread_([this] { Run(); }) {}

LatestFileWriter::~LatestFileWriter() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
        wake_.notify_one();
    }
    thread_.join();
}

void LatestFileWriter::Post(std::string path, std::string bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    queued_ = Job{std::move(path), std::move(bytes)};
    ++posted_;
    wake_.notify_one();
}

bool LatestFileWriter::Flush() {
    std::unique_lock<std::mutex> guard(lock_);
    const uint64_t target = posted_;
    // Example: three posts before the writer wakes leave posted_ at 3, and one write sets
    // finished_ to 3; with no posts, target 0 returns at once.
    done_.wait(guard, [&] { return finished_ >= target; });
    return lastWritten_;
}

void LatestFileWriter::Run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return queued_.has_value() || stop_; });
        if (!queued_) return;  // stopping with nothing left to write
        Job job = std::move(*queued_);
        queued_.reset();
        const uint64_t covers = posted_;  // every post so far is replaced by this one
        guard.unlock();
        const FileWrite result = ReplaceFileUnlessReadOnly(job.path, job.bytes);
        if (report_) report_(job.path, result);
        guard.lock();
        lastWritten_ = result == FileWrite::kWritten;
        finished_ = covers;
        done_.notify_all();
    }
}

}  // namespace plat
