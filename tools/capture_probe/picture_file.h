#pragma once
// Writes a 320x240 frame (bottom-up blue-green-red rows) as a picture file: .bmp, .ppm or
// .png by the file name's extension.
#include <cstdint>
#include <string>

namespace capture_probe {

// False (with `error` set) when the extension is unknown or the file cannot be written.
bool WriteFramePicture(const std::string& path, const uint8_t* dib, std::string* error);

}  // namespace capture_probe
