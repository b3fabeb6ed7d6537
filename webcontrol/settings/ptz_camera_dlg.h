#pragma once
// The camera the pan/tilt/zoom pad is meant for. The viewer keeps the choice with its
// command connection; the server is not told (its pad commands carry no camera).
#include "platform/ui/dialog.h"

namespace okarin {

class CPtzCameraDlg : public plat::Dialog {
public:
    explicit CPtzCameraDlg(plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // Set before the run; the choice after OK (-1 when none is chosen).
    int cameraIndex = -1;
};

}  // namespace okarin
