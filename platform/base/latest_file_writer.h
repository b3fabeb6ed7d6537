#pragma once
// Writes a file on a thread of its own, for a thread that must never wait for the disk: each
// Post replaces what is queued and not yet begun, so only the latest contents are written
// (atomically, see WriteFileAtomically). A failed write is reported and not tried again: the
// next Post brings fresh contents. A read-only file (IsReadOnlyFile) is never replaced: that
// is reported too.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/files.h"

namespace plat {

class LatestFileWriter {
public:
    // Called on the writer thread after each write with the path and what became of it.
    using Report = std::function<void(const std::string& path, FileWrite result)>;

    explicit LatestFileWriter(Report report);
    // Writes what is still queued, then ends the thread.
    ~LatestFileWriter();
    LatestFileWriter(const LatestFileWriter&) = delete;
    LatestFileWriter& operator=(const LatestFileWriter&) = delete;

    void Post(std::string path, std::string bytes);
    // Waits until everything posted before the call has been written or has failed; true
    // when the last write succeeded.
    bool Flush();

private:
    void Run();

    Report report_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    struct Job {
        std::string path, bytes;
    };
    std::optional<Job> queued_;
    uint64_t posted_ = 0, finished_ = 0;
    bool lastWritten_ = true;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace plat
