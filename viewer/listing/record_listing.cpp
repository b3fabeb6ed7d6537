#include "viewer/listing/record_listing.h"

#include <algorithm>
#include <string_view>

#include "lib/dayfiles/day_file_name.h"

namespace {

constexpr size_t kDateLength = 8;
constexpr size_t kExtensionLength = 4;  // ".QDR", in any case
constexpr int kCameras = 16;
// More files of one day than the recorder ever makes, and few enough digits to read safely.
constexpr int kMostParts = 9999;

std::string PathIn(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// "_<n>" with n from 2 and no leading zero, as the recorder numbers a day's later files; 0
// for anything else.
int PartNumber(std::string_view suffix) {
    if (suffix.size() < 2 || suffix.size() > 5 || suffix[0] != '_' || suffix[1] == '0') return 0;
    int n = 0;
    for (char c : suffix.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 2 && n <= kMostParts ? n : 0;
}

// The label and part of a day file name whose date and extension were checked; false for a
// name of another form.
bool SplitDayFileName(const std::string& name, std::string* label, int* part) {
    if (name.size() < kDateLength + 1 + 1 + kExtensionLength || name[kDateLength] != '(') return false;
    const std::string_view title(name.data(), name.size() - kExtensionLength);
    const size_t close = title.rfind(')');
    if (close == std::string_view::npos || close <= kDateLength) return false;
    const std::string_view after = title.substr(close + 1);
    *part = after.empty() ? 1 : PartNumber(after);
    if (*part == 0) return false;
    label->assign(title.substr(kDateLength + 1, close - kDateLength - 1));
    return true;
}

}  // namespace

std::vector<DayFileItem> DayFilesOf(const std::vector<std::string>& names, int64_t day) {
    std::vector<DayFileItem> items;
    auto listed = [&items](auto DayFileItem::*field, const std::string& value) {
        return std::any_of(items.begin(), items.end(), [&](const DayFileItem& i) { return i.*field == value; });
    };
    for (const std::string& name : names) {
        int64_t fileDay = 0;
        if (!dayfile::DayFileDate(name, &fileDay) || fileDay != day || listed(&DayFileItem::name, name)) continue;
        DayFileItem item;
        std::string label;
        if (!SplitDayFileName(name, &label, &item.part)) continue;
        item.name = name;
        item.camera = LabelCameraNumber(label);
        item.text = item.part == 1 ? label : label + "_" + std::to_string(item.part);
        if (listed(&DayFileItem::text, item.text)) item.text = name;
        // A name can read like another file's row; a number then tells the two apart.
        for (int n = 2; listed(&DayFileItem::text, item.text); ++n) item.text = name + " " + std::to_string(n);
        items.push_back(std::move(item));
    }
    return items;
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

std::vector<std::string> DayFilePathsFor(const std::string& folder, const std::vector<DayFileItem>& selected) {
    std::vector<const DayFileItem*> cameras;
    for (const DayFileItem& item : selected)
        if (item.camera != 0) cameras.push_back(&item);
    std::stable_sort(cameras.begin(), cameras.end(), [](const DayFileItem* a, const DayFileItem* b) {
        return a->camera != b->camera ? a->camera < b->camera : a->part < b->part;
    });
    std::vector<std::string> paths;
    for (const DayFileItem* item : cameras) paths.push_back(PathIn(folder, item->name));
    for (const DayFileItem& item : selected)
        if (item.camera == 0) paths.push_back(PathIn(folder, item.name));
    return paths;
}
