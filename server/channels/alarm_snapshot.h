#pragma once
// The picture a mail alert carries: a camera frame as a JPEG file of its own.
#include <cstdint>
#include <string>

// Writes the 320x240 bottom-up DIB frame (230,400 bytes) as a baseline JPEG (quality 65) to
// a new file "alarm??????.jpg" in this user's folder "kova-alarm-<uid>" (mode 0700) of
// $TMPDIR (else /tmp). The name cannot be guessed and the file is readable by this user
// only; whoever takes the path removes the file. Returns the
// path, or an empty text when no file could be made (nothing is left behind then).
std::string WriteAlarmSnapshot(const uint8_t* frame);
