#pragma once
// Starting other programs: by absolute path with an argument vector, never through a shell.
// A started program holds no descriptor of ours, and leaves no zombie behind.
#include <string>
#include <vector>

namespace plat {

// Starts `path` (absolute) with `args` (args[0] is the program's own name; when `args` is
// empty the path is used) and returns at once. True when the program was started: its
// exec succeeded. The program runs detached (double fork), so it is never a child of ours
// and needs no reaping. `minimised` is accepted for the callers' sake; there is no window
// state to hand over here.
bool SpawnProgram(const std::string& path, const std::vector<std::string>& args, bool minimised = false);

// Runs `path` (absolute) with `args`, waits for it and returns its exit code, or -1 when it
// could not be started or did not exit normally.
int RunProgram(const std::string& path, const std::vector<std::string>& args);

// `name` made an absolute path of an executable file: an absolute name is taken as it
// stands (a relative one with a slash is refused), others are looked up in $PATH (a standard list when unset; empty and relative
// entries are skipped). Empty when nothing is found.
std::string FindProgram(const std::string& name);

}  // namespace plat
