/*
 * Shows one channel's picture, copied once when the dialog opens, at its own size, and saves or
 * prints that copy. Both outputs use the frame time and camera name read at that same moment, so
 * later frames of the channel never change them.
 */
#include "webcontrol/record/ui/snapshot_dlg.h"

#include <memory>

#include "lib/pictures/image_helpers.h"
#include "lib/print/picture_print.h"
#include "platform/base/files.h"
#include "platform/draw/dc.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/print/print_job.h"
#include "resources/ids/okarin_record.h"
#include "webcontrol/record/avi_frame_writer.h"
#include "webcontrol/record/ui/snapshot_files.h"
#include "webcontrol/viewer/session/camera_channel.h"
#include "webcontrol/viewer/session/viewer_log.h"

namespace okarin {

using namespace okarin_record_ids;

CSnapshotDlg::CSnapshotDlg(CCameraChannel& channel, plat::Wnd* parent) : plat::Dialog(IDD, parent), channel_(channel) {}

bool CSnapshotDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    const uint8_t* frame = channel_.GetFrame();
    picture_.assign(frame, frame + kAviFrameBytes);
    // Time, name and mode are read right after the frame, so the file name and caption match this
    // picture.
    frameTime_ = channel_.GetFrameTime();
    timeText_ = SnapshotTimeText(frameTime_);
    camera_ = channel_.GetName();
    mode_ = channel_.mode;
    SetWindowText(plat::LoadResString(IDS_SNAPSHOT_CAPTION) + "-- " + camera_ + "  " + timeText_);
    return true;
}

void CSnapshotDlg::OnPaint(plat::Dc& dc) {
    // Nothing is drawn before OnInitDialog has copied a picture.
    if (picture_.empty()) return;
    // The destination has the frame's own 320x240 size at the dialog's picture corner, so the
    // picture is not scaled.
    dc.StretchDib({kPictureLeft, kPictureTop, kPictureLeft + kAviWidth, kPictureTop + kAviHeight}, kAviWidth,
                  kAviHeight, picture_.data());
}

bool CSnapshotDlg::OnCommand(int id) {
    switch (id) {
    case IDC_SNAPSHOT_BMP: Save(false); return true;
    case IDC_SNAPSHOT_JPEG: Save(true); return true;
    case IDC_SNAPSHOT_PRINT: Print(); return true;
    default: return plat::Dialog::OnCommand(id);
    }
}

void CSnapshotDlg::Save(bool jpeg) {
    plat::FileDialogOptions options;
    options.save = true;
    options.defaultExt = jpeg ? "jpg" : "bmp";
    // The proposed name uses the mode read at opening: "(Playback)" for mode 3, otherwise the
    // camera name.
    options.defaultName = SnapshotFileTitle(frameTime_, mode_, camera_);
    options.filter = jpeg ? "JPEG Files (*.jpg)|*.jpg||" : "BMP Files (*.bmp)|*.bmp||";
    options.overwritePrompt = true;
    options.hideReadOnly = true;
    const std::optional<std::string> path = plat::RunFileDialog(this, options);
    // A cancelled dialog returns no path, and nothing is saved.
    if (!path) return;
    const std::string bytes = MakeSnapshotBytes(jpeg, picture_.data(), SnapshotCaption(frameTime_, camera_));
    // A file that cannot be written ends the command without a message; the log keeps it.
    if (bytes.empty() || !plat::WriteFileAtomically(*path, bytes)) ViewerLog("Snapshot not saved: " + *path);
}

void CSnapshotDlg::Print() {
    std::unique_ptr<plat::PrintJob> job = plat::PrintJob::FromDialog(this);
    // A cancelled print dialog gives no job.
    if (!job) return;
    // The RGB copy is sized from the frozen picture's byte count.
    std::vector<uint8_t> rgb(picture_.size());
    DibToRgb24(kAviWidth, kAviHeight, picture_.data(), rgb.data());
    if (!PrintPictureWithCaption(*job, "Snapshot", rgb.data(), SnapshotCaption(frameTime_, camera_)))
        ViewerLog("Snapshot not printed");
}

}  // namespace okarin
