#include "lib/dayfiles/day_file_io.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace dayfile {

OpenResult OpenRegular(const std::string& path, FileAccess access) {
    OpenResult r;
    static_cast<plat::RegularFileOpen&>(r) = plat::OpenRegularFile(path, access);
    return r;
}

namespace {
std::mutex g_turnLock;
std::condition_variable g_turnEnded;
std::set<std::string> g_turns;  // paths that a thread of this process holds; guarded by g_turnLock

// Waits until no other thread of this process holds `path`, then holds it until the result
// is dropped.
std::shared_ptr<void> TakeTurn(const std::string& path) {
    std::unique_lock<std::mutex> hold(g_turnLock);
    g_turnEnded.wait(hold, [&] { return g_turns.count(path) == 0; });
    g_turns.insert(path);
    return std::shared_ptr<void>(nullptr, [path](void*) {
        std::lock_guard<std::mutex> release(g_turnLock);
        g_turns.erase(path);
        g_turnEnded.notify_all();
    });
}

OpenResult Failed(std::string why) {
    OpenResult r;
    r.why = std::move(why);
    return r;
}
}  // namespace

OpenResult OpenLocked(const std::string& path, FileAccess access, int lockWaitMs) {
    std::shared_ptr<void> turn = TakeTurn(path);
    // A few rounds are plenty: each one means another process deleted the file meanwhile.
    for (int round = 0; round < 8; ++round) {
        OpenResult r = OpenRegular(path, access);
        if (!r.fd) return r;
        if (!plat::LockFileWithin(r.fd.get(), lockWaitMs)) {
            r.fd.reset();
            r.refused = true;
            r.why = kLockedByAnotherProgram;
            return r;
        }
        switch (plat::OpenFileIsAtPath(r.fd.get(), path)) {
            case plat::FileAtPath::kSame: r.turn = std::move(turn); return r;
            case plat::FileAtPath::kError: return Failed(plat::LastErrorText());
            case plat::FileAtPath::kOther: break;
        }
    }
    return Failed("the file was replaced again and again");
}

}  // namespace dayfile
