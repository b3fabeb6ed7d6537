#pragma once
// A channel's frozen picture as the snapshot dialog saves it: its proposed file name, the
// caption line drawn on it, and the bytes of the BMP or JPEG file.
#include <cstdint>
#include <string>

#include "platform/base/systime.h"

namespace okarin {

// Quality of the control's JPEG snapshots (baseline tables).
inline constexpr int kSnapshotJpegQuality = 100;

// "2026/12/15 08:05:09": the frame time as the dialog shows it.
std::string SnapshotTimeText(const plat::SYSTEMTIME& time);
// "2026-12-15 08-05-09(Cam 1)", or "(Playback)" for a playback channel (mode 3); the camera
// name, text from the server, as one clean file-name component.
std::string SnapshotFileTitle(const plat::SYSTEMTIME& time, int mode, const std::string& camera);
// "2026/12/15 08:05:09(Cam 1)" in every mode: the line at the top left of saved pictures and
// under printed ones.
std::string SnapshotCaption(const plat::SYSTEMTIME& time, const std::string& camera);

// The 320x240 bottom-up DIB `frame` enlarged to 640x480 with `caption`, as a BMP file
// (`jpeg` false) or a JPEG file. Empty when the picture cannot be coded.
std::string MakeSnapshotBytes(bool jpeg, const uint8_t* frame, const std::string& caption);

}  // namespace okarin
