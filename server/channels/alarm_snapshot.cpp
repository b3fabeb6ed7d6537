#include "server/channels/alarm_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "lib/pictures/image_helpers.h"
#include "lib/pictures/jpeg_file_encode.h"
#include "platform/base/file_handle.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kRowBytes = kWidth * 3;
constexpr int kQuality = 65;

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// This user's own folder for the snapshots inside the temporary folder, made 0700 when
// missing. A folder of that name that is not a folder, belongs to another user or lets
// others in is not used: the pictures show what the cameras see.
std::string PrivateFolder() {
    const std::string folder = plat::JoinPath(TempFolder(), "kova-alarm-" + std::to_string(geteuid()));
    return plat::MakeOwnPrivateFolder(folder) ? folder : std::string();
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
    const bool written = plat::WriteAll(fd, jpeg);
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        plat::RemoveFile(path);
        return {};
    }
    return path;
}
