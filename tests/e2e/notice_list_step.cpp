/*
 * Checks that a receiver's window lists exactly the notices in its log, by rebuilding that list in
 * a second receiver and comparing the two windows pixel by pixel. The log is parsed into
 * timestamped notices, and the first window is grabbed. A second receiver is then started on its
 * own display, and its still-empty window is grabbed once two grabs in a row agree. Each logged
 * notice is then sent to the second receiver through its port, and its window is polled until it
 * matches the first. Every return after the second program starts stops it, so its ending is
 * always recorded.
 */
#include "notice_list_step.h"

#include <cstdio>
#include <sstream>

#include "notice_record_bytes.h"
#include "notice_sender.h"
#include "platform/base/systime.h"
#include "step_support.h"

namespace kova_test {

namespace {

// Pixels that differ between two grabs of the same size; -1 when the sizes differ.
int DifferentPixels(const QImage& a, const QImage& b) {
    // A null first grab also gives -1, as does a null second grab against a non-null first,
    // because their sizes differ.
    if (a.isNull() || a.size() != b.size()) return -1;
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) different += a.pixel(x, y) != b.pixel(x, y);
    return different;
}

}  // namespace

std::vector<LoggedNotice> ReadNoticeLog(const std::string& log) {
    std::vector<LoggedNotice> notices;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // Drops the carriage return of CRLF logs so that it does not end up in the notice text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Zero-initialised so that the unparsed wDayOfWeek and wMilliseconds are 0 when sent on.
        plat::SYSTEMTIME t{};
        int used = 0;
        // A line that has the six time fields but lacks the " - " separator still scans 6, yet
        // leaves used at 0, so it is skipped too.
        if (std::sscanf(line.c_str(), "%2hu-%2hu-%4hu %2hu:%2hu:%2hu - %n", &t.wMonth, &t.wDay, &t.wYear, &t.wHour,
                        &t.wMinute, &t.wSecond, &used) != 6 || used == 0)
            continue;
        notices.push_back({t, plat::SystemTimeToTime(t), line.substr(static_cast<size_t>(used))});
    }
    return notices;
}

NoticeListResult CheckNoticeList(XWindowDriver& x, pid_t receiver, const std::string& log,
                                 const ServerProgramOptions& secondOptions, int port) {
    NoticeListResult result;
    result.notices = ReadNoticeLog(log);
    if (!x.FindWindowOf(receiver, 30)) {
        result.failure = "no window of the receiver";
        return result;
    }
    const QImage first = x.Grab();
    KeepShot(first, "noticedesk-list");
    ServerProgram second(secondOptions);
    if (!second.Start(&result.failure)) {
        // Stopped even though Start failed, so that secondEnding is still filled in.
        result.secondEnding = second.Stop();
        return result;
    }
    XWindowDriver y(secondOptions.display);
    if (!y.FindWindowOf(second.Pid(), 30)) {
        result.failure = "no window of the second receiver";
        result.secondEnding = second.Stop();
        return result;
    }
    // Its window as it first shows, with the list empty, once two grabs agree.
    QImage empty = y.Grab();
    // Each poll compares the new grab with the previous one; on timeout, empty keeps the last
    // grab.
    PollFor(
        [&] {
            const QImage again = y.Grab();
            const bool steady = !again.isNull() && again == empty;
            empty = again;
            return steady;
        },
        10);
    result.emptyDifferentPixels = DifferentPixels(first, empty);
    for (const LoggedNotice& n : result.notices) {
        const plat::SYSTEMTIME& t = n.sent;
        const NoticeTime sent{t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, 0};
        // A fresh connection for each notice; the first failure leaves the remaining notices
        // unsent.
        NoticeSender sender(port);
        if (!sender.connected() || !sender.Send(NoticeRecordBytes(sent, n.text))) {
            result.failure = "the second receiver took no notice";
            break;
        }
    }
    QImage shown;
    // differentPixels and shown keep the last attempt, so a timeout reports how far apart the
    // windows still were.
    PollFor([&] { return (result.differentPixels = DifferentPixels(first, shown = y.Grab())) == 0; }, 20);
    KeepShot(shown, "noticedesk-fed");
    result.secondEnding = second.Stop();
    return result;
}

}  // namespace kova_test
