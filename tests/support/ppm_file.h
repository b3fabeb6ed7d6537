#pragma once
// Binary PPM pictures (P6, 8 bits a sample), as pdftoppm writes the pages tests print.
#include <cstdint>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace kova_test {

struct Ppm {
    int width = 0, height = 0;
    std::string pixels;  // RGB rows, top first
    const uint8_t* At(int x, int y) const {
        return reinterpret_cast<const uint8_t*>(pixels.data()) + (static_cast<size_t>(y) * width + x) * 3;
    }
};

// The picture in the file at `path`; width 0 when it is no complete P6 picture.
inline Ppm ReadPpm(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    Ppm p;
    in >> magic >> p.width >> p.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255) return {};
    p.pixels = bytes.substr(static_cast<size_t>(in.tellg()));
    if (p.pixels.size() < static_cast<size_t>(p.width) * p.height * 3) return {};
    return p;
}

}  // namespace kova_test
