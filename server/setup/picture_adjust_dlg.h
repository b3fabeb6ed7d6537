#pragma once
// The picture values of one camera, from its menu. Every slider movement reaches the card at
// once; OK stores the values, Cancel puts the card back to the stored ones.
#include <string>

#include "platform/ui/dialog.h"
#include "server/setup/picture_levels.h"

class CPictureAdjustDlg : public plat::Dialog {
public:
    explicit CPictureAdjustDlg(plat::Wnd* parent = nullptr);

    void SetProfile(plat::Profile* profile) { profile_ = profile; }
    void SetCapture(ICaptureControls* capture) { capture_ = capture; }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void OnOK() override;
    void OnCancel() override;

    int m_nChannel = 0;
    std::string m_strCameraName;

private:
    plat::Profile* profile_ = nullptr;
    ICaptureControls* capture_ = nullptr;
    PictureLevels levels_{};
};
