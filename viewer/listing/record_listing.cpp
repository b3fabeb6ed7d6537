#include "viewer/listing/record_listing.h"

#include <algorithm>
#include <string_view>

#include "lib/dayfiles/day_file_name.h"

namespace {

constexpr size_t kDateLength = 8;
constexpr int kCameras = 16;
constexpr std::string_view kNameEnd = ").QDR";

std::string PathIn(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

std::vector<std::string> DayFileLabels(const std::vector<std::string>& names, int64_t day) {
    std::vector<std::string> labels;
    for (const std::string& name : names) {
        int64_t fileDay = 0;
        if (!dayfile::DayFileDate(name, &fileDay) || fileDay != day) continue;
        if (name.size() <= kDateLength || name[kDateLength] != '(') continue;
        // Only a name that the chosen label's path gives back exactly: "x.qdr" or
        // "(CH1)_2.QDR" would be listed and then not found when opened.
        const size_t close = name.size() - kNameEnd.size();
        if (name.size() < kDateLength + 1 + kNameEnd.size() || name.compare(close, kNameEnd.size(), kNameEnd) != 0)
            continue;
        std::string label = name.substr(kDateLength + 1, close - kDateLength - 1);
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
    }
    return labels;
}

int LabelCameraNumber(const std::string& label) {
    if (label.size() < 3 || label.size() > 4 || label.compare(0, 2, "CH") != 0) return 0;
    int n = 0;
    for (size_t i = 2; i < label.size(); ++i) {
        if (label[i] < '0' || label[i] > '9') return 0;
        n = n * 10 + (label[i] - '0');
    }
    // "CH01" is not how the server names camera 1: a label of its own.
    if (label[2] == '0') return 0;
    return n >= 1 && n <= kCameras ? n : 0;
}

std::vector<std::string> DayFilePathsFor(const std::string& folder, const std::string& dayText,
                                         const std::vector<std::string>& selected) {
    bool marked[kCameras + 1] = {};
    for (const std::string& label : selected) marked[LabelCameraNumber(label)] = true;
    std::vector<std::string> paths;
    for (int n = 1; n <= kCameras; ++n)
        if (marked[n]) paths.push_back(PathIn(folder, dayText + "(CH" + std::to_string(n) + ").QDR"));
    for (const std::string& label : selected)
        if (LabelCameraNumber(label) == 0) paths.push_back(PathIn(folder, dayText + "(" + label + ").QDR"));
    return paths;
}
