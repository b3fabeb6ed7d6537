// A recording day file and its index as a disk, a copied folder or a crash may leave them.
// Input: a 32-bit little-endian length L, then L bytes of the data file, then the index file.
// Both readers read it in memory, and an append to it as a file then has to adopt or cut what
// it finds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz/frame_seeds.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/seed_writer.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd10_reader.h"
#include "lib/dayfiles/qd20_reader.h"
#include "lib/dayfiles/record_file.h"

namespace {

constexpr int kMostFramesRead = 12;

void Append(FuzzSeed& out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}
void AppendLe(FuzzSeed& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

plat::SYSTEMTIME SeedTime(int second) {
    plat::SYSTEMTIME t{};
    t.wYear = 2004;
    t.wMonth = 9;
    t.wDay = 6;
    t.wHour = 12;
    t.wSecond = static_cast<uint16_t>(second);
    return t;
}

FuzzSeed Seed(const FuzzSeed& data, const FuzzSeed& index) {
    FuzzSeed out;
    AppendLe(out, data.size(), 4);
    Append(out, data.data(), data.size());
    Append(out, index.data(), index.size());
    return out;
}

// A batch of QD20 records with batch-relative next offsets, as the recorder hands them over.
FuzzSeed Qd20Batch(const std::vector<CodedFrame>& frames, int first) {
    FuzzSeed batch;
    for (size_t i = 0; i < frames.size(); ++i) {
        Qd20FrameHeader h{};
        h.framesSinceKey = static_cast<uint8_t>(i);
        std::memcpy(h.blockMap, frames[i].header.blockMap, sizeof h.blockMap);
        h.codedHeight = frames[i].header.codedHeight;
        h.quality = 40;
        h.jpegBytes = static_cast<int32_t>(frames[i].data.size());
        h.time = SeedTime(first + static_cast<int>(i));
        h.nextOffset = batch.size() + sizeof h + frames[i].data.size();
        Append(batch, &h, sizeof h);
        Append(batch, frames[i].data.data(), frames[i].data.size());
    }
    return batch;
}

void ReadFrames(CQd10Reader& reader, std::vector<uint8_t>& picture) {
    const int count = reader.GetFrameCount();
    FrameInfo info{};
    for (int k = 0; k < count && k < kMostFramesRead; ++k) reader.ReadFrame(k, &info, picture.data());
    if (count > kMostFramesRead) reader.ReadFrame(count - 1, &info, picture.data());
    reader.Close();
}

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    // QD20: a head, one batch of a key frame and two delta frames, and its index.
    const std::vector<CodedFrame> frames = CodedScene(3, 40);
    FuzzSeed data = {'Q', 'D', '2', '0', 0};
    AppendLe(data, frames.size(), 4);
    FuzzSeed batch = Qd20Batch(frames, 0), index;
    for (size_t at = 0; at < batch.size();) {
        Qd20FrameHeader h;
        std::memcpy(&h, batch.data() + at, sizeof h);
        AppendLe(index, data.size() + at, 8);
        const uint64_t next = h.nextOffset;
        h.nextOffset += data.size();
        std::memcpy(batch.data() + at, &h, sizeof h);
        at = next;
    }
    Append(data, batch.data(), batch.size());
    seeds.push_back(Seed(data, index));
    seeds.push_back(Seed(data, {}));  // the index is rebuilt
    // A damaged middle record and no index: the rebuild goes on at the record after it.
    FuzzSeed damaged = data;
    const uint64_t second = index.size() >= 16 ? index[8] | (uint64_t{index[9]} << 8) | (uint64_t{index[10]} << 16) : 0;
    if (second && second + offsetof(Qd20FrameHeader, time) + 2 < damaged.size())
        damaged[second + offsetof(Qd20FrameHeader, time) + 2] = 13;  // the month
    seeds.push_back(Seed(damaged, {}));
    // QD10: two whole JPEG pictures of two sizes.
    FuzzSeed old = {'Q', 'D', '1', '0', 0, 0}, oldIndex;
    AppendLe(old, 2, 4);
    for (auto [w, h] : {std::pair{320, 240}, std::pair{160, 120}}) {
        const std::vector<uint8_t> jpeg = JpegPicture(w, h, 60);
        AppendLe(oldIndex, old.size(), 8);
        Qd10FrameHeader r{};
        r.width = w;
        r.height = h;
        r.quality = 60;
        r.dataBytes = static_cast<int32_t>(jpeg.size());
        r.time = SeedTime(w / 10);
        r.nextOffset = old.size() + sizeof r + jpeg.size();
        Append(old, &r, sizeof r);
        Append(old, jpeg.data(), jpeg.size());
    }
    seeds.push_back(Seed(old, oldIndex));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 4) return 0;
    size_t dataSize = 0;
    for (int i = 0; i < 4; ++i) dataSize |= static_cast<size_t>(bytes[i]) << (8 * i);
    bytes += 4;
    size -= 4;
    if (dataSize > size) dataSize = size;

    // Read in memory, as the readers read any bytes: no file is written for them.
    const std::span<const uint8_t> data(bytes, dataSize), index(bytes + dataSize, size - dataSize);
    static std::vector<uint8_t> picture(kFrameBytes);
    // Kept from input to input, as a viewer keeps its reader from file to file: a reader's
    // position cache is half a megabyte to clear.
    static CQd10Reader old;
    static CQd20Reader current;
    if (old.Open(data, index) == 1) ReadFrames(old, picture);
    if (current.Open(data, index) == 1) ReadFrames(current, picture);

    // An append to a damaged file must refuse it or leave a file both readers still read.
    // Appends lock and sync files, so the files are written only for data an append may
    // take: none at all, or the current format's (anything else it refuses by its magic).
    if (!data.empty() && (data.size() < dayfile::kMagicSize ||
                          std::memcmp(data.data(), dayfile::kQd20Magic, dayfile::kMagicSize) != 0))
        return 0;
    static const std::string path = ScratchFolder() + "/20040906(CH1).QDR";
    std::remove(dayfile::IndexFilePath(path).c_str());
    std::remove(dayfile::PlainIndexFilePath(path).c_str());
    ReplaceFile(path, bytes, dataSize);
    if (!index.empty()) ReplaceFile(dayfile::IndexFilePath(path), index.data(), index.size());
    static FuzzSeed batch = Qd20Batch(CodedScene(2, 30), 30);
    FuzzSeed copy = batch;
    if (CRecordFile::AppendQd20Records(path, copy.data(), 2, static_cast<int>(copy.size())) == 1) {
        if (current.Open(path) != 1) std::abort();
        ReadFrames(current, picture);
    }
    return 0;
}
