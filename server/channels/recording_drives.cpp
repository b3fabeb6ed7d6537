/*
 * Keeps one flag per drive letter and rebuilds all of them from the folders' drives on each
 * Update.
 */
#include "server/channels/recording_drives.h"

#include <algorithm>

#include "platform/base/drives.h"

namespace {
int IndexOf(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    // Example: 'c' becomes 'C' and index 2. A non-letter gives -1, which both callers skip.
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}
}  // namespace

void CRecordingDrives::Update(const std::vector<std::string>& folders, const plat::Drives& drives) {
    flags_.fill(0);
    for (const std::string& folder : folders) {
        const int i = IndexOf(drives.DriveOfPath(folder));
        if (i >= 0) flags_[static_cast<size_t>(i)] = 1;
    }
}

bool CRecordingDrives::IsFlagged(char letter) const {
    const int i = IndexOf(letter);
    return i >= 0 && flags_[static_cast<size_t>(i)] != 0;
}

bool CRecordingDrives::AnyFlagged() const {
    return std::any_of(flags_.begin(), flags_.end(), [](int f) { return f != 0; });
}
