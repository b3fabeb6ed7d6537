#include "lib/snapshot/channel_snapshot.h"

#include "platform/draw/dc.h"
#include "platform/draw/surface.h"
#include "lib/pictures/image_helpers.h"

std::vector<uint8_t> RenderChannelSnapshot(const uint8_t* frame, const std::string& text) {
    return RenderChannelSnapshot(frame, 320, 240, text);
}

std::vector<uint8_t> RenderChannelSnapshot(const uint8_t* frame, int width, int height, const std::string& text) {
    constexpr int kRowBytes = kSnapshotWidth * 3;
    std::vector<uint8_t> dib(static_cast<size_t>(kRowBytes) * kSnapshotHeight);
    ResizeImageBilinear(width, height, width * 3, frame, kSnapshotWidth, kSnapshotHeight, kRowBytes, dib.data(), nullptr);

    plat::Surface surface(kSnapshotWidth, kSnapshotHeight);
    {
        plat::Dc dc(surface);
        dc.StretchDib({0, 0, kSnapshotWidth, kSnapshotHeight}, kSnapshotWidth, kSnapshotHeight, dib.data());
        dc.TextOut(0, 0, text);
    }
    // Back to bottom-up blue-green-red rows.
    for (int y = 0; y < kSnapshotHeight; ++y) {
        const uint8_t* in = surface.bits() + static_cast<size_t>(y) * surface.stride();
        uint8_t* out = dib.data() + static_cast<size_t>(kSnapshotHeight - 1 - y) * kRowBytes;
        for (int x = 0; x < kSnapshotWidth; ++x) {
            // 0xFFRRGGBB pixels, stored low byte first.
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
        }
    }
    return dib;
}
