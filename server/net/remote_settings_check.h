#pragma once
// What a camera's settings blob from the network must hold before any camera takes it: it
// parses whole (into scratch members, not a camera's) and takes exactly the bytes sent; the
// camera's name is one file-name component, since it names the day files; every recording
// folder is an absolute path of an existing folder; the alarm sound and every voice-call clip
// is an existing regular file. Reads the file system, never writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/dayfiles/day_file_name.h"
#include "server/channels/camera_names.h"

// The names that decide whether a camera may take a name: its own and every other camera's.
struct CameraNameRule {
    std::string current;
    std::vector<std::string> others;
};

// True when the `size` bytes at `blob` may be applied to a camera; else false with the
// reason, fit for a log line. The settings must pass the checks of the local setup screens
// (ApplySetupScreenRules); with `names`, the camera's name follows their rule too
// (IsAcceptableCameraName), without, it need only be plain (IsPlainCameraName). `tidied`, when
// given, receives the blob to apply: the settings with the screens' clamps.
bool CheckRemoteCameraBlob(const uint8_t* blob, size_t size, std::string* reason,
                           const CameraNameRule* names = nullptr, std::vector<uint8_t>* tidied = nullptr);

