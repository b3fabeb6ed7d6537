#pragma once
// Counts what the monitoring client's day files hold for one camera.
#include <filesystem>
#include <string>

#include "lib/dayfiles/qd20_reader.h"

namespace kova_test {

// Records of camera `name` in the day files of `folder` (0 when there are none).
inline int RecordedFrames(const std::string& folder, const std::string& name) {
    int frames = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().find("(" + name + ").QDR") == std::string::npos) continue;
        CQd20Reader reader;
        if (reader.Open(entry.path().string()) == 1) frames += reader.GetFrameCount();
    }
    return frames;
}

}  // namespace kova_test
