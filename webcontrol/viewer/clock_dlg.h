#pragma once
// The small clock window of full-screen mode: its caption shows the local time, once a second.
#include "platform/ui/dialog.h"

namespace okarin {

class CClockDlg : public plat::Dialog {
public:
    static constexpr uint32_t kTimer = 1034;
    CClockDlg();
    bool OnInitDialog() override;
    void OnTimer(uint32_t id) override;
    void OnDestroy() override;
    // Never ends on Enter or Esc: the viewer hides it.
    void OnOK() override {}
    void OnCancel() override {}
};

}  // namespace okarin
