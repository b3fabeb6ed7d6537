/*
 * Gives drive letters C to Z to mounted filesystems described by /proc/self/mountinfo.
 * FromMountInfo parses each line and keeps disk filesystem types plus the program's own device. It
 * merges several mounts of one device into the best one, sorts the program's device first and then
 * by mount point, and assigns letters in that order. Current reads the live mountinfo and the
 * device of the program folder. When that device is not listed, it makes it C, mounted at the
 * highest folder still on it, and moves the others up one letter. Lookups go by letter, either
 * case, or by device.
 */
#include "platform/base/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/base/folders.h"

namespace plat {
namespace {

// Filesystems that live on a disk of this machine. Everything else (proc, sysfs, tmpfs,
// cgroup, overlay, network filesystems ...) gets no letter, unless it holds the program.
bool IsDiskFilesystem(const std::string& type) {
    static const char* const kTypes[] = {"ext2", "ext3",  "ext4",  "xfs",     "btrfs",   "vfat",
                                         "exfat", "ntfs", "ntfs3", "f2fs",    "jfs",     "reiserfs",
                                         "zfs",  "hfsplus", "bcachefs", "fuseblk", "msdos", "nilfs2"};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// Mount points escape blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a backslash followed by three octal digits, the first 0 to 3, is decoded, so the
        // value stays within a byte; anything else, such as a trailing backslash, is copied as is.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            // "\134" gives 1*64 + 3*8 + 4 = 92, a backslash.
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct Mount {
    dev_t device;
    std::string root, mountPoint, fsType;
};

// One mountinfo line: id parent major:minor root mount-point options [optional...] - type source super
bool ParseLine(const std::string& line, Mount& m) {
    std::istringstream in(line);
    std::string id, parent, majmin, root, point, options, field;
    if (!(in >> id >> parent >> majmin >> root >> point >> options)) return false;
    // Skips the optional fields up to the "-" separator; a line without one is rejected just
    // after.
    while (in >> field && field != "-") {
    }
    if (field != "-" || !(in >> m.fsType)) return false;
    unsigned major = 0, minor = 0;
    char colon = 0;
    std::istringstream mm(majmin);
    // "8:1" gives major 8, minor 1; the separator must be a colon.
    if (!(mm >> major >> colon >> minor) || colon != ':') return false;
    m.device = makedev(major, minor);
    m.root = Unescape(root);
    m.mountPoint = Unescape(point);
    // Only absolute mount points are kept.
    return !m.mountPoint.empty() && m.mountPoint.front() == '/';
}

// Of several mounts of one device (bind mounts), the one of the whole filesystem wins,
// then the shortest mount-point path.
bool BetterMount(const Mount& a, const Mount& b) {
    bool aWhole = a.root == "/", bWhole = b.root == "/";
    // A mount of the whole filesystem (root "/") beats a bind of a subfolder. Ties go to the
    // shorter path and then the smaller string, so the pick does not depend on line order.
    if (aWhole != bWhole) return aWhole;
    if (a.mountPoint.size() != b.mountPoint.size()) return a.mountPoint.size() < b.mountPoint.size();
    return a.mountPoint < b.mountPoint;
}

}  // namespace

Drives Drives::FromMountInfo(const std::string& text, dev_t programDevice) {
    std::vector<Mount> mounts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        Mount m;
        if (!ParseLine(line, m)) continue;
        // Other filesystem types are dropped unless they hold the program.
        if (m.device != programDevice && !IsDiskFilesystem(m.fsType)) continue;
        auto same = std::find_if(mounts.begin(), mounts.end(), [&](const Mount& o) { return o.device == m.device; });
        if (same == mounts.end()) mounts.push_back(m);
        else if (BetterMount(m, *same)) *same = m;
    }
    std::sort(mounts.begin(), mounts.end(), [&](const Mount& a, const Mount& b) {
        bool aProgram = a.device == programDevice, bProgram = b.device == programDevice;
        // The program's device sorts first, so it gets C whenever it is in the list.
        if (aProgram != bProgram) return aProgram;
        return a.mountPoint < b.mountPoint;
    });
    Drives d;
    char letter = 'C';
    for (const Mount& m : mounts) {
        // Letters C to Z allow 24 drives; further mounts get none.
        if (letter > 'Z') break;
        d.drives_.push_back(Drive{letter++, m.mountPoint, m.fsType, m.device});
    }
    return d;
}

Drives Drives::Current() {
    std::ifstream in("/proc/self/mountinfo");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct stat st {};
    const std::string folder = ProgramFolder();
    // If the stat fails, program stays 0 and the fallback below is skipped.
    dev_t program = stat(folder.c_str(), &st) == 0 ? st.st_dev : 0;
    Drives d = FromMountInfo(text, program);
    if (program != 0 && d.DriveOfDevice(program) == 0) {
        // In a chroot or a container the program's filesystem may be mounted outside what
        // mountinfo shows us; it is still drive C, mounted where its device begins.
        std::string point = folder;
        // Climbs while the parent is on the same device; it stops at "/", at an empty parent, or
        // at a stat failure.
        while (point != "/") {
            std::string parent = ParentFolder(point);
            struct stat up {};
            if (parent.empty() || stat(parent.c_str(), &up) != 0 || up.st_dev != program) break;
            point = parent;
        }
        Drives withProgram;
        // The filesystem type of this drive is not known here, so it is left empty.
        withProgram.drives_.push_back(Drive{'C', point, std::string(), program});
        for (const Drive& other : d.drives_) {
            // C plus 23 others fill the 24 letters.
            if (withProgram.drives_.size() >= 24) break;
            Drive next = other;
            // Letters are given again by position, so each earlier drive moves up one letter.
            next.letter = static_cast<char>('C' + withProgram.drives_.size());
            withProgram.drives_.push_back(next);
        }
        return withProgram;
    }
    return d;
}

const Drive* Drives::Find(char letter) const {
    // Lowercase letters are folded, so 'd' finds D.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    for (const Drive& d : drives_)
        if (d.letter == letter) return &d;
    return nullptr;
}

char Drives::DriveOfDevice(dev_t device) const {
    for (const Drive& d : drives_)
        if (d.device == device) return d.letter;
    // 0 means no drive holds the device.
    return 0;
}

char Drives::DriveOfPath(const std::string& path) const {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return DriveOfDevice(st.st_dev);
}

bool DiskSpace(const std::string& path, uint64_t& freeToCaller, uint64_t& total) {
    struct statvfs s {};
    if (statvfs(path.c_str(), &s) != 0) return false;
    // f_bavail counts the blocks open to unprivileged callers, for example 1000 blocks of 4096
    // bytes give 4096000.
    freeToCaller = static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
    total = static_cast<uint64_t>(s.f_blocks) * s.f_frsize;
    return true;
}

}  // namespace plat
