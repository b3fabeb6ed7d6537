/*
 * Turns a frozen channel picture, with its time and camera name, into the texts and file bytes the
 * snapshot dialog uses. The picture is enlarged and captioned once, then coded as BMP or JPEG.
 */
#include "webcontrol/record/ui/snapshot_files.h"

#include <vector>

#include "lib/pictures/bmp_file.h"
#include "lib/pictures/image_helpers.h"
#include "lib/pictures/jpeg_file_encode.h"
#include "lib/snapshot/channel_snapshot.h"
#include "webcontrol/record/avi_file_name.h"

namespace okarin {

std::string SnapshotTimeText(const plat::SYSTEMTIME& time) { return plat::FormatSystemTime("%04u/%02u/%02u %02u:%02u:%02u", time); }

std::string SnapshotFileTitle(const plat::SYSTEMTIME& time, int mode, const std::string& camera) {
    // Only mode 3 drops the camera name.
    const std::string label = mode == 3 ? std::string("Playback") : CleanNameComponent(camera);
    return plat::FormatSystemTime("%04u-%02u-%02u %02u-%02u-%02u", time) + "(" + label + ")";
}

std::string SnapshotCaption(const plat::SYSTEMTIME& time, const std::string& camera) {
    return SnapshotTimeText(time) + "(" + camera + ")";
}

std::string MakeSnapshotBytes(bool jpeg, const uint8_t* frame, const std::string& caption) {
    const std::vector<uint8_t> picture = RenderChannelSnapshot(frame, caption);
    if (!jpeg) return MakeBmpFile24(kSnapshotWidth, kSnapshotHeight, picture.data());
    // The JPEG encoder takes RGB rows, so the rendered DIB is converted first; the BMP stores the
    // DIB as it is.
    std::vector<uint8_t> rgb(picture.size());
    DibToRgb24(kSnapshotWidth, kSnapshotHeight, picture.data(), rgb.data());
    return EncodeJpegFile(kSnapshotWidth, kSnapshotHeight, kSnapshotJpegQuality, rgb.data());
}

}  // namespace okarin
