/*
 * Renders a channel snapshot as a 24-bit bottom-up DIB. The frame is resized into a 640x480
 * buffer, drawn onto a surface, and has the text written over it. SurfaceToDib24 then reads the
 * surface back into the same buffer, which is returned.
 */
#include "lib/snapshot/channel_snapshot.h"

#include "platform/draw/dc.h"
#include "platform/draw/surface.h"
#include "lib/pictures/image_helpers.h"

std::vector<uint8_t> RenderChannelSnapshot(const uint8_t* frame, const std::string& text) {
    // The short form takes the camera's 320x240 frame.
    return RenderChannelSnapshot(frame, 320, 240, text);
}

std::vector<uint8_t> RenderChannelSnapshot(const uint8_t* frame, int width, int height, const std::string& text) {
    constexpr int kRowBytes = kSnapshotWidth * 3;
    std::vector<uint8_t> dib(static_cast<size_t>(kRowBytes) * kSnapshotHeight);
    // Source rows are taken as exactly width x 3 bytes with no padding. For example, a 320-wide
    // frame has 960-byte rows, and the output has 1920-byte rows.
    ResizeImageBilinear(width, height, width * 3, frame, kSnapshotWidth, kSnapshotHeight, kRowBytes, dib.data(), nullptr);

    plat::Surface surface(kSnapshotWidth, kSnapshotHeight);
    {
        plat::Dc dc(surface);
        dc.StretchDib({0, 0, kSnapshotWidth, kSnapshotHeight}, kSnapshotWidth, kSnapshotHeight, dib.data());
        dc.TextOut(0, 0, text);
    }
    // The buffer is reused, since its 640x480x3 size matches the surface.
    SurfaceToDib24(surface, dib.data());
    return dib;
}

void SurfaceToDib24(const plat::Surface& surface, uint8_t* dib) {
    // Back to bottom-up blue-green-red rows.
    const int width = surface.width(), height = surface.height();
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = surface.bits() + static_cast<size_t>(y) * surface.stride();
        // Surface row y goes to DIB row height-1-y; of 480 rows, row 0 lands at row 479.
        uint8_t* out = dib + static_cast<size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            // 0xFFRRGGBB pixels, stored low byte first.
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
        }
    }
}
