/*
 * Starts a test peer as the target of setpriv with the parent-death signal set to KILL. The
 * program is first looked up the way posix_spawnp would look it up, then passed to setpriv with
 * the caller's arguments after argv[0].
 */
#include "peer_spawn.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kova_test {

namespace {

// util-linux's setpriv sets the signal and then becomes the peer (same process id), so the
// caller's kill and waitpid reach the peer itself.
const char* const kSetpriv = "/usr/bin/setpriv";

// A name with a slash is checked as it is. Otherwise PATH is searched, or a default when PATH is
// unset or empty; an empty entry means the current folder. The first executable found wins, and ""
// means none was found.
std::string FindProgram(const char* file) {
    if (std::strchr(file, '/')) return ::access(file, X_OK) == 0 ? file : "";
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= tries the last entry, including an empty one after a trailing ':'. find gives npos
    // there, so end becomes the size and end + 1 ends the loop.
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + file;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

}  // namespace

int SpawnPeer(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions, char* const argv[],
              char* const envp[]) {
    std::string program = FindProgram(file);
    if (program.empty()) return ENOENT;
    std::vector<char*> wrapped = {const_cast<char*>(kSetpriv), const_cast<char*>("--pdeathsig"),
                                  const_cast<char*>("KILL"), const_cast<char*>("--"), program.data()};
    // argv[0] is replaced by the resolved program, so argv must hold at least argv[0] and end with
    // null.
    for (char* const* a = argv + 1; *a; ++a) wrapped.push_back(*a);
    wrapped.push_back(nullptr);
    return posix_spawn(pid, kSetpriv, actions, nullptr, wrapped.data(), envp);
}

}  // namespace kova_test
