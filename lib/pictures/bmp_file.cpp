/*
 * Assembles a 24-bit BMP file in memory: the 14-byte file header written field by field in
 * little-endian order, then the 40-byte information header from InitBitmapInfo24 (without its
 * colour entry), then the DIB's pixel bytes unchanged.
 */
#include "lib/pictures/bmp_file.h"

#include <cstring>

#include "lib/pictures/image_helpers.h"

namespace {
void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

std::string MakeBmpFile24(int width, int height, const uint8_t* dib) {
    const uint32_t pixels = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3;
    // 14 + 40 = 54. For example, 4 x 2 pixels give 24 pixel bytes and a file size of 78.
    const uint32_t offset = 14 + sizeof(BitmapInfoHeader);
    std::string out;
    out.reserve(offset + pixels);
    out += "BM";
    PutU32(out, offset + pixels);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU32(out, offset);
    BitmapInfo24 info;
    InitBitmapInfo24(&info, width, height);
    out.append(reinterpret_cast<const char*>(&info.header), sizeof info.header);
    out.append(reinterpret_cast<const char*>(dib), pixels);
    return out;
}
