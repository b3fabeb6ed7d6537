#pragma once
// What a camera's settings blob from the network must hold before any camera takes it: it
// parses whole (into scratch members, not a camera's) and takes exactly the bytes sent; the
// camera's name is one file-name component, since it names the day files; every recording
// folder is an absolute path of an existing folder; the alarm sound and every voice-call clip
// is an existing regular file. Reads the file system, never writes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/dayfiles/day_file_name.h"

// True when the `size` bytes at `blob` may be applied to a camera; else false with the
// reason, fit for a log line.
bool CheckRemoteCameraBlob(const uint8_t* blob, size_t size, std::string* reason);

using dayfile::IsSingleNameComponent;
