/*
 * Runs the time search dialog. OnInitDialog sets the pickers from m_rangeStart and m_rangeEnd and
 * allocates the preview buffer. Search fills items_ and the list from SearchFrameTimes, and a
 * selection change reads that item's frame into the buffer. OnPaint stretches the buffered picture
 * into the preview rectangle taken at init. A double click ends the dialog once a frame is chosen,
 * and m_nChosenFrame, items_ and the preview size are reset at the start of each search.
 */
#include "viewer/dialogs/time_search_dlg.h"

#include "lib/dayfiles/qd10_reader.h"
#include "lib/pictures/image_helpers.h"
#include "platform/base/systime.h"
#include "platform/draw/dc.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "resources/ids/kova_viewer_dialogs.h"

using namespace kovaviewer;

namespace {

// One 320x240 picture at 3 bytes a pixel: 230400 bytes.
constexpr size_t kPictureBytes = 320 * 240 * 3;

int SearchSecondsOfDay(const plat::SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }

}  // namespace

CTimeSearchDlg::CTimeSearchDlg(plat::Wnd* parent) : Dialog(IDD_TIME_SEARCH, parent) {}

bool CTimeSearchDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetWindowText(plat::LoadResString(IDS_TIME_SEARCH_TITLE) + " -- " + m_strCameraName);
    SetRange(IDC_SEARCH_PROGRESS, 0, 100);
    plat::SetDateTime(*this, IDC_SEARCH_FROM, plat::LocalSystemTime(m_rangeStart));
    plat::SetDateTime(*this, IDC_SEARCH_TO, plat::LocalSystemTime(m_rangeEnd));
    // Allocated once; ReadPreview decodes into this buffer and never resizes it.
    preview_.assign(kPictureBytes, 0);
    // The rectangle is read once, so OnPaint always draws where the preview control sat at init.
    previewRect_ = GetDlgItemRect(IDC_SEARCH_PREVIEW);
    CenterWindow();
    return true;
}

bool CTimeSearchDlg::OnCommand(int id) {
    if (id == IDC_SEARCH_START) {
        Search();
        return true;
    }
    return Dialog::OnCommand(id);
}

void CTimeSearchDlg::Search() {
    // Results of an earlier search are cleared first, so without a reader the dialog has no list,
    // no choice and no preview.
    m_nChosenFrame = -1;
    ResetItems(IDC_SEARCH_TIMES);
    items_.clear();
    previewWidth_ = previewHeight_ = 0;
    InvalidateRect(previewRect_);
    if (!m_pReader) return;
    const int from = SearchSecondsOfDay(plat::GetDateTime(*this, IDC_SEARCH_FROM));
    const int to = SearchSecondsOfDay(plat::GetDateTime(*this, IDC_SEARCH_TO));
    ReaderFrameTimes times(*m_pReader);
    // The callback sets the bar's range again at every step, since steps arrives only with the
    // calls.
    items_ = SearchFrameTimes(times, from, to, [this](int step, int steps) {
        SetRange(IDC_SEARCH_PROGRESS, 0, steps);
        SetPos(IDC_SEARCH_PROGRESS, step);
    });
    for (const FrameTimeItem& item : items_) AddItemString(IDC_SEARCH_TIMES, item.text);
}

void CTimeSearchDlg::OnSelChange(int id) {
    if (id != IDC_SEARCH_TIMES) return;
    const int sel = GetCurSel(IDC_SEARCH_TIMES);
    // A position outside items_, such as -1 when nothing is selected, is ignored.
    if (sel < 0 || sel >= static_cast<int>(items_.size())) return;
    m_nChosenFrame = items_[static_cast<size_t>(sel)].frame;
    ReadPreview(m_nChosenFrame);
}

void CTimeSearchDlg::OnDblClk(int id) {
    // Only a double click after a selection change has set a frame ends the dialog.
    if (id != IDC_SEARCH_TIMES || m_nChosenFrame < 0) return;
    UpdateData(true);
    EndDialog(plat::IDOK);
}

void CTimeSearchDlg::OnDateTimeChange(int id) {
    if (id != IDC_SEARCH_FROM && id != IDC_SEARCH_TO) return;
    const plat::SYSTEMTIME from = plat::GetDateTime(*this, IDC_SEARCH_FROM);
    const plat::SYSTEMTIME to = plat::GetDateTime(*this, IDC_SEARCH_TO);
    // Full date-times are compared, and to is raised to from rather than from lowered.
    if (plat::SystemTimeToTime(to) < plat::SystemTimeToTime(from)) plat::SetDateTime(*this, IDC_SEARCH_TO, from);
}

void CTimeSearchDlg::ReadPreview(int frame) {
    previewWidth_ = previewHeight_ = 0;
    FrameInfo info{};
    // The reader refuses a record whose picture would not fit the buffer; a header that
    // still claims a size the buffer cannot hold is not drawn either.
    if (m_pReader && m_pReader->ReadFrame(frame, &info, preview_.data()) && m_pReader->PictureDecoded() &&
        info.width > 0 && info.height > 0 && static_cast<size_t>(info.width) * info.height * 3 <= preview_.size()) {
        previewWidth_ = info.width;
        previewHeight_ = info.height;
    }
    InvalidateRect(previewRect_);
}

void CTimeSearchDlg::OnPaint(plat::Dc& dc) {
    if (!HasPreview() || previewRect_.Width() <= 0) return;
    // The picture is converted into a separate buffer on each paint, so preview_ keeps its
    // top-down RGB for later paints.
    std::vector<uint8_t> dib(static_cast<size_t>(previewWidth_) * previewHeight_ * 3);
    RgbToDib24(previewWidth_, previewHeight_, preview_.data(), dib.data());
    dc.StretchDib(previewRect_, previewWidth_, previewHeight_, dib.data());
    // A sunken edge: shadow above and left, light below and right.
    const plat::Rect& r = previewRect_;
    dc.Line({r.left, r.bottom - 1}, {r.left, r.top}, plat::Rgb(128, 128, 128));
    dc.Line({r.left, r.top}, {r.right - 1, r.top}, plat::Rgb(128, 128, 128));
    dc.Line({r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, plat::Rgb(255, 255, 255));
    dc.Line({r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, plat::Rgb(255, 255, 255));
}
