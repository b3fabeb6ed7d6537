#pragma once
// The notice log "VododIvevod.LOG": one line per notice, appended whole, oldest first. It
// lies beside the program (the data folder) when that folder can be written, else under the
// user's state folder, so an installed, read-only program still keeps its log.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "noticedesk/notice_record.h"

constexpr const char kAlarmLogName[] = "VododIvevod.LOG";

// True when files can be made in `folder`.
bool IsWritableFolder(const std::string& folder);

// The folder for the log: `programFolder` when `programFolderWritable`, else
// $XDG_STATE_HOME/NoticeDesk (by default ~/.local/state/NoticeDesk), made (0700) when
// missing. Empty when that cannot be had either.
std::string AlarmLogFolder(const std::string& programFolder, bool programFolderWritable);

// Appends the notice's line to the file at `path` in one write, creating the file (readable
// by its owner alone) when missing. False when the file cannot be opened or written: the notice is then only listed.
bool AppendAlarmLog(const std::string& path, const AlarmNotice& notice);

// Appends the notices' lines on a thread of its own, in the order given, so the window never
// waits for the disk. A line that cannot be written is reported on the error stream; the
// notice stays listed.
class AlarmLogWriter {
public:
    explicit AlarmLogWriter(std::string path);
    // Writes what was given, then joins the thread.
    ~AlarmLogWriter();
    AlarmLogWriter(const AlarmLogWriter&) = delete;
    AlarmLogWriter& operator=(const AlarmLogWriter&) = delete;

    // Returns at once; any thread.
    void Append(const AlarmNotice& notice);
    // Waits until every line given so far is written (or refused).
    void Flush();
    const std::string& path() const { return path_; }

private:
    void Run();

    const std::string path_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<AlarmNotice> queue_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
