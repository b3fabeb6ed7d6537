#include "lib/pictures/jpeg_file_encode.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

namespace {

struct EncodeErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg must not be returned into after a fatal error (its default ends the process).
[[noreturn]] void OnFatalError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<EncodeErrors*>(cinfo->err)->jump, 1);
}

void OutputNothing(j_common_ptr) {}

// Into memory that libjpeg allocates; the caller frees *out with free(), also after a
// failure. Kept apart so that no object with a destructor lives across the longjmp.
bool Compress(int width, int height, int quality, const uint8_t* rgb, unsigned char** out, unsigned long* outSize) {
    EncodeErrors errors;
    jpeg_compress_struct cinfo{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnFatalError;
    errors.pub.output_message = OutputNothing;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg only reads its input rows; its row type is simply not const.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

std::string EncodeJpegFile(int width, int height, int quality, const uint8_t* rgb) {
    if (width <= 0 || height <= 0 || !rgb) return {};
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const bool compressed = Compress(width, height, quality, rgb, &jpeg, &jpegSize);
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(jpeg, &std::free);
    if (!compressed || !jpeg) return {};
    return std::string(reinterpret_cast<const char*>(jpeg), jpegSize);
}
