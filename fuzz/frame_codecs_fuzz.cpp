// The two picture decoders that coded frames from files and the network reach: the block
// frame codec (a 164-byte frame header, then its JPEG strip) and whole JPEG pictures.
// Input: a selector byte, then for the block codec a frame header and its data; for JPEG two
// bytes of width and height in 8-pixel steps, then the JPEG stream.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/frame_seeds.h"
#include "fuzz/seed_writer.h"
#include "lib/codec/block_frame_codec.h"
#include "lib/codec/jpeg_codec.h"

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    for (const CodedFrame& f : CodedScene(2, 50)) {
        FuzzSeed s = {0};
        const uint8_t* h = reinterpret_cast<const uint8_t*>(&f.header);
        s.insert(s.end(), h, h + sizeof f.header);
        s.insert(s.end(), f.data.begin(), f.data.end());
        seeds.push_back(s);
    }
    for (auto [w, h] : {std::pair{320, 240}, std::pair{40, 24}}) {
        FuzzSeed s = {1, static_cast<uint8_t>(w / 8), static_cast<uint8_t>(h / 8)};
        const std::vector<uint8_t> jpeg = JpegPicture(w, h, 70);
        s.insert(s.end(), jpeg.begin(), jpeg.end());
        seeds.push_back(s);
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static std::vector<uint8_t> reference(kFrameBytes), output(kFrameBytes);
    static CBlockFrameCodec codec;
    if (data[0] % 2 == 0) {
        if (size < 1 + sizeof(FrameCodecHeader)) return 0;
        FrameCodecHeader header;
        std::memcpy(&header, data + 1, sizeof header);
        const uint8_t* coded = data + 1 + sizeof header;
        const int codedSize = static_cast<int>(size - 1 - sizeof header);
        codec.Decode(&header, 50, reference.data(), coded, codedSize, output.data());
    } else {
        if (size < 3) return 0;
        const int width = (data[1] % 41) * 8, height = (data[2] % 31) * 8;
        codec.Decompress(width, height, 70, data + 3, static_cast<int>(size - 3), output.data(),
                         kFrameBytes, nullptr, 2);
    }
    return 0;
}
