#include "server/channels/alarm_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "lib/pictures/image_helpers.h"
#include "lib/pictures/jpeg_file_encode.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kRowBytes = kWidth * 3;
constexpr int kQuality = 65;

bool WriteAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// This user's own folder for the snapshots inside the temporary folder, made 0700 when
// missing. A folder of that name that is not a folder, belongs to another user or lets
// others in is not used: the pictures show what the cameras see.
std::string PrivateFolder() {
    std::string folder = TempFolder();
    if (folder.back() != '/') folder += '/';
    folder += "kova-alarm-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return {};
    return folder;
}

}  // namespace

std::string WriteAlarmSnapshot(const uint8_t* frame) {
    std::vector<uint8_t> rgb(static_cast<size_t>(kRowBytes) * kHeight);
    DibToRgb24(kWidth, kHeight, frame, rgb.data());

    const std::string jpeg = EncodeJpegFile(kWidth, kHeight, kQuality, rgb.data());
    if (jpeg.empty()) return {};

    std::string path = PrivateFolder();
    if (path.empty()) return {};
    path += "/alarmXXXXXX.jpg";
    const int fd = mkostemps(path.data(), 4, O_CLOEXEC);  // mode 0600
    if (fd < 0) return {};
    const bool written = WriteAll(fd, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(path.c_str());
        return {};
    }
    return path;
}
