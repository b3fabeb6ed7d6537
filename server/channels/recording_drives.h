#pragma once
// Which drives hold recording folders, A to Z. The main window adds up the free space of
// these drives only (of every fixed drive when none is flagged).
#include <array>
#include <string>
#include <vector>

namespace plat {
class Drives;
}

class CRecordingDrives {
public:
    // Clears the flags, then flags the drive of each folder; folders on no known drive
    // flag nothing.
    void Update(const std::vector<std::string>& folders, const plat::Drives& drives);

    // Flag of drive `letter` ('A'..'Z', either case).
    bool IsFlagged(char letter) const;
    bool AnyFlagged() const;
    const std::array<int, 26>& Flags() const { return flags_; }

private:
    std::array<int, 26> flags_{};
};
