#pragma once
// A pane's picture saved as a snapshot file: enlarged to 640x480 with the frame's date, time
// and camera at the top left, as a BMP or a JPEG file.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/systime.h"

namespace plat {
class Wnd;
}

enum class SnapshotFormat { kBmp, kJpeg };

// Quality of JPEG snapshots.
inline constexpr int kSnapshotJpegQuality = 80;

// "2026-3-7 08-05-09": the frame's time as snapshot names give it.
std::string SnapshotTimeText(const plat::SYSTEMTIME& time);
// "2026-3-7 08-05-09(CH1)": the name the save dialog proposes.
std::string SnapshotDefaultName(const plat::SYSTEMTIME& time, const std::string& label);
// "2026/3/7 08:05:09(CH1)": the text on the picture.
std::string SnapshotCaption(const plat::SYSTEMTIME& time, const std::string& label);

// The pane's picture (`width` x `height`, top-down RGB, inside the pane's 320x240 buffer
// `rgb`) enlarged to a 640x480 DIB with `caption` at its top left. A size the buffer cannot
// hold, such as the 0x0 of a file whose first frame could not be read, is taken as the whole
// 320x240 buffer.
std::vector<uint8_t> RenderPanePicture(const uint8_t* rgb, int width, int height, const std::string& caption);

// The file's bytes from the pane's picture (`width` x `height`, top-down RGB, inside the
// pane's 320x240 buffer `rgb`), as RenderPanePicture draws it. Empty when the picture
// cannot be coded.
std::string MakeSnapshotFile(SnapshotFormat format, const uint8_t* rgb, int width, int height,
                             const std::string& caption);

// Writes `bytes` to `path` under a temporary name renamed into place, so a full disk or a
// folder that refuses the file leaves no half file behind; false when it failed.
bool WriteSnapshotFile(const std::string& path, const std::string& bytes);

// The whole command: the save dialog (owned by `owner`), the picture, the file. A file that
// cannot be written is reported in a message box. True when a file was written; false when
// cancelled or failed.
bool SavePaneSnapshot(plat::Wnd* owner, SnapshotFormat format, const uint8_t* rgb, int width, int height,
                      const plat::SYSTEMTIME& time, const std::string& label);
