#pragma once
// The time search of one camera's recording: between a "from" and a "to" time of day it lists
// the frames' times, about one a minute and one after every gap, previews the frame under
// the selection and returns its index.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "viewer/listing/frame_time_search.h"

class CQd10Reader;

class CTimeSearchDlg : public plat::Dialog {
public:
    explicit CTimeSearchDlg(plat::Wnd* parent = nullptr);

    // Set by the caller before DoModal; the reader is not owned.
    std::string m_strCameraName;
    int64_t m_rangeStart = 0;
    int64_t m_rangeEnd = 0;
    CQd10Reader* m_pReader = nullptr;
    // After OK: the frame of the entry selected last, -1 when none was.
    int m_nChosenFrame = -1;

    // The search button's work: lists the frames between the two pickers' times.
    void Search();
    // Frame index of each list entry, in list order.
    const std::vector<FrameTimeItem>& Items() const { return items_; }
    // Whether a preview picture is shown, and its size.
    bool HasPreview() const { return previewWidth_ > 0; }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void OnDblClk(int id) override;
    void OnDateTimeChange(int id) override;
    void OnPaint(plat::Dc& dc) override;

private:
    void ReadPreview(int frame);

    std::vector<FrameTimeItem> items_;
    std::vector<uint8_t> preview_;  // the decoded frame, top-down RGB
    int previewWidth_ = 0;
    int previewHeight_ = 0;
    plat::Rect previewRect_;
};
