#pragma once
// Writes whole JPEG files (with their tables) for the tests, through libjpeg's stdio
// destination: uniform pictures of a given size and number of components.
#include <cstdio>
#include <string>
#include <vector>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

namespace kova_test {

// A `width` x `height` picture of one colour (`components` 3: red, green, blue; 1: grey `r`).
inline bool WriteUniformJpeg(const std::string& path, int width, int height, int components, int r, int g = 0,
                             int b = 0) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
    for (int x = 0; x < width; ++x) {
        if (components == 3) {
            row[3 * x] = static_cast<JSAMPLE>(r);
            row[3 * x + 1] = static_cast<JSAMPLE>(g);
            row[3 * x + 2] = static_cast<JSAMPLE>(b);
        } else {
            row[x] = static_cast<JSAMPLE>(r);
        }
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

}  // namespace kova_test
