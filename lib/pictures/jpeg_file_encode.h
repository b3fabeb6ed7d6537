#pragma once
// Complete JPEG files (JFIF, tables included, unlike the recording codec's abbreviated
// streams) from top-down RGB pictures, as the snapshots and alarm mails carry them.
#include <cstdint>
#include <string>

// The bytes of a baseline JPEG file of `width` x `height` from tightly packed top-down RGB
// rows at `rgb`, with libjpeg's defaults at `quality`. Empty when libjpeg fails.
std::string EncodeJpegFile(int width, int height, int quality, const uint8_t* rgb);
