/*
 * Builds, names and saves snapshot pictures of a pane. RenderPanePicture checks the size against
 * the pane buffer and enlarges and captions the picture. MakeSnapshotFile codes it as BMP or JPEG,
 * and SavePaneSnapshot runs the save dialog, the coding and the atomic write in that order.
 */
#include "viewer/commands/pane_snapshot.h"

#include <vector>

#include "lib/pictures/bmp_file.h"
#include "lib/pictures/image_helpers.h"
#include "lib/pictures/jpeg_file_encode.h"
#include "lib/snapshot/channel_snapshot.h"
#include "platform/base/files.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "resources/ids/kova_viewer_dialogs.h"

namespace {

constexpr int kPaneWidth = 320;
constexpr int kPaneHeight = 240;
constexpr uint32_t kViewerCaptionId = 168;

}  // namespace

// The date fields are unpadded, so March 7 gives "3-7", while the time fields are padded to two
// digits.
std::string SnapshotTimeText(const plat::SYSTEMTIME& time) { return plat::FormatSystemTime("%d-%d-%d %02d-%02d-%02d", time); }

std::string SnapshotDefaultName(const plat::SYSTEMTIME& time, const std::string& label) {
    return SnapshotTimeText(time) + "(" + label + ")";
}

std::string SnapshotCaption(const plat::SYSTEMTIME& time, const std::string& label) {
    return plat::FormatSystemTime("%d/%d/%d %02d:%02d:%02d", time) + "(" + label + ")";
}

std::vector<uint8_t> RenderPanePicture(const uint8_t* rgb, int width, int height, const std::string& caption) {
    // Never read past the pane's buffer, whatever size the frame header claimed.
    if (width <= 0 || height <= 0 || width > kPaneWidth * kPaneHeight / height) {
        width = kPaneWidth;
        height = kPaneHeight;
    }
    // The size is widened to size_t before multiplying.
    std::vector<uint8_t> dib(static_cast<size_t>(width) * height * 3);
    RgbToDib24(width, height, rgb, dib.data());
    return RenderChannelSnapshot(dib.data(), width, height, caption);
}

std::string MakeSnapshotFile(SnapshotFormat format, const uint8_t* rgb, int width, int height,
                             const std::string& caption) {
    const std::vector<uint8_t> picture = RenderPanePicture(rgb, width, height, caption);
    // A BMP stores the bottom-up DIB as it is; the JPEG coder needs top-down RGB, so the picture
    // is turned back first. Either way the file is the snapshot size, whatever the pane size was.
    if (format == SnapshotFormat::kBmp) return MakeBmpFile24(kSnapshotWidth, kSnapshotHeight, picture.data());
    std::vector<uint8_t> top(picture.size());
    DibToRgb24(kSnapshotWidth, kSnapshotHeight, picture.data(), top.data());
    return EncodeJpegFile(kSnapshotWidth, kSnapshotHeight, kSnapshotJpegQuality, top.data());
}

bool WriteSnapshotFile(const std::string& path, const std::string& bytes) {
    // Empty bytes from a failed coding count as failure, and no file is made.
    return !bytes.empty() && plat::WriteFileAtomically(path, bytes);
}

bool SavePaneSnapshot(plat::Wnd* owner, SnapshotFormat format, const uint8_t* rgb, int width, int height,
                      const plat::SYSTEMTIME& time, const std::string& label) {
    const bool bmp = format == SnapshotFormat::kBmp;
    plat::FileDialogOptions options;
    options.save = true;
    options.defaultName = SnapshotDefaultName(time, label);
    options.defaultExt = bmp ? "bmp" : "jpg";
    options.filter = bmp ? "Bitmap File (*.bmp)|*.bmp||" : "JPEG File (*.jpg)|*.jpg||";
    options.hideReadOnly = true;
    options.overwritePrompt = true;
    const std::optional<std::string> path = plat::RunFileDialog(owner, options);
    // A cancelled dialog ends here, without a message.
    if (!path) return false;
    // The picture is made before the file is touched: nothing to undo when it cannot be.
    const std::string bytes = MakeSnapshotFile(format, rgb, width, height, SnapshotCaption(time, label));
    if (WriteSnapshotFile(*path, bytes)) return true;
    std::string text = plat::LoadResString(kovaviewer::IDS_SNAPSHOT_FAILED);
    const size_t at = text.find("%s");
    // Only the first "%s" gets the path; a text without one is shown as it is.
    if (at != std::string::npos) text.replace(at, 2, *path);
    plat::MessageBox(owner, text, plat::LoadResString(kViewerCaptionId), plat::MB_OK | plat::MB_ICONSTOP);
    return false;
}
