#pragma once
// The notice log "VododIvevod.LOG": one line per notice, appended whole, oldest first. It
// lies beside the program (the data folder) when that folder can be written, else under the
// user's state folder, so an installed, read-only program still keeps its log.
#include <string>

#include "noticedesk/notice_record.h"

constexpr const char kAlarmLogName[] = "VododIvevod.LOG";

// True when files can be made in `folder`.
bool IsWritableFolder(const std::string& folder);

// The folder for the log: `programFolder` when `programFolderWritable`, else
// $XDG_STATE_HOME/NoticeDesk (by default ~/.local/state/NoticeDesk), made (0700) when
// missing. Empty when that cannot be had either.
std::string AlarmLogFolder(const std::string& programFolder, bool programFolderWritable);

// Appends the notice's line to the file at `path` in one write, creating the file when
// missing. False when the file cannot be opened or written: the notice is then only listed.
bool AppendAlarmLog(const std::string& path, const AlarmNotice& notice);
