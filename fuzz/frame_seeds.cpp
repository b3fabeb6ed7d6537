/*
 * Builds the pictures and coded frames that the video targets' seeds start from. ScenePicture
 * draws frame n of a moving-square scene. CodedScene codes successive scene frames through one
 * CBlockFrameCodec and keeps each frame's header with its bytes. JpegPicture compresses a fixed
 * byte pattern. Any coding failure aborts the run.
 */
#include "fuzz/frame_seeds.h"

#include <cstdlib>

#include "lib/codec/block_frame_codec.h"
#include "lib/codec/jpeg_codec.h"

std::vector<uint8_t> ScenePicture(int n) {
    std::vector<uint8_t> p(kFrameBytes);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            // Rows are kFrameRowBytes apart and each pixel takes three bytes, so pixel (x, y)
            // starts at y * kFrameRowBytes + 3 * x.
            uint8_t* px = &p[static_cast<size_t>(y * kFrameRowBytes + x * 3)];
            // The 32x32 square's left edge moves 9 pixels a frame: frame 2 covers x 18 to 49 on
            // rows 100 to 131.
            const bool square = x >= n * 9 && x < n * 9 + 32 && y >= 100 && y < 132;
            px[0] = square ? 250 : static_cast<uint8_t>(x * 255 / kFrameWidth);
            px[1] = square ? 40 : static_cast<uint8_t>(y * 255 / kFrameHeight);
            px[2] = static_cast<uint8_t>((x + y) / 3);
        }
    return p;
}

std::vector<CodedFrame> CodedScene(int count, int quality) {
    CBlockFrameCodec codec;
    codec.SetQuality(quality);
    std::vector<CodedFrame> frames;
    std::vector<uint8_t> out(kFrameBytes);
    for (int n = 0; n < count; ++n) {
        CodedFrame f;
        int bytes = 0;
        // The same codec object codes all frames in order. A failed encode aborts, so no seed is
        // built from a partial frame.
        if (!codec.Encode(&f.header, ScenePicture(n).data(), out.data(), kFrameBytes, &bytes)) std::abort();
        // Only the byte count the encoder reported is kept from the full-frame buffer.
        f.data.assign(out.begin(), out.begin() + bytes);
        frames.push_back(std::move(f));
    }
    return frames;
}

std::vector<uint8_t> JpegPicture(int width, int height, int quality) {
    std::vector<uint8_t> pic(static_cast<size_t>(width * height * 3));
    // Fixed pattern: byte i is i * 7 / 5 cut to eight bits (i = 10 gives 14), so every call draws
    // the same picture.
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(i * 7 / 5);
    std::vector<uint8_t> out(kFrameBytes);
    int n = 0;
    if (!CJpegCodec().Compress(width, height, quality, pic.data(), out.data(), kFrameBytes, &n, 2)) std::abort();
    // The output must fit in kFrameBytes, and is then cut to the n bytes written.
    out.resize(static_cast<size_t>(n));
    return out;
}
