#include "server/channels/alarm_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "lib/pictures/image_helpers.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kRowBytes = kWidth * 3;
constexpr int kQuality = 65;

struct SnapshotErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg must not be returned into after a fatal error (its default ends the process).
[[noreturn]] void OnFatalError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<SnapshotErrors*>(cinfo->err)->jump, 1);
}

void OutputNothing(j_common_ptr) {}

// A complete JFIF stream (tables included, unlike the recording codec's) in memory that
// libjpeg allocates; the caller frees *out with free(), also after a failure.
bool CompressRgb(const uint8_t* rgb, unsigned char** out, unsigned long* outSize) {
    SnapshotErrors errors;
    jpeg_compress_struct cinfo{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnFatalError;
    errors.pub.output_message = OutputNothing;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg only reads its input rows; its row type is simply not const.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + cinfo.next_scanline * kRowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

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

    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const bool compressed = CompressRgb(rgb.data(), &jpeg, &jpegSize);
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(jpeg, &std::free);
    if (!compressed) return {};

    std::string path = PrivateFolder();
    if (path.empty()) return {};
    path += "/alarmXXXXXX.jpg";
    const int fd = mkostemps(path.data(), 4, O_CLOEXEC);  // mode 0600
    if (fd < 0) return {};
    const bool written = WriteAll(fd, jpeg, jpegSize);
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(path.c_str());
        return {};
    }
    return path;
}
