#pragma once
// Shows one motion region: its number, sensitivity and duration, and its cells over the
// camera's picture.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/models/motion_rule_set.h"
#include "platform/ui/dialog.h"

class CRegionInfoDlg : public plat::Dialog {
public:
    explicit CRegionInfoDlg(plat::Wnd* parent = nullptr);

    // Set by the opener before the modal run; the frame and cells must outlive it.
    std::string m_number;
    std::string m_sensitivity;
    std::string m_duration;
    const uint8_t* m_pFrame = nullptr;
    const std::vector<MotionCell>* m_pCells = nullptr;

    bool OnInitDialog() override;
    void OnPaint(plat::Dc& dc) override;
    // The picture area: the picture control's rectangle cut down to multiples of 20.
    plat::Rect PictureArea() const;
};

// Fills the dialog's fields for `region` (sensitivity shown as 100 minus the stored value).
void SetRegionInfo(CRegionInfoDlg& dlg, const MotionRegion& region, const uint8_t* frame);
