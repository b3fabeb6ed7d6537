// Recordings a user opens in the viewer: any file at all. Input: one byte N, N bytes of a
// file name (only its label is parsed: the file itself lies in the scratch folder), a 32-bit
// little-endian length L, L bytes of the day file, then its index file. The playback manager
// opens it into two panes, seeks through it, draws every pane's frames into their buffers
// and plays it forward and back; nothing may read or write past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/day_file_seeds.h"
#include "fuzz/seed_writer.h"
#include "viewer/playback/pane_label.h"
#include "viewer/playback/playback_clock.h"
#include "viewer/playback/playback_manager.h"

namespace {

constexpr int kMostSteps = 6;

class PaneReader : public IPaneDrawer {
public:
    explicit PaneReader(CPlaybackManager& m) : m_(m) {}
    void DrawPanes() override {
        for (int i = 0; i < CPlaybackManager::kEntries; ++i)
            if (m_.Entry(i).shown) m_.ReadCurrentFrame(i, true);
    }
    void DrawStatus() override {}

private:
    CPlaybackManager& m_;
};

// A file name in front of a day-file seed.
FuzzSeed Named(const std::string& name, const FuzzSeed& dayFile) {
    FuzzSeed out;
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), dayFile.begin(), dayFile.end());
    return out;
}

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    const char* const names[] = {"/rec/20040906(CH3).QDR", "C:\\rec\\20040906(Door).QDR", "x)(CH12345678901234"};
    std::vector<FuzzSeed> seeds;
    int n = 0;
    for (const FuzzSeed& dayFile : DayFileSeeds()) seeds.push_back(Named(names[n++ % 3], dayFile));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 1) return 0;
    const size_t nameSize = bytes[0] < size - 1 ? bytes[0] : size - 1;
    const PaneLabel label = LabelFromPath(std::string(reinterpret_cast<const char*>(bytes + 1), nameSize));
    if (label.label.size() > nameSize) std::abort();
    bytes += 1 + nameSize;
    size -= 1 + nameSize;
    const std::string path = WriteDayFileInput(bytes, size);
    if (path.empty()) return 0;

    // The frame buffers carry a guard band each side that must stay untouched.
    static std::vector<uint8_t> buffers[2];
    constexpr size_t kGuard = 64;
    CPlaybackManager manager;
    for (int k = 0; k < 2; ++k) {
        buffers[k].assign(kPanePictureBytes + 2 * kGuard, 0xC3);
        manager.Entry(k).frameBuffer = buffers[k].data() + kGuard;
    }
    if (manager.OpenFile(path) < 0) return 0;
    manager.OpenFile(path);
    manager.SetLayout(235);
    const int64_t start = manager.RangeStart();
    for (int64_t t : {start - 1, start, start + manager.RangeSpan() / 2, manager.RangeEnd()}) {
        const int k = manager.FindFrameByTime(0, t);
        if (k < -1 || (k >= 0 && static_cast<uint32_t>(k) >= manager.Entry(0).frameCount)) std::abort();
        manager.Entry(0).currentFrame = k;
        manager.ReadCurrentFrame(0, true);
    }
    PaneReader drawer(manager);
    CPlaybackClock clock;
    clock.SetRange(manager.RangeStart(), manager.RangeEnd(), manager.RangeSpan());
    clock.SetPlaying(true);
    for (int i = 0; i < kMostSteps && clock.Playing(); ++i) clock.Tick(manager, drawer);
    clock.SetDirection(CPlaybackClock::kBackward);
    clock.SetPlaying(true);
    for (int i = 0; i < kMostSteps && clock.Playing(); ++i) clock.Tick(manager, drawer);
    manager.SwapFiles(0, 1);
    manager.CloseAll();
    for (const auto& b : buffers)
        for (size_t i = 0; i < kGuard; ++i)
            if (b[i] != 0xC3 || b[b.size() - 1 - i] != 0xC3) std::abort();
    return 0;
}
