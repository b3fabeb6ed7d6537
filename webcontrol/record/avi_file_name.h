#pragma once
// Where a channel's AVI recording goes: "<folder>/<time>(<camera>).avi", the camera name
// being text from the server's reply.
#include <string>

#include "platform/base/systime.h"

namespace okarin {

// Longest camera name kept in a file name (bytes, cut at a character boundary).
inline constexpr size_t kMaxNameComponentBytes = 64;

// Text from a server as one harmless piece of a file name: no '/', '\\', control character
// or "..", never empty, at most kMaxNameComponentBytes bytes.
std::string CleanNameComponent(const std::string& text);

// "2026-12-15_08-05-09(Cam 1).avi"; mode 3 (playback) gives "(Playback)" in place of the
// camera.
std::string AviFileName(const plat::SYSTEMTIME& time, int mode, const std::string& camera);

// `name` inside `folder` (a trailing '/' or none give the same path). Empty when the joined
// path would leave the folder.
std::string AviFilePath(const std::string& folder, const std::string& name);

// The folder recordings go to when the settings name none: the user's videos folder
// (XDG_VIDEOS_DIR of the user's folder settings, else ~/Videos).
std::string DefaultRecordFolder();

}  // namespace okarin
