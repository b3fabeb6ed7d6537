#include "lib/pictures/jpeg_picture_file.h"

#include <csetjmp>
#include <cstdio>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool warned = false;
};

void ErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// A warning means damaged data: the picture is refused rather than shown half decoded.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) reinterpret_cast<ErrorManager*>(cinfo->err)->warned = true;
}

void SilentOutput(j_common_ptr) {}

// Decodes from `file` into `rgb`; false on any failure. Kept apart from the caller so that
// no object with a destructor lives across the longjmp.
bool Decode(std::FILE* file, int width, int height, uint8_t* rgb) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.pub.output_message = SilentOutput;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    if (static_cast<int>(cinfo.image_width) != width || static_cast<int>(cinfo.image_height) != height ||
        cinfo.num_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    while (cinfo.output_scanline < cinfo.output_height && !err.warned) {
        JSAMPROW row = rgb + cinfo.output_scanline * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    const bool ok = !err.warned && cinfo.output_scanline == cinfo.output_height;
    if (ok) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return ok && !err.warned;
}

}  // namespace

std::vector<uint8_t> ReadJpegPictureFile(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return {};
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    const bool ok = Decode(file, width, height, rgb.data());
    std::fclose(file);
    if (!ok) return {};
    return rgb;
}
