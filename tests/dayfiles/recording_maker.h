#pragma once
// Makes a real QD20 recording as the recorder does: moving pictures coded with the block
// frame codec at quality 75, gathered in batches, the codec reset after every batch (so each
// batch starts with a key frame). Keeps the pictures that a decoder must give back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/codec/block_frame_codec.h"
#include "lib/dayfiles/record_file.h"
#include "tests/dayfiles/batch_builder.h"

namespace kova_test {

// Picture `n` of a scene: a gradient background with a square that moves a few pixels per
// frame, so that delta frames carry a handful of blocks.
inline std::vector<uint8_t> ScenePicture(int n) {
    std::vector<uint8_t> p(kFrameBytes);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            uint8_t* px = &p[static_cast<size_t>(y * kFrameRowBytes + x * 3)];
            px[0] = static_cast<uint8_t>(x * 255 / kFrameWidth);
            px[1] = static_cast<uint8_t>(y * 255 / kFrameHeight);
            px[2] = static_cast<uint8_t>((x + y) / 3);
        }
    }
    const int sx = (n * 7) % (kFrameWidth - 40), sy = (n * 5) % (kFrameHeight - 40);
    for (int y = sy; y < sy + 40; ++y)
        for (int x = sx; x < sx + 40; ++x) {
            uint8_t* px = &p[static_cast<size_t>(y * kFrameRowBytes + x * 3)];
            px[0] = 250;
            px[1] = static_cast<uint8_t>(n * 13);
            px[2] = 20;
        }
    return p;
}

// Appends `frames` scene pictures to `path` in batches of `perBatch` records, frame n taken
// at `timeOf(n)`. Returns false when coding or appending fails.
inline bool MakeRecording(const std::string& path, int frames, int perBatch,
                          const std::function<plat::SYSTEMTIME(int)>& timeOf) {
    CBlockFrameCodec codec;
    codec.SetQuality(75);
    std::vector<uint8_t> coded(kFrameBytes);
    BatchBuilder batch;
    for (int n = 0; n < frames; ++n) {
        FrameCodecHeader h{};
        int bytes = 0;
        std::vector<uint8_t> picture = ScenePicture(n);
        if (!codec.Encode(&h, picture.data(), coded.data(), kFrameBytes, &bytes)) return false;
        plat::SYSTEMTIME t = timeOf(n);
        batch.Add(codec.GetFramesSinceKey(), coded.data(), bytes, h.codedHeight, h.blockMap, 75, t);
        if (batch.records() == perBatch || n == frames - 1) {
            if (!CRecordFile::AppendQd20Records(path, batch.data(), batch.records(), batch.bytes()))
                return false;
            batch.Clear();
            codec.Reset();
            codec.SetQuality(75);
        }
    }
    return true;
}

// The same with frame n at TestTime(n).
inline bool MakeRecording(const std::string& path, int frames, int perBatch) {
    return MakeRecording(path, frames, perBatch, [](int n) { return TestTime(n); });
}

}  // namespace kova_test
