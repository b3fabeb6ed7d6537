#pragma once
// Drive letters over the local disk filesystems: C is the filesystem that holds the program
// folder, D, E, ... the other disks in order of their mount-point paths. A folder's drive
// is found by the device it lies on, so "the drive of a folder" works for any path.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct Drive {
    char letter = 0;          // 'C'..'Z'
    std::string mountPoint;   // where the filesystem is reachable, e.g. "/" or "/srv/video"
    std::string fsType;       // "ext4", "xfs", ...
    dev_t device = 0;         // st_dev of files on it
};

class Drives {
public:
    // The drives of this machine now (from /proc/self/mountinfo and the program folder).
    static Drives Current();
    // The drives described by mountinfo `text`; `programDevice` is the device holding the
    // program folder (C), or 0 when unknown (then the disks are lettered from C by path).
    static Drives FromMountInfo(const std::string& text, dev_t programDevice);

    const std::vector<Drive>& list() const { return drives_; }
    // The drive with `letter` (either case), or nullptr.
    const Drive* Find(char letter) const;
    // Letter of the drive holding `path` (by its device), or 0 when it is on none.
    char DriveOfPath(const std::string& path) const;
    char DriveOfDevice(dev_t device) const;

private:
    std::vector<Drive> drives_;
};

// Bytes free for the caller and total bytes of the filesystem holding `path` (statvfs);
// false when it cannot be asked.
bool DiskSpace(const std::string& path, uint64_t& freeToCaller, uint64_t& total);

}  // namespace plat
