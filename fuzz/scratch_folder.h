#pragma once
// A folder of the target's own for the files it writes, under $TMPDIR, removed when the
// target ends normally. The fuzz run points TMPDIR into memory where it can: the code under
// test syncs its writes, which on a disk would cost the fuzzer nearly all its executions.
#include <string>

const std::string& ScratchFolder();

// Replaces the file at `path` with `size` bytes by a rename, as a new file (a new inode).
void ReplaceFile(const std::string& path, const void* data, size_t size);
