#pragma once
// The server's configuration file ("*.zlc"): which file the profile's path leads to, its
// bounded read into the core, its atomic rewrite (behind the window, for the program), and
// what becomes of a file that is refused, missing or not named. The core holds the settings
// and their blob; this keeps the file. The server's services own one (ConfigFileOf); tools
// and tests that read or write a file for a core without services make their own.
//
// Threads: the user-interface thread, as the core's settings; the writer's own thread writes
// behind it once WriteBehind was called.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/latest_file_writer.h"

class CDvrCore;

class CConfigFileKeeper {
public:
    static constexpr int kRetrySeconds = 10;

    explicit CConfigFileKeeper(CDvrCore& core);
    // Writes what is queued.
    ~CConfigFileKeeper();
    CConfigFileKeeper(const CConfigFileKeeper&) = delete;
    CConfigFileKeeper& operator=(const CConfigFileKeeper&) = delete;

    // The profile was read (the core's flag and path as it names them): settles which file
    // is used. An unreadable profile uses none. A missing configured file may be on a disk
    // mounted late: the server runs on defaults, never writes the file nor points the profile
    // elsewhere, and is awaited (RetryAwaited every kRetrySeconds) until it is there or
    // another path is set. A file that a refusal kept aside ("<path>.refused-...") is not
    // awaited: it was set aside on purpose, and a new one with default settings is made. A
    // profile that names no file takes the newest configuration file in the data folder, and
    // only when there is none a new default one; all of these are logged and said.
    void OnProfileLoaded();

    // Reads the file (at most 1 MB) and loads it into the core; false when it is missing or
    // refused. A refused file is renamed aside (one line in the log names both), so that no
    // rewrite can replace it, and a new one with what runs now (the defaults of a first start)
    // is written in its place at once; the settings notice says so. A file damaged only inside
    // some cameras' blobs loads (true) with those cameras left as they are, and is kept aside
    // and replaced the same way. Temporary files of a save cut short by a kill are removed
    // first.
    bool Load();
    // Saves the core into a bounded 1 MB buffer and replaces the file atomically, keeping its
    // mode; a failed save or write leaves the old file and logs why. Never writes over a
    // refused file that could not be kept aside, a read-only file (plat::IsReadOnlyFile) or
    // the place of an awaited one. True when written.
    bool Rewrite();
    // From now on Rewrite hands the bytes to a writer thread and returns true once they are
    // queued; a write that fails there is logged, and `failed` (when given) runs on that
    // thread. For the program, whose window never waits for the disk.
    void WriteBehind(std::function<void()> failed = {});
    // Waits for a queued write; true when it was written (or none waits).
    bool Flush();
    // True when the settings still fit the file's 1 MB once the cameras of these slots hold
    // settings blobs of these sizes.
    bool FitsWith(const std::map<int, size_t>& blobSizes);

    bool IsAwaited() const;
    // Loads the awaited file once something is at its path; true when it was loaded now.
    bool RetryAwaited();
    // What the start could not use (an unreadable profile, a missing or refused
    // configuration file, one chosen in place of the profile's), for the window to tell;
    // empty when nothing.
    const std::string& GetSettingsNotice() const { return m_notice; }

    // "<data folder>/YYYYMMDD.zlc" for today.
    static std::string DefaultPath();

private:
    void CreateDefault();
    // The name the refused file was kept under; empty optional when it could not be moved.
    std::optional<std::string> KeepRefused();
    // Keeps the refused file aside and writes a new one with the settings that run now in
    // its place, so the next start finds a file where the profile says; the window is told
    // `what` and what became of the file.
    void ReplaceRefused(const std::string& what);

    CDvrCore& m_core;
    bool m_bRefusedFileHeld = false;  // a refused file could not be moved: never overwrite it
    std::string m_awaitedPath;        // see IsAwaited
    std::string m_notice;
    // Null: the file is written where Rewrite is called. Goes first, writing what is queued.
    std::unique_ptr<plat::LatestFileWriter> m_pWriter;
};
