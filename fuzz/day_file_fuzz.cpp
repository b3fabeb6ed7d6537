// A recording day file and its index as a disk, a copied folder or a crash may leave them.
// Input: a 32-bit little-endian length L, then L bytes of the data file, then the index file.
// Both readers open it, read its frames, and an append then has to adopt or cut what it finds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/day_file_seeds.h"
#include "fuzz/frame_seeds.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/seed_writer.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd10_reader.h"
#include "lib/dayfiles/qd20_reader.h"
#include "lib/dayfiles/record_file.h"

namespace {

constexpr int kMostFramesRead = 12;

void ReadFrames(CQd10Reader& reader, std::vector<uint8_t>& picture) {
    const int count = reader.GetFrameCount();
    FrameInfo info{};
    for (int k = 0; k < count && k < kMostFramesRead; ++k) reader.ReadFrame(k, &info, picture.data());
    if (count > kMostFramesRead) reader.ReadFrame(count - 1, &info, picture.data());
    reader.Close();
}

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() { return DayFileSeeds(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string path = WriteDayFileInput(bytes, size);
    if (path.empty()) return 0;
    static std::vector<uint8_t> picture(kFrameBytes);

    // Kept from input to input, as a viewer keeps its reader from file to file: a reader's
    // position cache is half a megabyte to clear.
    static CQd10Reader old;
    static CQd20Reader current;
    if (old.Open(path) == 1) ReadFrames(old, picture);
    if (current.Open(path) == 1) ReadFrames(current, picture);

    // An append to a damaged file must refuse it or leave a file both readers still read.
    static FuzzSeed batch = Qd20Batch(CodedScene(2, 30), 30);
    FuzzSeed copy = batch;
    if (CRecordFile::AppendQd20Records(path, copy.data(), 2, static_cast<int>(copy.size())) == 1) {
        if (current.Open(path) != 1) std::abort();
        ReadFrames(current, picture);
    }
    return 0;
}
