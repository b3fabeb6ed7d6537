/*
 * Makes deterministic camera-like test pictures, measures how far two pictures differ, and runs
 * stock libjpeg as a reference for the codec tests. MakeScene writes width × height RGB triples,
 * row by row, into a caller buffer or a new vector. Psnr compares two pictures of the same size.
 * PlainJpeg compresses and decompresses whole streams with the library defaults and the fast
 * integer DCT. Any libjpeg error aborts the process instead of returning, so callers never see a
 * partial result.
 */
#pragma once
// Pictures and plain-libjpeg helpers shared by the codec tests and the codec benchmark.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace codec_fixtures {

using Bytes = std::vector<uint8_t>;

// A camera-like 24-bit picture: sky and ground gradients, two fixed buildings, an object
// that moves with `frame`, and light sensor noise that differs per frame. Deterministic.
inline void MakeScene(int frame, uint8_t* out, int width = 320, int height = 240, int noise = 2) {
    // The seed mixes in the frame number, so each frame gets its own noise. The state then steps
    // as a linear congruential generator once per pixel.
    uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(frame * 7919);
    // The object moves 5 pixels per frame and wraps over width + 40, starting 40 pixels off the
    // left edge. At width 320, frame 0 gives -40, frame 8 gives 0, and frame 80 gives 400 % 360 -
    // 40 = 0 again.
    const int objectX = (frame * 5) % (width + 40) - 40;
    // The object's top bobs up to 20 rows either side of the middle row.
    const int objectY = height / 2 + static_cast<int>(20 * std::sin(frame * 0.2));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            // The top two fifths are sky and the rest is ground. Later layers overwrite these
            // colours, and the moving object, drawn last, covers everything.
            if (y < height * 2 / 5) {
                r = 90 + y / 2, g = 130 + y / 3, b = 200 - y / 4;
            } else {
                r = 70 + x / 16, g = 90 + (y - height / 2) / 4, b = 60 + x / 20;
            }
            if (x > width / 8 && x < width * 3 / 8 && y > height / 5 && y < height * 4 / 5) {
                // Windows form a grid: every third 6-pixel column in every other 8-row band.
                const bool window = (x / 6) % 3 == 0 && (y / 8) % 2 == 0;
                r = window ? 220 : 140, g = window ? 210 : 120, b = window ? 150 : 110;
            }
            if (x > width * 5 / 8 && x < width * 7 / 8 && y > height / 3 && y < height * 4 / 5) {
                r = 180 - y / 8, g = 170 - y / 8, b = 160 - y / 8;
            }
            if (x >= objectX && x < objectX + 36 && y >= objectY && y < objectY + 28) {
                r = 200, g = 40 + (x - objectX) * 3, b = 30;
            }
            state = state * 1664525u + 1013904223u;
            // Takes the top byte of the state into [-noise, noise]; with noise 2, (state >> 24) %
            // 5 - 2 gives -2..2. The same offset goes to all three channels before clamping.
            const int n = noise > 0 ? static_cast<int>((state >> 24) % (2 * noise + 1)) - noise : 0;
            uint8_t* p = out + (static_cast<size_t>(y) * width + x) * 3;
            p[0] = static_cast<uint8_t>(std::clamp(r + n, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(g + n, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(b + n, 0, 255));
        }
    }
}

inline Bytes MakeScene(int frame, int width = 320, int height = 240, int noise = 2) {
    Bytes picture(static_cast<size_t>(width) * height * 3);
    MakeScene(frame, picture.data(), width, height, noise);
    return picture;
}

// b must hold at least a.size() bytes. Identical pictures give 99 in place of infinity. Otherwise
// the result is 10·log10(255² / mean squared error).
inline double Psnr(const Bytes& a, const Bytes& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    if (sum == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// libjpeg as an ordinary program uses it: a complete stream with its tables (and a JFIF
// header), the fast integer DCT like the codec. `out` is reused and grown as needed.
struct PlainJpeg {
    // A helper that fails has a bug of its own; stop at once.
    [[noreturn]] static void Fail(j_common_ptr) {
        std::fprintf(stderr, "plain libjpeg failed\n");
        std::abort();
    }

    // Returns the stream length; the stream is the first `size` bytes of out, and out is not
    // shrunk to fit.
    static size_t Compress(const uint8_t* rgb, int width, int height, int quality, Bytes& out,
                           int components = 3, J_COLOR_SPACE space = JCS_RGB) {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        err.error_exit = Fail;
        jpeg_create_compress(&cinfo);
        // Only an empty vector is sized, to the raw picture plus 4096 bytes. A vector that already
        // holds data keeps its size as the starting capacity.
        if (out.empty()) out.resize(static_cast<size_t>(width) * height * components + 4096);
        unsigned char* buffer = out.data();
        unsigned long size = out.size();
        // jpeg_mem_dest writes into out's storage. If that fills up, libjpeg allocates a larger
        // buffer of its own and updates buffer and size.
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = width;
        cinfo.image_height = height;
        cinfo.input_components = components;
        cinfo.in_color_space = space;
        jpeg_set_defaults(&cinfo);
        cinfo.dct_method = JDCT_IFAST;
        // The TRUE keeps every quantisation value within baseline's 8-bit range.
        jpeg_set_quality(&cinfo, quality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            // JSAMPROW is not const, so the cast is needed; libjpeg only reads input rows.
            JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * width * components);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        if (buffer != out.data()) {  // libjpeg had to grow the buffer itself
            // The grown buffer was allocated by libjpeg with malloc, so its bytes are copied into
            // out and it is released with free.
            out.assign(buffer, buffer + size);
            free(buffer);
        }
        return size;
    }

    // picture is resized to the dimensions and component count read from the stream's header, not
    // to any size the caller expects.
    static void Decompress(const uint8_t* data, size_t size, Bytes& picture) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        err.error_exit = Fail;
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data, size);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.dct_method = JDCT_IFAST;
        jpeg_start_decompress(&cinfo);
        const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
        picture.resize(rowBytes * cinfo.output_height);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = picture.data() + cinfo.output_scanline * rowBytes;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
    }
};

}  // namespace codec_fixtures
