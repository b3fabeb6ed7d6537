/*
 * Places the notice log and appends to it. AlarmLogWriter queues notices from any thread, and one
 * worker thread writes them in order; queue_, writing_ and stopping_ are shared under lock_. wake_
 * rouses the worker and idle_ releases Flush.
 */
#include "noticedesk/alarm_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/user_folders.h"

bool IsWritableFolder(const std::string& folder) {
    // Making a file in a folder needs both write and search permission on it.
    return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string AlarmLogFolder(const std::string& programFolder, bool programFolderWritable) {
    if (programFolderWritable) return programFolder;
    const std::string state = plat::UserStateFolder();
    if (state.empty()) return {};
    const std::string folder = plat::JoinPath(state, "NoticeDesk");
    return plat::MakePrivateFolders(folder) ? folder : std::string();
}

bool AppendAlarmLog(const std::string& path, const AlarmNotice& notice) {
    if (path.empty()) return false;
    // Owner-only, as the recorders' logs: the notices tell who watches which camera when.
    return plat::AppendToFile(path, FormatAlarmLogLine(notice), true);
}

// thread_ is declared last, so path_, the lock and the queue exist before Run starts.
AlarmLogWriter::AlarmLogWriter(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}

AlarmLogWriter::~AlarmLogWriter() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void AlarmLogWriter::Append(const AlarmNotice& notice) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(notice);
    }
    wake_.notify_one();
}

void AlarmLogWriter::Flush() {
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [this] { return queue_.empty() && !writing_; });
}

void AlarmLogWriter::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
        // The worker returns only with an empty queue, so the destructor's join waits for every
        // queued line.
        if (queue_.empty()) return;  // stopping, and everything is written
        AlarmNotice notice = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        // The lock is dropped during the disk write so that Append never waits on it; writing_
        // keeps Flush from returning while the popped notice is still being written.
        hold.unlock();
        if (!AppendAlarmLog(path_, notice))
            std::fprintf(stderr, "NoticeDesk: a notice could not be written to %s\n", path_.c_str());
        hold.lock();
        writing_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}
