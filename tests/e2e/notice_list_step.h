#pragma once
// The notice receiver's list, as its window shows it. The rows cannot be read back from the
// other program, so a second receiver, started by the test, is given the notices the first
// one logged (as notice records through its socket) and the two windows must show the same
// pixels: the first one's list then holds exactly the logged notices, and the second one's
// window looks different before it got them (an empty list is no match).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/systime.h"
#include "server_program.h"
#include "x_window_driver.h"

namespace kova_test {

struct LoggedNotice {
    plat::SYSTEMTIME sent{};  // the sender's local time, as shown
    int64_t time = 0;         // the same in seconds since 1970
    std::string text;
};

// The notices of a receiver's log, oldest first; lines that do not read are left out.
std::vector<LoggedNotice> ReadNoticeLog(const std::string& log);

struct NoticeListResult {
    std::string failure;                // the step that failed; empty: none
    std::vector<LoggedNotice> notices;  // what the log held and the second receiver was given
    int differentPixels = -1;           // between the two windows once the second has them all
    int emptyDifferentPixels = -1;      // between the first window and the second's empty one
    ServerEnding secondEnding;
};

// Grabs the window of the receiver `receiver` on `x`'s display, starts a second receiver with
// `secondOptions` (on a display where nothing covers its window), feeds it the notices of
// `log` through its notice port `port` and compares the two windows.
NoticeListResult CheckNoticeList(XWindowDriver& x, pid_t receiver, const std::string& log,
                                 const ServerProgramOptions& secondOptions, int port);

}  // namespace kova_test
