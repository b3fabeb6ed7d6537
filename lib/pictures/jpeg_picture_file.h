#pragma once
// Pictures the server shows from JPEG files of its program folder (the title picture): the
// whole file read through libjpeg's stdio source.
#include <cstdint>
#include <string>
#include <vector>

// Top-down RGB rows of the picture in the JPEG file at `path`, which must be a colour picture
// of exactly `width` x `height`. Empty when the file is missing, damaged or of another size
// or kind.
std::vector<uint8_t> ReadJpegPictureFile(const std::string& path, int width, int height);
