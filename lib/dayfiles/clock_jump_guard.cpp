#include "lib/dayfiles/clock_jump_guard.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "lib/dayfiles/day_file_io.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/persistence/log_writer.h"
#include "platform/base/files.h"
#include "platform/base/systime.h"

namespace dayfile {

bool ClockJumpGuard::Observe(int64_t wallMs, plat::Tick tick, int64_t* jumpMs) {
    std::lock_guard<std::mutex> hold(lock_);
    *jumpMs = 0;
    if (seen_) {
        const int64_t monotonic = plat::TickDiff(tick, lastTick_);
        const int64_t wall = wallMs - lastWallMs_;
        if (wall - monotonic > kToleranceMs || monotonic - wall > kToleranceMs) {
            *jumpMs = wall - monotonic;
            jumped_ = true;
            heldMs_ = 0;
        } else if (monotonic > 0) {
            heldMs_ += monotonic;
        }
        if (monotonic > 0) trustedMs_ += monotonic;
    }
    seen_ = true;
    lastWallMs_ = wallMs;
    lastTick_ = tick;
    const bool trusted = !jumped_ || heldMs_ >= kHoldMs;
    if (trusted) trustedMs_ = wallMs;
    return trusted;
}

int64_t ClockJumpGuard::TrustedMs() {
    std::lock_guard<std::mutex> hold(lock_);
    return trustedMs_;
}

void ClockJumpGuard::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    seen_ = false;
    jumped_ = false;
    heldMs_ = 0;
}

namespace {

// What the process knows of one recording folder's kept time.
struct FolderClock {
    int64_t keptMs = -1;        // read at the first look; -1 when there was none
    plat::Tick firstTick = 0;   // monotonic time of the first look
    bool gap = false;           // the wall clock stood past the kept time at the first look
    bool withheldLogged = false;
    int64_t writtenMs = -1;     // last time written to the folder
};

std::mutex g_lock;  // guards g_folders and g_jumpWithheldLogged
std::map<std::string, FolderClock> g_folders;
bool g_jumpWithheldLogged = false;
ClockJumpGuard g_guard;

std::string KeptTimePath(const std::string& folder) {
    return folder + (folder.back() == '/' ? "" : "/") + kNewestTimeFile;
}

int64_t ReadKeptMs(const std::string& folder) {
    OpenResult opened = OpenRegular(KeptTimePath(folder), FileAccess::kRead);
    if (!opened.fd) return -1;
    char text[32] = {};
    const long n = plat::ReadSome(opened.fd.get(), text, sizeof text - 1);
    if (n <= 0) return -1;
    char* end = nullptr;
    const long long ms = std::strtoll(text, &end, 10);
    return end != text && ms > 0 ? ms : -1;
}

// The newest time the day files of `folder` hold (ms): each file's modification time, or the
// start of the date its name bears when that is later; -1 when it holds none. Stands in for
// the kept time of a folder that has none (the first start after an update, a folder brought
// from another disk, hidden files cleaned away).
int64_t NewestDayFileMs(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return -1;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    int64_t newest = -1;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!DayFileDate(name, nullptr)) continue;
        struct stat st {};
        if (lstat((prefix + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const int64_t written = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        const int64_t dated = plat::MakeLocalTime(std::stoi(name.substr(0, 4)), std::stoi(name.substr(4, 2)),
                                                  std::stoi(name.substr(6, 2)), 0, 0, 0) * 1000;
        newest = std::max({newest, written, dated});
    }
    closedir(dir);
    return newest;
}

// Kept at most once a minute: enough for a restart to know the day.
constexpr int64_t kKeepEveryMs = 60 * 1000;

}  // namespace

void ResetClockJumpGuardForTest() {
    g_guard.Reset();
    std::lock_guard<std::mutex> hold(g_lock);
    g_folders.clear();
    g_jumpWithheldLogged = false;
}

int64_t AgePurgeTime(const std::string& folder) {
    const plat::WallTime now = plat::Now();
    const int64_t wallMs = now.seconds * 1000 + now.milliseconds;
    const plat::Tick tick = plat::TickCount();
    int64_t jumpMs = 0;
    const bool trusted = g_guard.Observe(wallMs, tick, &jumpMs);
    if (jumpMs != 0) {
        const std::string line = "The clock jumped by " + std::to_string(jumpMs / 1000) +
                                 " s: day files are not purged by age until the new time has held for an hour";
        AppendLogLine("Control.log", line.c_str());
        std::lock_guard<std::mutex> hold(g_lock);
        g_jumpWithheldLogged = false;
    }
    int64_t purgeMs = trusted ? wallMs : std::min(wallMs, g_guard.TrustedMs());
    if (folder.empty()) return purgeMs / 1000;

    std::unique_lock<std::mutex> hold(g_lock);
    auto found = g_folders.find(folder);
    if (found == g_folders.end()) {
        FolderClock fresh;
        fresh.keptMs = ReadKeptMs(folder);
        fresh.writtenMs = fresh.keptMs;
        if (fresh.keptMs < 0) fresh.keptMs = NewestDayFileMs(folder);
        fresh.firstTick = tick;
        fresh.gap = fresh.keptMs >= 0 && wallMs - fresh.keptMs > ClockJumpGuard::kToleranceMs;
        found = g_folders.emplace(folder, fresh).first;
    }
    FolderClock& f = found->second;
    if (f.gap) {
        // Since the start the wall clock stands past what the folder kept: it may have been
        // off for that long, or the clock may be wrong. Until the new time has held for the
        // hour, ages count from the kept time, advanced by the monotonic time since.
        const int64_t since = plat::TickDiff(tick, f.firstTick);
        if (since >= ClockJumpGuard::kHoldMs)
            f.gap = false;
        else
            purgeMs = std::min(purgeMs, f.keptMs + std::max<int64_t>(since, 0));
    }
    // Only a time the guard trusts is kept, so a restart never takes a wrong date for one.
    // Written without the lock: a slow disk holds up only this camera, once a minute.
    const bool keep = trusted && !f.gap &&
                      (f.writtenMs < 0 || wallMs - f.writtenMs >= kKeepEveryMs || wallMs < f.writtenMs);
    if (keep) f.writtenMs = wallMs;
    hold.unlock();
    if (keep) plat::WriteFileAtomically(KeptTimePath(folder), std::to_string(wallMs) + "\n");
    return purgeMs / 1000;
}

void LogAgePurgeWithheld(const std::string& folder) {
    std::string line;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto found = g_folders.find(folder);
        if (found != g_folders.end() && found->second.gap) {
            if (found->second.withheldLogged) return;
            found->second.withheldLogged = true;
            const plat::WallTime now = plat::Now();
            line = "The clock stands " + std::to_string(now.seconds - found->second.keptMs / 1000) +
                   " s past the newest time seen in " + folder +
                   " before the start: day files there that only the new time makes old are kept until it has held for an hour";
        } else {
            if (g_jumpWithheldLogged) return;
            g_jumpWithheldLogged = true;
            line = "Day files of " + folder +
                   " that only the clock's new time makes old are kept until it has held for an hour";
        }
    }
    AppendLogLine("Control.log", line.c_str());
}

}  // namespace dayfile
