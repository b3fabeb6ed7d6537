/*
 * Runs the AVI export dialog. OnInitDialog fills the from and to pickers from the reader's first
 * and last frame times. The compressor and file buttons each set a flag, and the export button is
 * enabled only when both are set and no export runs. Export turns the pickers into seconds of the
 * day, finds the frame range with FindFrameAtOrAfter and hands it to WriteAviFrames, whose
 * progress callback moves the bar and pumps events. exporting_ and stop_ are shared with OnCancel,
 * which during an export only sets stop_, so the callback then reports false.
 */
#include "viewer/dialogs/avi_export_dlg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd10_reader.h"
#include "platform/base/systime.h"
#include "platform/loop/ui_poster.h"
#include "platform/profile/profile.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/video/choice/compressor_choice.h"
#include "platform/video/video_writer.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "viewer/commands/avi_frames.h"
#include "viewer/listing/frame_time_search.h"

using namespace kovaviewer;

namespace {

// Seconds since midnight, with the date ignored: 01:02:03 gives 3723.
int SecondsOfDay(const plat::SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }

// The day of a recording without frames, from its file name, at midnight; today when the
// name holds no date.
plat::SYSTEMTIME DayOfFile(const std::string& path) {
    // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so the whole path is then
    // taken as the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    int64_t day = 0;
    // This fallback keeps the current time of day, not midnight.
    if (!dayfile::DayFileDate(name, &day)) return plat::LocalSystemTime(plat::TimeNow());
    // The name's first eight characters are a valid date.
    plat::SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(std::stoi(name.substr(0, 4)));
    t.wMonth = static_cast<uint16_t>(std::stoi(name.substr(4, 2)));
    t.wDay = static_cast<uint16_t>(std::stoi(name.substr(6, 2)));
    return t;
}

}  // namespace

CAviExportDlg::CAviExportDlg(plat::Profile& profile, plat::Wnd* parent)
    : Dialog(IDD_AVI_EXPORT, parent), profile_(profile) {}

bool CAviExportDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetWindowText(plat::LoadResString(IDS_AVI_TITLE) + " -- " + m_strCameraName);
    plat::SYSTEMTIME from{}, to{};
    if (m_pReader) {
        ReaderFrameTimes times(*m_pReader);
        const int n = times.Count();
        // With no frames, or an unreadable first header, the range starts at the file's day; an
        // unreadable last header makes both pickers show the same time.
        if (n <= 0 || !times.Time(0, &from)) from = DayOfFile(m_pReader->GetFileName());
        if (n <= 0 || !times.Time(n - 1, &to)) to = from;
    } else {
        // Without a reader both pickers show the current local time.
        from = to = plat::LocalSystemTime(plat::TimeNow());
    }
    plat::SetDateTime(*this, IDC_AVI_FROM, from);
    plat::SetDateTime(*this, IDC_AVI_TO, to);
    // Export stays disabled until EnableExport sees both a compressor and an output file chosen.
    EnableDlgItem(IDC_AVI_EXPORT, false);
    return true;
}

bool CAviExportDlg::OnCommand(int id) {
    switch (id) {
        case IDC_AVI_COMPRESSOR: ChooseCompressor(); return true;
        case IDC_AVI_FILE: ChooseFile(); return true;
        case IDC_AVI_EXPORT: Export(); return true;
        default: return Dialog::OnCommand(id);
    }
}

void CAviExportDlg::OnCancel() {
    // Close during an export stops it; the file is finished with what was written.
    if (exporting_) {
        // The progress callback in Export reads this flag from inside PumpPendingEvents; returning
        // keeps the dialog open until the export loop ends.
        stop_ = true;
        return;
    }
    Dialog::OnCancel();
}

void CAviExportDlg::ChooseCompressor() {
    // A cancelled choice resets the flag, which disables Export again.
    m_bCompressorChosen = plat::ChooseCompressor(this, profile_, m_compressor);
    EnableExport();
}

void CAviExportDlg::ChooseFile() {
    const plat::SYSTEMTIME now = plat::LocalSystemTime(plat::TimeNow());
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d", now.wYear % 10000, now.wMonth % 100, now.wDay % 100);
    plat::FileDialogOptions options;
    options.save = true;
    options.defaultName = std::string(name) + " (" + dayfile::CleanCameraName(m_strLabel) + ")";
    options.defaultExt = "avi";
    options.filter = plat::LoadResString(IDS_AVI_FILTER);
    options.hideReadOnly = true;
    options.overwritePrompt = true;
    const std::optional<std::string> path = plat::RunFileDialog(this, options);
    // Cancelling clears the flag but leaves the previous path in m_strOutput.
    m_bFileChosen = path.has_value();
    if (path) m_strOutput = *path;
    EnableExport();
}

void CAviExportDlg::EnableExport() { EnableDlgItem(IDC_AVI_EXPORT, m_bCompressorChosen && m_bFileChosen && !exporting_); }

void CAviExportDlg::Export() {
    // The exporting_ check also stops re-entry through the events pumped during an export.
    if (!m_pReader || exporting_) return;
    const uint32_t stopIcon = plat::MB_OK | plat::MB_ICONSTOP;
    const std::string caption = plat::LoadResString(IDS_AVI_CAPTION);
    int from = SecondsOfDay(plat::GetDateTime(*this, IDC_AVI_FROM));
    int to = SecondsOfDay(plat::GetDateTime(*this, IDC_AVI_TO));
    // The pickers do not enforce an order, so a to earlier than from is swapped: 14:00 to 09:00
    // exports 09:00 to 14:00.
    if (to < from) std::swap(from, to);
    ReaderFrameTimes times(*m_pReader);
    const int first = FindFrameAtOrAfter(times, from, 0);
    // The search for end starts at first, so end - first is never negative.
    const int end = FindFrameAtOrAfter(times, to, first);
    // The range is at least 1 even when no frame falls inside, so the bar never gets an empty
    // range.
    SetRange(IDC_AVI_PROGRESS, 0, std::max(end - first, 1));
    SetPos(IDC_AVI_PROGRESS, 0);

    plat::VideoWriter writer;
    if (!writer.Open(m_strOutput, plat::VideoStreamFormat{640, 480, 10, 1}, m_compressor)) {
        plat::MessageBox(this, plat::LoadResString(IDS_AVI_FAILED), caption, stopIcon);
        return;
    }
    exporting_ = true;
    stop_ = false;
    EnableExport();
    // Each call moves the bar to the count written and pumps pending events so OnCancel can run,
    // then returns false once stop_ is set.
    const AviFramesEnd ended = WriteAviFrames(*m_pReader, first, end, m_strLabel, writer, [this](int written) {
        SetPos(IDC_AVI_PROGRESS, written);
        plat::PumpPendingEvents();
        return !stop_;
    });
    // Close runs whatever WriteAviFrames reported, so a stopped export still gets a finished file.
    const bool closed = writer.Close();
    exporting_ = false;
    EnableExport();
    // A failed write and a failed close give the same message; any end other than kDone shows
    // none.
    if (ended == AviFramesEnd::kWriteFailed || !closed) {
        plat::MessageBox(this, plat::LoadResString(IDS_AVI_FAILED), caption, stopIcon);
    } else if (ended == AviFramesEnd::kDone) {
        plat::MessageBox(this, plat::LoadResString(IDS_AVI_DONE), caption, plat::MB_OK);
    }
}
