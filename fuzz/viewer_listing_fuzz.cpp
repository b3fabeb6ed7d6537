// What the viewer reads from a recording folder and its files: file names of any bytes
// listed for a day, and frame times of any values searched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/seed_writer.h"
#include "lib/dayfiles/day_file_name.h"
#include "viewer/listing/frame_time_search.h"
#include "viewer/listing/record_listing.h"

namespace {

// Frame times taken from the input, 16 bytes a frame, as the file's headers could hold them.
class BytesTimes : public FrameTimes {
public:
    BytesTimes(const uint8_t* data, size_t size) : data_(data), count_(static_cast<int>(size / 16)) {}
    int Count() override { return count_; }
    bool Time(int frame, plat::SYSTEMTIME* time) override {
        if (frame < 0 || frame >= count_) std::abort();  // the search asked for a frame the file lacks
        std::memcpy(time, data_ + static_cast<size_t>(frame) * 16, sizeof *time);
        return time->wMilliseconds != 0xFFFF;  // some headers cannot be read
    }

private:
    const uint8_t* data_;
    int count_;
};

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    const std::string names =
        "20261215(CH1).QDR\n20261215(Box1).QDR\n20261216(CH1).QDR\n20261215(CH17)_2.QDR\n"
        "20261215(CH1)_2.qdr\n20261215(CH1).qdr\n";
    seeds.emplace_back(names.begin(), names.end());
    FuzzSeed times;
    for (int s = 0; s < 8; ++s) {
        plat::SYSTEMTIME t{2026, 12, 2, 15, 8, static_cast<uint16_t>(s), static_cast<uint16_t>(s * 7 % 60), 0};
        const auto* p = reinterpret_cast<const uint8_t*>(&t);
        times.insert(times.end(), p, p + sizeof t);
    }
    seeds.push_back(times);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    std::string name;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            names.push_back(name);
            name.clear();
        } else {
            name.push_back(static_cast<char>(data[i]));
        }
    }
    names.push_back(name);
    const std::vector<DayFileItem> items = DayFilesOf(names, dayfile::CivilDayNumber(2026, 12, 15));
    const std::vector<std::string> paths = DayFilePathsFor("/rec", items);
    // Every row gives the path of its own file, and no two rows read the same.
    if (paths.size() != items.size()) std::abort();
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size(); ++j)
            if (items[i].text == items[j].text || items[i].name == items[j].name) std::abort();
    }

    BytesTimes times(data, size);
    const int from = size > 0 ? data[0] * 400 : 0;
    for (const FrameTimeItem& item : SearchFrameTimes(times, from, from + 7200))
        if (item.frame < 0 || item.frame >= times.Count() || item.text.size() != 8) std::abort();
    return 0;
}
