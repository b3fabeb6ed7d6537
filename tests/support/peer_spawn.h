#pragma once
// Starting a test's peers (Xvfb, openbox, the mail servers, ffprobe, openssl). Each runs under
// the parent-death signal, as the programs under test do, so a test that aborts or is killed
// leaves nothing running.
#include <spawn.h>
#include <sys/types.h>

namespace kova_test {

// posix_spawnp's contract: 0 and the peer's process id in *pid, or an error number (ENOENT
// when `file` is not found; a name without a slash is looked up on PATH). The peer is killed
// when the thread that started it ends.
int SpawnPeer(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions, char* const argv[],
              char* const envp[]);

}  // namespace kova_test
